/*
 * Turns a series of timed text screens into an animated GIF, encoded by giflib into memory and
 * passed on to a file in blocks. A screen is held as pending until a later one differs from it,
 * since only then is the time it was shown known. It is then drawn onto a canvas that keeps the
 * whole picture, and only the rectangle of pixels that changed is written. Start must succeed
 * before Frame has any effect, and Finish writes the last pending screen, the GIF's trailer and
 * whatever is still buffered. The first write error is kept and reported by Finish.
 */
#include "hosts/pictures/gif_recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "pc/display_adapter.h"

namespace hosts {

namespace {

constexpr int64_t kMicrosPerHundredth = 10000;
// Tested once per Emit, so the buffer can grow past this before it is written out.
constexpr size_t kFlushBytes = 1 << 16;
constexpr int kMaxDelay = 65535;  // the delay field's 16 bits
constexpr int kColourBits = 4;    // 16 colours

// Whether the cursor of `d` is drawn, and where and how.
struct DrawnCursor {
  bool shown = false;
  int row = 0, column = 0, start = 0, end = 0;
  bool operator==(const DrawnCursor&) const = default;
};

// A hidden cursor leaves the other fields at 0, so two hidden cursors compare equal wherever they
// stand and cause no frame.
DrawnCursor CursorOf(const ScreenSnapshot& d) {
  DrawnCursor c;
  c.shown = d.cursor.shown();
  if (!c.shown) return c;
  c.row = d.cursor.row;
  c.column = d.cursor.column;
  c.start = d.cursor.start_line;
  c.end = d.cursor.end_line;
  return c;
}

// Grows `rect` to hold the cell at `row`, `column`.
void Include(CellRect& rect, int row, int column) {
  if (rect.empty()) {
    rect = {row, column, 1, 1};
    return;
  }
  // Both far edges are taken before top and left move, as they depend on the old ones. A rect at
  // row 2, column 5 of one cell that takes in row 4, column 3 gets bottom 5 and right 6, so it
  // becomes top 2, left 3, 3 rows, 3 columns.
  const int bottom = std::max(rect.top + rect.rows, row + 1);
  const int right = std::max(rect.left + rect.columns, column + 1);
  rect.top = std::min(rect.top, row);
  rect.left = std::min(rect.left, column);
  rect.rows = bottom - rect.top;
  rect.columns = right - rect.left;
}

}  // namespace

// The smallest rectangle of cells that covers all differences, empty when the screens look the
// same. A change of mode counts as a change of everything.
CellRect ChangedCells(const ScreenSnapshot& a, const ScreenSnapshot& b) {
  if (a.mode != b.mode) return kWholeScreen;
  CellRect rect;
  if (a.cells != b.cells) {
    for (int row = 0; row < pc::kScreenRows; ++row) {
      const size_t start = static_cast<size_t>(row * pc::kRowBytes);
      if (std::memcmp(&a.cells[start], &b.cells[start], pc::kRowBytes) == 0) continue;
      for (int column = 0; column < pc::kScreenColumns; ++column) {
        const size_t at = start + static_cast<size_t>(column * 2);
        if (a.cells[at] != b.cells[at] || a.cells[at + 1] != b.cells[at + 1]) {
          Include(rect, row, column);
        }
      }
    }
  }
  const DrawnCursor ca = CursorOf(a), cb = CursorOf(b);
  if (!(ca == cb)) {
    // A cursor that moved needs its old cell redrawn to erase it as well as its new cell to show
    // it.
    if (ca.shown) Include(rect, ca.row, ca.column);
    if (cb.shown) Include(rect, cb.row, cb.column);
  }
  return rect;
}

// giflib's encoder, writing into `bytes`.
struct GifRecorder::Encoder {
  GifFileType* gif = nullptr;
  std::string bytes;
  ColorMapObject* colours = nullptr;
  std::vector<uint8_t> before;  // the pixels of a frame's block before it

  // giflib's write callback. It reports all bytes as taken, so a failure of the file itself shows
  // up only in Flush.
  static int Output(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<Encoder*>(gif->UserData)
        ->bytes.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    return length;
  }

  // Closing the GIF may still call Output; the body runs before the members are destroyed, so
  // `bytes` is still there to receive it.
  ~Encoder() {
    if (gif != nullptr) EGifCloseFile(gif, nullptr);
    if (colours != nullptr) GifFreeMapObject(colours);
  }
};

GifRecorder::GifRecorder(std::string path, GifSettings settings)
    : path_(std::move(path)), settings_(settings) {
  canvas_.pixels.assign(static_cast<size_t>(kPictureWidth * kPictureHeight), 0);
}

GifRecorder::~GifRecorder() = default;

namespace {

// giflib has no text for codes it does not know, such as 0, and returns null for them.
std::string GifError(int code) {
  const char* text = GifErrorString(code);
  return std::string("giflib: ") + (text != nullptr ? text : "failed");
}

ColorMapObject* VgaColourMap() {
  std::array<GifColorType, 16> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    colours[i].Red = static_cast<GifByteType>(pc::kVgaColours[i] >> 16);
    // The casts keep the low 8 bits: 0xAA5500 shifted by 8 is 0xAA55, which leaves 0x55.
    colours[i].Green = static_cast<GifByteType>(pc::kVgaColours[i] >> 8);
    colours[i].Blue = static_cast<GifByteType>(pc::kVgaColours[i]);
  }
  // giflib copies the colours, so the local array may go; the caller frees the map.
  return GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
}

// The application block that makes viewers play the animation again and again.
bool PutLoop(GifFileType* gif) {
  static constexpr char kName[] = "NETSCAPE2.0";
  static constexpr GifByteType kForever[] = {1, 0, 0};  // sub-block 1, loop count 0
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, kName) == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, kForever) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

bool GifRecorder::Start(std::string& error) {
  if (!file_.Open("recording", path_, error)) return false;
  encoder_ = std::make_unique<Encoder>();
  int code = 0;
  encoder_->gif = EGifOpen(encoder_.get(), Encoder::Output, &code);
  encoder_->colours = VgaColourMap();
  if (encoder_->gif == nullptr || encoder_->colours == nullptr) {
    error = "cannot write recording " + path_ + ": " + GifError(code);
    encoder_.reset();
    return false;
  }
  GifFileType* gif = encoder_->gif;
  // Extension blocks, used for delays and looping, belong to GIF89a, and the version goes out with
  // the screen descriptor, so it is set first.
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, kPictureWidth, kPictureHeight, kColourBits, 0, encoder_->colours) !=
          GIF_OK ||
      (settings_.loop && !PutLoop(gif))) {
    error = "cannot write recording " + path_ + ": " + GifError(gif->Error);
    encoder_.reset();
    return false;
  }
  return true;
}

// Advances the recording's clock to `micros` and returns it. Time that runs backwards adds
// nothing, and a gap above the idle limit is cut to it: with a limit of 2 s, a pause of 10 s adds
// 2 s. A limit of 0 or less means none.
int64_t GifRecorder::Recorded(int64_t micros) {
  int64_t gap = std::max<int64_t>(0, micros - last_run_us_);
  if (settings_.idle_limit_us > 0) gap = std::min(gap, settings_.idle_limit_us);
  // Keeps the real time, not the shortened one, so the next gap is measured from here.
  last_run_us_ = std::max(last_run_us_, micros);
  recorded_us_ += gap;
  return recorded_us_;
}

void GifRecorder::Frame(const ScreenSnapshot& screen, int64_t micros) {
  if (encoder_ == nullptr) return;
  if (!started_) {
    started_ = true;
    pending_ = screen;
    last_run_us_ = micros;
    return;
  }
  // The clock is left alone here, so an unchanged stretch is later counted, and limited, as one
  // gap.
  if (ChangedCells(pending_, screen).empty()) return;
  // Rounds the total time rather than each gap, so rounding errors do not add up: 14999 us gives
  // 1, 15000 us gives 2.
  const int64_t end_cs = (Recorded(micros) + kMicrosPerHundredth / 2) / kMicrosPerHundredth;
  const int64_t delay = end_cs - start_cs_;
  // A screen shown too briefly is dropped: the new one replaces it and, as start_cs_ stays, takes
  // over its time.
  if (delay >= kMinGifDelay) {
    Emit(static_cast<int>(std::min<int64_t>(delay, INT32_MAX)));
    start_cs_ = end_cs;
  }
  pending_ = screen;
}

// Writes the pending screen as a frame shown for `delay` hundredths; a delay longer than
// the field holds goes on in frames of one unchanged pixel.
void GifRecorder::Emit(int delay) {
  GifFileType* gif = encoder_->gif;
  const bool whole = !shown_any_;
  const CellRect cells = whole ? kWholeScreen : ChangedCells(shown_, pending_);
  int x = cells.left * pc::kCellWidth, y = cells.top * pc::kCellHeight;
  int width = cells.columns * pc::kCellWidth, height = cells.rows * pc::kCellHeight;
  // The block's pixels before, to trim the frame to the pixels that change.
  std::vector<uint8_t>& before = encoder_->before;
  // Must be copied before DrawScreenCells overwrites the canvas.
  before.resize(static_cast<size_t>(std::max(width * height, 0)));
  for (int row = 0; row < height; ++row) {
    std::memcpy(&before[static_cast<size_t>(row * width)],
                &canvas_.pixels[static_cast<size_t>((y + row) * kPictureWidth + x)],
                static_cast<size_t>(width));
  }
  DrawScreenCells(pending_, settings_.picture, cells, canvas_);
  shown_ = pending_;
  shown_any_ = true;
  if (!whole) TrimToChanges(before, x, y, width, height);
  // Runs at least once, so a delay of 0 still writes a frame. A delay of 100000 gives one frame of
  // 65535 and a one-pixel frame of 34465.
  for (bool first = true; first || delay > 0; first = false) {
    // Width is 0 when the pending screen looks like the one already shown; the pixel is rewritten
    // in its present colour just to carry the delay.
    if (!first || width == 0) x = 0, y = 0, width = 1, height = 1;
    GraphicsControlBlock control{};
    // Leaves the earlier picture in place, which frames holding only the changed part rely on.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    control.DelayTime = std::min(delay, kMaxDelay);
    delay -= control.DelayTime;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
                  GIF_OK &&
              EGifPutImageDesc(gif, x, y, width, height, false, nullptr) == GIF_OK;
    for (int row = 0; ok && row < height; ++row) {
      ok = EGifPutLine(gif, &canvas_.pixels[static_cast<size_t>((y + row) * kPictureWidth + x)],
                       width) == GIF_OK;
    }
    if (!ok && write_error_.empty()) {
      write_error_ = "cannot write recording " + path_ + ": " + GifError(gif->Error);
    }
  }
  if (encoder_->bytes.size() >= kFlushBytes) Flush();
}

// Narrows the block at `x`, `y` (`before` its pixels as they were) to the pixels that
// differ from those now on the canvas; a width of 0 when none does.
void GifRecorder::TrimToChanges(const std::vector<uint8_t>& before, int& x, int& y, int& width,
                                int& height) const {
  const auto now = [&](int row) {
    return &canvas_.pixels[static_cast<size_t>((y + row) * kPictureWidth + x)];
  };
  const auto was = [&](int row) { return &before[static_cast<size_t>(row * width)]; };
  int top = 0, bottom = height;
  while (top < bottom && std::memcmp(now(top), was(top), static_cast<size_t>(width)) == 0) ++top;
  while (bottom > top &&
         std::memcmp(now(bottom - 1), was(bottom - 1), static_cast<size_t>(width)) == 0) {
    --bottom;
  }
  if (top == bottom) {
    width = 0;
    return;
  }
  // The top row is known to differ, so left ends up below right. Each later row is scanned only
  // outside the span found so far, as it can only widen it.
  int left = width, right = 0;
  for (int row = top; row < bottom; ++row) {
    const uint8_t* a = now(row);
    const uint8_t* b = was(row);
    int l = 0, r = width;
    while (l < left && a[l] == b[l]) ++l;
    while (r > std::max(right, l) && a[r - 1] == b[r - 1]) --r;
    left = std::min(left, l);
    right = std::max(right, r);
  }
  // Changed last, because `now` and `was` read x, y and width by reference.
  x += left;
  y += top;
  width = right - left;
  height = bottom - top;
}

// After a failure the rest is dropped: the first error is the one reported.
void GifRecorder::Flush() {
  if (write_error_.empty() && file_.is_open()) file_.Write(encoder_->bytes, write_error_);
  encoder_->bytes.clear();
}

bool GifRecorder::Finish(const ScreenSnapshot& screen, int64_t micros, std::string& error) {
  if (encoder_ == nullptr) return true;
  Frame(screen, micros);
  // If Frame has just counted this moment, the gap is 0 and nothing is added twice.
  const int64_t end_cs = (Recorded(micros) + kMicrosPerHundredth / 2) / kMicrosPerHundredth;
  // The minimum delay is not applied, so the final screen is written however briefly it was shown.
  Emit(static_cast<int>(std::clamp<int64_t>(end_cs - start_cs_, 0, INT32_MAX)));
  int code = 0;
  if (EGifCloseFile(encoder_->gif, &code) != GIF_OK && write_error_.empty()) {
    write_error_ = "cannot write recording " + path_ + ": " + GifError(code);
  }
  // Keeps the destructor from closing it again. The close put the trailer into `bytes`, hence the
  // Flush after it.
  encoder_->gif = nullptr;
  Flush();
  encoder_.reset();
  if (write_error_.empty()) file_.Close(write_error_);
  if (write_error_.empty()) return true;
  error = write_error_;
  return false;
}

}  // namespace hosts
