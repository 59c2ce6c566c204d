#include "hosts/pictures/cast_recorder.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace hosts {

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
constexpr size_t kFlushBytes = 1 << 16;

void AppendSeconds(std::string& out, int64_t micros) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(micros / kMicrosPerSecond),
                static_cast<long long>(micros % kMicrosPerSecond));
  out += text;
}

void AppendJsonString(std::string& out, std::string_view bytes) {
  out += '"';
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      constexpr char kHex[] = "0123456789abcdef";
      const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
      out.append(escape, sizeof escape);
    } else {
      out += c;
    }
  }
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
  if (!file_.Open("recording", path_, error)) return false;
  composer_.emplace(caps, options);
  pending_ = CastHeader(settings_);
  return true;
}

void CastRecorder::Frame(const ScreenSnapshot& screen, int64_t micros) {
  if (!composer_) return;
  frame_.clear();
  composer_->Compose(screen, frame_);
  if (!frame_.empty()) Emit(micros);
}

void CastRecorder::Emit(int64_t micros) {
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
  Emit(micros);
  Flush();
  if (write_error_.empty()) file_.Close(write_error_);
  composer_.reset();
  if (write_error_.empty()) return true;
  error = write_error_;
  return false;
}

}  // namespace hosts
