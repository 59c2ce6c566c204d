/*
 * Turns screens into event lines: the composer yields the bytes that change the canonical
 * terminal, Emit stamps them with the recording's own time, and lines gather in `pending_` until
 * Flush writes them. `composer_` also serves as the running flag, set at the end of a successful
 * Start and reset by Finish, so Frame and Finish do nothing outside that span. A write error is
 * kept until Finish reports it.
 */
#include "hosts/pictures/cast_recorder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace hosts {

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
constexpr size_t kFlushBytes = 1 << 16;

// Whole-number arithmetic keeps times exact: 61000007 becomes 61.000007. `micros` must not be
// negative.
void AppendSeconds(std::string& out, int64_t micros) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(micros / kMicrosPerSecond),
                static_cast<long long>(micros % kMicrosPerSecond));
  out += text;
}

// The bytes JSON takes only escaped: the quote, the backslash and the control characters.
constexpr std::array<bool, 256> kNeedsEscape = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<size_t>(c)] = true;
  table['"'] = table['\\'] = table[0x7F] = true;
  return table;
}();

// The cast keeps bytes from 0x80 up from becoming negative indexes; they need no escape, so UTF-8
// passes unchanged.
bool NeedsEscape(char c) { return kNeedsEscape[static_cast<unsigned char>(c)]; }

// The bytes between the escapes go in whole.
void AppendJsonString(std::string& out, std::string_view bytes) {
  out += '"';
  // Start of the bytes not copied yet.
  size_t plain = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (!NeedsEscape(c)) continue;
    out.append(bytes.data() + plain, i - plain);
    plain = i + 1;
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      const char escape[] = {'\\', c};
      out.append(escape, sizeof escape);
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
      out.append(escape, sizeof escape);
    }
  }
  // The rest after the last escape, or the whole string when there was none.
  out.append(bytes.data() + plain, bytes.size() - plain);
  out += '"';
}

}  // namespace

std::string CastHeader(const CastSettings& settings) {
  std::string out = "{\"version\": 2, \"width\": " + std::to_string(kScreenColumns) +
                    ", \"height\": " + std::to_string(kScreenRows);
  if (settings.timestamp) out += ", \"timestamp\": " + std::to_string(*settings.timestamp);
  if (settings.idle_limit_us > 0) {
    out += ", \"idle_time_limit\": ";
    AppendSeconds(out, settings.idle_limit_us);
  }
  out += ", \"env\": {\"TERM\": \"";
  out += kCastTerminal;
  out += "\", \"LANG\": \"C.UTF-8\"}}\n";
  return out;
}

void AppendCastEvent(std::string& out, int64_t micros, std::string_view data) {
  out += '[';
  AppendSeconds(out, micros);
  out += ", \"o\", ";
  AppendJsonString(out, data);
  out += "]\n";
}

CastRecorder::CastRecorder(std::string path, CastSettings settings)
    : path_(std::move(path)), settings_(settings) {}

bool CastRecorder::Start(std::string& error) {
  TerminalCaps caps;
  std::string caps_error;
  if (!LoadTerminalCaps(kCastTerminal, caps, caps_error)) {
    error = "cannot write recording " + path_ + ": " + caps_error;
    return false;
  }
  ComposerOptions options;
  options.render.blink = settings_.blink;
  options.depth = DepthOfTerminal(caps);
  // Comes after the terminal's capabilities have loaded, so a failure there leaves the file
  // unopened.
  if (!file_.Open("recording", path_, error)) return false;
  composer_.emplace(caps, options);
  // The header is only queued; it reaches the file with the first Flush.
  pending_ = CastHeader(settings_);
  return true;
}

void CastRecorder::Frame(const ScreenSnapshot& screen, int64_t micros) {
  if (!composer_) return;
  frame_.clear();
  composer_->Compose(screen, frame_);
  // A frame without bytes adds no event, and its time becomes part of the next gap.
  if (!frame_.empty()) Emit(micros);
}

void CastRecorder::Emit(int64_t micros) {
  // The gap is capped, then added to the recording's clock: with a limit of 1 s, run times 0, 1.5,
  // 3.75 and 3.875 s become 0, 1, 2 and 2.125 s. A time before the last one counts as no gap, so
  // recorded times never go back.
  int64_t gap = std::max<int64_t>(0, micros - last_run_us_);
  if (settings_.idle_limit_us > 0) gap = std::min(gap, settings_.idle_limit_us);
  last_run_us_ = micros;
  last_recorded_us_ += gap;
  AppendCastEvent(pending_, last_recorded_us_, frame_);
  if (pending_.size() >= kFlushBytes) Flush();
}

// After a failure the rest is dropped: the first error is the one reported.
void CastRecorder::Flush() {
  if (write_error_.empty() && file_.is_open()) file_.Write(pending_, write_error_);
  pending_.clear();
}

bool CastRecorder::Finish(const ScreenSnapshot& screen, int64_t micros, std::string& error) {
  if (!composer_) return true;
  frame_.clear();
  composer_->Compose(screen, frame_);
  composer_->ComposeLeave(screen.cursor, frame_);
  // No test for an empty frame here, so the recording gets a last event at the run's end even if
  // the screen stayed the same.
  Emit(micros);
  Flush();
  // Closing can fail too; after an earlier write error it is skipped so that the first one is
  // reported.
  if (write_error_.empty()) file_.Close(write_error_);
  composer_.reset();
  if (write_error_.empty()) return true;
  error = write_error_;
  return false;
}

}  // namespace hosts
