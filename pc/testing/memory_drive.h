// Drive C: held in memory, for tests: files by path, directories implied, and faults that
// a test can switch on (a read that fails, a file that vanishes after it was opened).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/drive.h"

namespace pc::testing {

class MemoryDrive : public Drive {
 public:
  // `path` uses '/' between components, as stored (case kept; lookups ignore case).
  void AddFile(const std::string& path, std::string contents);
  void AddDirectory(const std::string& path);
  bool fail_reads = false;       // every Read of an open file fails
  bool vanish_on_open = false;   // the file reads as empty once opened
  std::vector<std::string> cwd;  // current directory, components from the root

  std::unique_ptr<OpenFile> Open(const std::vector<std::string>& components,
                                 DosError* error) override;
  bool IsDirectory(const std::vector<std::string>& components) override;
  std::vector<std::string> CurrentDirectory() const override { return cwd; }

 private:
  std::map<std::string, std::string> files_;  // key: upper-cased path
  std::map<std::string, bool> directories_;
};

}  // namespace pc::testing
