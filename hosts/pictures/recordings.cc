/*
 * Passes a run's start, frames and end on to its recordings. Start fills started_ with plain
 * pointers to those in all_ that opened, so the others get no frames, while Errors still asks
 * every one.
 */
#include "hosts/pictures/recordings.h"

namespace hosts {

bool Recordings::Start(int64_t micros) {
  started_.clear();
  for (const std::unique_ptr<Recording>& recording : all_) {
    if (recording->Start(micros)) started_.push_back(recording.get());
  }
  return !started_.empty();
}

void Recordings::Frame(const pc::Machine& m, int64_t micros) {
  for (Recording* recording : started_) recording->Frame(m, micros);
}

void Recordings::Last(const pc::Machine& m, int64_t micros) {
  for (Recording* recording : started_) recording->Last(m, micros);
  // Later calls then reach no recording until Start fills the list again.
  started_.clear();
}

std::vector<std::string> Recordings::Errors() const {
  std::vector<std::string> errors;
  for (const std::unique_ptr<Recording>& recording : all_) {
    if (!recording->error().empty()) errors.push_back(recording->error());
  }
  return errors;
}

}  // namespace hosts
