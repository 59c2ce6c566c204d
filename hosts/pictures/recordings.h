// The recordings of a run (one for each --record): each a frame sink that opens its file as
// the run starts and keeps why any of it could not be written; together the one sink of
// the run's host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/screen_host.h"
#include "hosts/screen_snapshot.h"

namespace hosts {

class Recording : public FrameSink {
 public:
  // Opens the file; the run starts at `micros` on the host's clock. False when the file
  // cannot be written (error() says why); such a recording takes no frames.
  virtual bool Start(int64_t micros) = 0;
  // Why the recording (or part of it) could not be written ("cannot write recording FILE:
  // reason"); empty when all of it was.
  virtual const std::string& error() const = 0;
};

// A recording of one file by a recorder of screens (CastRecorder, GifRecorder): it takes
// the screen at each frame, with the time since the run's start.
template <typename Recorder>
class RecorderSink : public Recording {
 public:
  template <typename Settings>
  RecorderSink(std::string path, Settings settings) : recorder_(std::move(path), settings) {}

  bool Start(int64_t micros) override {
    origin_ = micros;
    recording_ = recorder_.Start(error_);
    return recording_;
  }
  void Frame(const pc::Machine& m, int64_t micros) override {
    if (recording_) recorder_.Frame(TakeSnapshot(m), micros - origin_);
  }
  // Writes the last frame and closes the file.
  void Last(const pc::Machine& m, int64_t micros) override {
    if (!recording_) return;
    recording_ = false;
    recorder_.Finish(TakeSnapshot(m), micros - origin_, error_);
  }
  const std::string& error() const override { return error_; }

 private:
  Recorder recorder_;
  int64_t origin_ = 0;
  bool recording_ = false;
  std::string error_;
};

class Recordings : public FrameSink {
 public:
  void Add(std::unique_ptr<Recording> recording) { all_.push_back(std::move(recording)); }
  bool empty() const { return all_.empty(); }
  // Starts each; false when none could start.
  bool Start(int64_t micros);
  void Frame(const pc::Machine& m, int64_t micros) override;
  void Last(const pc::Machine& m, int64_t micros) override;
  // The errors of the recordings, in the order of their options.
  std::vector<std::string> Errors() const;

 private:
  std::vector<std::unique_ptr<Recording>> all_;
  std::vector<Recording*> started_;
};

}  // namespace hosts
