// vgafont FONT.ttf OUT.h: renders the VGA's 9 x 16 character set out of a pixel-exact
// TrueType font (rendered monochrome at its native 16 pixels) into a header that defines
// `pictures::kVgaFont`, 256 glyphs of 16 rows, each row 9 bits with the leftmost pixel in
// bit 8. Every code page 437 byte must have its glyph in the font and the glyph must fit
// the 9 x 16 cell; otherwise it says which byte and exits with status 1, leaving no output.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "pc/cp437.h"

namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;

using Glyph = std::array<uint16_t, kCellHeight>;

// FreeType's library and face, released in order.
class Font {
 public:
  ~Font() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  bool Open(const std::string& path, std::string& error) {
    if (FT_Init_FreeType(&library_) != 0) return Fail(error, "cannot start FreeType");
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
      return Fail(error, "cannot read the font");
    }
    if (FT_Set_Pixel_Sizes(face_, 0, kCellHeight) != 0) {
      return Fail(error, "the font has no 16-pixel size");
    }
    return true;
  }
  FT_Face face() const { return face_; }

 private:
  static bool Fail(std::string& error, const char* what) {
    error = what;
    return false;
  }
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Byte 00h shows as a blank, as does FFh (a no-break space).
bool IsBlank(uint8_t byte) { return byte == 0x00 || byte == 0x20 || byte == 0xFF; }

std::string ByteName(uint8_t byte) {
  char text[32];
  std::snprintf(text, sizeof text, "byte %02Xh (U+%04X)", byte,
                static_cast<unsigned>(pc::kCp437ToUnicode[byte]));
  return text;
}

// Copies the rendered monochrome bitmap into the cell, its baseline `ascent` rows below
// the cell's top. False when a set pixel falls outside the cell.
bool PlaceBitmap(const FT_GlyphSlot slot, int ascent, Glyph& glyph) {
  const FT_Bitmap& bitmap = slot->bitmap;
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    for (unsigned x = 0; x < bitmap.width; ++x) {
      if ((row[x / 8] & (0x80 >> (x % 8))) == 0) continue;
      const int cx = slot->bitmap_left + static_cast<int>(x);
      const int cy = ascent - slot->bitmap_top + static_cast<int>(y);
      if (cx < 0 || cx >= kCellWidth || cy < 0 || cy >= kCellHeight) return false;
      glyph[static_cast<size_t>(cy)] |= static_cast<uint16_t>(1u << (kCellWidth - 1 - cx));
    }
  }
  return true;
}

bool RenderGlyph(const Font& font, uint8_t byte, int ascent, Glyph& glyph, std::string& error) {
  glyph = {};
  if (IsBlank(byte)) return true;
  const FT_UInt index = FT_Get_Char_Index(font.face(), pc::kCp437ToUnicode[byte]);
  if (index == 0) {
    error = "the font lacks " + ByteName(byte);
    return false;
  }
  if (FT_Load_Glyph(font.face(), index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0 ||
      font.face()->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
    error = "cannot render " + ByteName(byte) + " in monochrome";
    return false;
  }
  if (!PlaceBitmap(font.face()->glyph, ascent, glyph)) {
    error = ByteName(byte) + " does not fit a 9 x 16 cell";
    return false;
  }
  return true;
}

std::string TableSource(const std::array<Glyph, 256>& glyphs, const std::string& font) {
  std::string out =
      "// Made by vgafont from " + font +
      ": the VGA's 9 x 16 glyphs for the 256 bytes of code page 437,\n"
      "// 16 rows each, the leftmost of a row's 9 pixels in bit 8. Do not edit.\n"
      "#pragma once\n\n#include <array>\n#include <cstdint>\n\nnamespace pictures {\n\n"
      "inline constexpr std::array<std::array<uint16_t, 16>, 256> kVgaFont = {{\n";
  for (size_t b = 0; b < glyphs.size(); ++b) {
    char line[64];
    std::snprintf(line, sizeof line, "    {{  // %02zXh\n        ", b);
    out += line;
    for (size_t y = 0; y < glyphs[b].size(); ++y) {
      std::snprintf(line, sizeof line, "0x%03X,%s", glyphs[b][y], y == 7 ? "\n        " : " ");
      out += line;
    }
    out += "\n    }},\n";
  }
  return out + "}};\n\n}  // namespace pictures\n";
}

// Writes through a temporary file, so that a failed run leaves nothing.
bool WriteAtomically(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) std::filesystem::remove(temporary, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vgafont FONT.ttf OUT.h\n";
    return 1;
  }
  const std::string font_path = argv[1];
  Font font;
  std::string error;
  if (!font.Open(font_path, error)) {
    std::cerr << pc::ShowableText(font_path + ": " + error) << '\n';
    return 1;
  }
  const int ascent = static_cast<int>(font.face()->size->metrics.ascender >> 6);
  std::array<Glyph, 256> glyphs{};
  for (int b = 0; b < 256; ++b) {
    if (!RenderGlyph(font, static_cast<uint8_t>(b), ascent, glyphs[static_cast<size_t>(b)],
                     error)) {
      std::cerr << pc::ShowableText(font_path + ": " + error) << '\n';
      return 1;
    }
  }
  const std::string name = std::filesystem::path(font_path).filename().string();
  if (!WriteAtomically(argv[2], TableSource(glyphs, name))) {
    std::cerr << pc::ShowableText(argv[2]) << ": cannot write\n";
    return 1;
  }
  return 0;
}
