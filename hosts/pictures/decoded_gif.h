// For the recording tests: an animated GIF decoded with giflib's reader into the screens
// it shows, each composed over the ones before it, with its delay. Test support only.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hosts {

struct DecodedGif {
  int width = 0, height = 0;
  bool loops = false;  // it has the application block that repeats it
  struct Frame {
    int left = 0, top = 0, width = 0, height = 0;  // the part the frame draws
    int delay = 0;                                 // hundredths of a second
    std::vector<uint8_t> screen;  // colour numbers of the whole picture once it is drawn
  };
  std::vector<Frame> frames;
  std::vector<uint32_t> colours;  // the global colour table, 0xRRGGBB

  int TotalDelay() const {
    int total = 0;
    for (const Frame& f : frames) total += f.delay;
    return total;
  }
};

// Decodes the GIF file at `path`; false with `error` when giflib cannot read it or a frame
// lies outside the picture.
inline bool DecodeGif(const std::string& path, DecodedGif& out, std::string& error) {
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (gif == nullptr) {
    error = GifErrorString(code);
    return false;
  }
  const bool read = DGifSlurp(gif) == GIF_OK;
  if (!read) error = GifErrorString(gif->Error);
  if (read) {
    out = {};
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    if (gif->SColorMap != nullptr) {
      for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
        const GifColorType& c = gif->SColorMap->Colors[i];
        out.colours.push_back((uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue);
      }
    }
    std::vector<uint8_t> screen(static_cast<size_t>(out.width * out.height), 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      for (int e = 0; e < image.ExtensionBlockCount; ++e) {
        const ExtensionBlock& block = image.ExtensionBlocks[e];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0") {
          out.loops = true;
        }
      }
      DecodedGif::Frame frame;
      const GifImageDesc& d = image.ImageDesc;
      frame.left = d.Left, frame.top = d.Top, frame.width = d.Width, frame.height = d.Height;
      if (d.Left < 0 || d.Top < 0 || d.Left + d.Width > out.width ||
          d.Top + d.Height > out.height) {
        error = "frame " + std::to_string(i) + " lies outside the picture";
        DGifCloseFile(gif, nullptr);
        return false;
      }
      GraphicsControlBlock control{};
      if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) frame.delay = control.DelayTime;
      for (int y = 0; y < d.Height; ++y) {
        for (int x = 0; x < d.Width; ++x) {
          screen[static_cast<size_t>((d.Top + y) * out.width + d.Left + x)] =
              image.RasterBits[y * d.Width + x];
        }
      }
      frame.screen = screen;
      out.frames.push_back(std::move(frame));
    }
  }
  DGifCloseFile(gif, nullptr);
  return read;
}

}  // namespace hosts
