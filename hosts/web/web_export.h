// --web FILE.html: instead of a run, one self-contained page that runs the program in a
// web browser. The page holds the player (built to WebAssembly at build time and embedded
// in the program, web_page_template.h), the script and the files of drive C: that the
// script opens by name, and of every folder given with --with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/host_options.h"
#include "pc/files_drive.h"
#include "runtime/core/runtime_state.h"

namespace hosts {

// A file the script opens (a viewer line's): its DOS name, or computed when an expansion
// names it; its place in the script.
struct PageScriptFile {
  std::string name;
  bool computed = false;
  uint32_t line = 0, column = 0;
};

struct WebExport {
  std::string name;  // the program's name, for messages
  const rt::ProgramAssembly* program = nullptr;
  std::filesystem::path executable;  // the program's file (its DOS path on the page)
  std::string drive;                 // drive C: (--drive or the program's default)
  bool whole_drive = false;          // the page carries every file of the drive
  std::string_view page_template;    // WebPageTemplate(), or empty: the program has no player
  std::vector<PageScriptFile> script_files;
  // The drive the program carries (a program made by scriptrt --program), or null: the
  // page carries these files as drive C: in place of the host folder's.
  const std::vector<pc::DriveFile>* carried_files = nullptr;
};

// Writes the page that `options` ask for; the exit status: 0 written (warnings on standard
// error for the script's files that the page lacks or may lack), 2 for an option a page
// cannot take or a drive or folder that is not there, 1 when the program carries no
// player, 125 when the page cannot be written. Writes nothing unless it succeeds.
int ExportWebPage(const HostOptions& options, const WebExport& what);

// The environment a page's program gets: a few usual DOS strings, nothing of the host's.
std::vector<std::string> PageEnvironment();

}  // namespace hosts
