/*
 * Builds a single HTML page that runs a program: it gathers the files for drive C:, fills a
 * PageData, and puts that, deflated and as Base64, into the player's template where the data
 * marker stands. ExportWebPage leads and returns the exit status; options, template and drive are
 * checked before a file is read, and the page is written last, so a refusal on the way writes
 * none. PageFiles collects the files from folders, from the script's own names or from a carried
 * drive, and holds them to one size limit.
 */
#include "hosts/web/web_export.h"

#include <dirent.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <system_error>

#include "hosts/machine_setup.h"
#include "hosts/output_file.h"
#include "hosts/web/page_data.h"
#include "hosts/web/web_page_template.h"
#include "pc/cp437.h"
#include "pc/dos_names.h"

namespace hosts {

namespace {

namespace fs = std::filesystem;

// The functions here go in a section of their own, which the linker places after all the
// code of a run (with the pictures' libraries): a program that writes no page never
// touches their pages.

constexpr int kStatusWritten = 0;
// Also the status when the page's data cannot be compressed.
constexpr int kStatusNoPlayer = 1;
// Also the status when the drive is no directory or its files cannot be gathered.
constexpr int kStatusWrongOption = 2;
// What a page may carry in files: far above any presentation's, far below a browser's limits.
constexpr uintmax_t kMaxDriveBytes = uintmax_t{32} << 20;

// The whole file, through stdio (iostreams would set themselves up in every program).
[[gnu::section(".pictures.text.web")]] bool ReadWhole(const fs::path& path,
                                                      std::vector<uint8_t>& bytes) {
  // A failure to open leaves its reason in errno, which AddFile puts in its message. On a read
  // error `bytes` keeps what came before it, so the caller must drop it when this returns false.
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  uint8_t buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  const bool ok = std::ferror(in) == 0;
  std::fclose(in);
  return ok;
}

[[gnu::section(".pictures.text.web")]] void Complain(const std::string& message) {
  std::fprintf(stderr, "%s\n", pc::ShowableText(message).c_str());
}

// The first option given that a page cannot take, or nothing.
[[gnu::section(".pictures.text.web")]] std::optional<std::string> RefusedOption(
    const HostOptions& o) {
  // The order decides which option is named when several are given. An option without a "given"
  // flag counts when its value differs from the default, as --max-busy-lines does.
  const std::pair<bool, const char*> kRefused[] = {
      {o.headless, "--headless"},
      {!o.keys.empty(), "--keys"},
      {!o.dump_files.empty(), "--dump"},
      {o.clock.has_value(), "--clock"},
      {o.max_busy_lines != kDefaultMaxBusyLines, "--max-busy-lines"},
      {o.trace, "--trace"},
      {o.warn, "--warn"},
      {o.colors.has_value(), "--colors"},
      {o.charset != CharsetChoice::kAuto, "--charset"},
      {!o.record_files.empty(), "--record"},
      {o.idle_time_limit_us != 0, "--idle-time-limit"},
      {o.no_loop, "--no-loop"},
      {!o.screens.empty(), "--screens"},
  };
  for (const auto& [given, name] : kRefused) {
    if (given) return std::string(name);
  }
  // A program's own options (scriptrt's --check and the rest) do something else than a run.
  if (!o.own_given.empty()) return o.own_given.front();
  return std::nullopt;
}

// The drive's files for the page, by their DOS key (upper-cased path), so that a file
// named twice goes in once.
class PageFiles {
 public:
  [[gnu::section(".pictures.text.web")]] explicit PageFiles(fs::path root)
      : root_(std::move(root)) {}

  // Every regular file below `folder`, which must lie inside the drive.
  [[gnu::section(".pictures.text.web")]] bool AddFolder(const fs::path& folder,
                                                        std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
      error = "--with " + folder.string() + ": not a folder";
      return false;
    }
    // lexically_relative only compares the paths' components, so both are resolved first. For a
    // root /c, /c/talks gives "talks" and is taken, /c itself gives "." and is taken, and /d gives
    // "../d" and is refused.
    const fs::path inside = pc::ResolvedPath(folder).lexically_relative(pc::ResolvedPath(root_));
    if (inside.empty() || *inside.begin() == "..") {
      error = "--with " + folder.string() + ": not inside drive C: (" + root_.string() + ")";
      return false;
    }
    return AddBelow(folder, 0, error);
  }

  // The file the program finds by the DOS name `components`; false when it is not there.
  [[gnu::section(".pictures.text.web")]] bool AddDosFile(const std::vector<std::string>& components,
                                                         std::string& error) {
    // Walks down from the root one component at a time, as the host's names may differ in case
    // from the DOS ones. False with `error` still empty means the file is not there; false with
    // `error` set means it is there but could not be added.
    fs::path host = root_;
    for (const std::string& c : components) {
      std::optional<fs::path> found = FindEntry(host, c);
      if (!found) return false;
      host = *found;
    }
    std::error_code ec;
    if (!fs::is_regular_file(host, ec)) return false;
    std::string path;
    // The page gets the DOS components as the path, not the host's spelling, so the key is the one
    // the program's name leads to.
    for (const std::string& c : components) path += (path.empty() ? "" : "/") + c;
    return AddFile(host, path, error);
  }

  // A file of a drive the program carries, by its path there.
  [[gnu::section(".pictures.text.web")]] bool AddCarried(const pc::DriveFile& file,
                                                         std::string& error) {
    // As AddFile, but the contents are copied from memory, which leaves the program's carried
    // files as they were. The first file of a key stays, and a later one does not count towards
    // the total.
    const std::string key = pc::UpperDos(file.path);
    if (files_.contains(key)) return true;
    total_ += file.bytes.size();
    if (total_ > kMaxDriveBytes) {
      error = "the files for the page come to more than 32 MiB";
      return false;
    }
    files_[key] = PageFile{file.path, file.bytes};
    return true;
  }

  // The files come in the order of their keys, whatever order the folders were read in. Their
  // contents are moved out, so this is called once, when all are added.
  [[gnu::section(".pictures.text.web")]] std::vector<PageFile> Take() {
    std::vector<PageFile> files;
    for (auto& [key, file] : files_) files.push_back(std::move(file));
    return files;
  }

 private:
  // The names in folder `dir` (through the C library: the programs need no more of
  // std::filesystem than this).
  [[gnu::section(".pictures.text.web")]] static std::optional<std::vector<std::string>> Entries(
      const fs::path& dir) {
    // Nothing means opendir failed, with the reason in errno for AddBelow's message; an empty list
    // means an empty folder.
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    return names;
  }

  // Every regular file below `folder`, folders `depth` deep at most (links that loop end).
  [[gnu::section(".pictures.text.web")]] bool AddBelow(const fs::path& folder, int depth,
                                                       std::string& error) {
    // The first folder has depth 0, so folders up to 16 levels below it are read and deeper ones
    // are passed over without an error. stat follows links, so a link to a folder above would
    // otherwise be entered without end.
    constexpr int kMaxDepth = 16;
    const std::optional<std::vector<std::string>> names = Entries(folder);
    if (!names) {
      error = "--with " + folder.string() + ": " + std::strerror(errno);
      return false;
    }
    for (const std::string& name : *names) {
      const fs::path entry = folder / name;
      struct stat status {};
      // An entry that cannot be looked up, such as a link whose target is gone, is passed over and
      // does not stop the export.
      if (stat(entry.c_str(), &status) != 0) continue;
      if (S_ISDIR(status.st_mode)) {
        if (depth < kMaxDepth && !AddBelow(entry, depth + 1, error)) return false;
        continue;
      }
      if (!S_ISREG(status.st_mode)) continue;
      // Relative to the drive's root, not to `folder`: A.TXT in the folder DOCS, given by --with,
      // goes in as "DOCS/A.TXT".
      const fs::path relative = pc::ResolvedPath(entry).lexically_relative(pc::ResolvedPath(root_));
      if (relative.empty() || *relative.begin() == "..") continue;  // a link out of the drive
      if (!AddFile(entry, relative.generic_string(), error)) return false;
    }
    return true;
  }

  // The entry of folder `dir` whose name matches `name` without case, as the drive finds it.
  [[gnu::section(".pictures.text.web")]] static std::optional<fs::path> FindEntry(
      const fs::path& dir, const std::string& name) {
    // A folder that cannot be read counts as empty, so the name is simply not found. When two
    // entries differ only in case, the first one listed is taken.
    for (const std::string& entry : Entries(dir).value_or(std::vector<std::string>{})) {
      if (pc::UpperDos(entry) == pc::UpperDos(name)) return dir / entry;
    }
    return std::nullopt;
  }

  // Adds one host file under its drive path. The key is looked up before the file is read, so a
  // file reached both through a folder and by a script's name is read and counted once.
  [[gnu::section(".pictures.text.web")]] bool AddFile(const fs::path& host, const std::string& path,
                                                      std::string& error) {
    const std::string key = pc::UpperDos(path);
    if (files_.contains(key)) return true;
    std::vector<uint8_t> bytes;
    if (!ReadWhole(host, bytes)) {
      error = "cannot read " + host.string() + ": " + std::strerror(errno);
      return false;
    }
    total_ += bytes.size();
    // Exactly 32 MiB, 33554432 bytes, still passes. The total counts contents only, before
    // compression, and not the paths.
    if (total_ > kMaxDriveBytes) {
      error = "the files for the page come to more than 32 MiB";
      return false;
    }
    files_[key] = PageFile{path, std::move(bytes)};
    return true;
  }

  // The host folder that stands for C:. AddCarried does not use it.
  fs::path root_;
  // The key is the upper-cased path; the PageFile keeps the path as it was given.
  std::map<std::string, PageFile> files_;
  // The sum of the contents in files_, kept up to date by both AddFile and AddCarried.
  uintmax_t total_ = 0;
};

std::string Cp437Text(const std::string& utf8) { return pc::Utf8ToCp437(utf8); }

// zlib's deflate, which the page inflates with the browser's DecompressionStream.
[[gnu::section(".pictures.text.web")]] std::optional<std::vector<uint8_t>> Deflated(
    const std::vector<uint8_t>& bytes) {
  // compressBound gives the most the result can take, so the buffer cannot be too small. compress2
  // then sets `size` to the length it used, and the resize below cuts off the rest.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

// Warnings name the script where there is one, else the program.
[[gnu::section(".pictures.text.web")]] std::string FileLabel(const WebExport& what) {
  return what.program->script_file.empty() ? what.name : what.program->script_file;
}

// "FILE:LINE:COL: warning: TEXT", as --check reports.
[[gnu::section(".pictures.text.web")]] void Warn(const WebExport& what, const PageScriptFile& file,
                                                 const std::string& text) {
  Complain(FileLabel(what) + ":" + std::to_string(file.line) + ":" + std::to_string(file.column) +
           ": warning: " + text);
}

}  // namespace

// A fixed set, so nothing of the exporting user's own environment goes into a page.
[[gnu::section(".pictures.text.web")]] std::vector<std::string> PageEnvironment() {
  return {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "PROMPT=$P$G"};
}

// Returns kStatusWritten, one of the two statuses above, or kOutputFailedStatus when the page
// cannot be written. Each failure is reported on stderr first; warnings about the script's files
// do not change the status.
[[gnu::section(".pictures.text.web")]] int ExportWebPage(const HostOptions& options,
                                                         const WebExport& what) {
  const std::string& name = what.name;
  if (const std::optional<std::string> refused = RefusedOption(options)) {
    Complain(name + ": --web: " + *refused +
             " does not apply to a page (it takes --mono, --blink, --memory, --mouse, --no-mouse, "
             "--drive, --with and the program's words)");
    return kStatusWrongOption;
  }
  const std::string_view page = what.page_template;
  // Only the first marker is used; what stands before and after it goes into the page unchanged.
  const size_t marker = page.find(kPageDataMarker);
  if (marker == std::string_view::npos) {
    Complain(name +
             ": --web: this build carries no web player (it is built with emscripten; "
             "./dev.sh installs it)");
    return kStatusNoPlayer;
  }
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  // Without a drive the current directory is C:. If that cannot be found either, the path is empty
  // and the check below refuses it.
  const fs::path root = what.drive.empty() ? cwd : fs::path(what.drive);
  if (!fs::is_directory(root, ec)) {
    Complain(name + ": --drive " + root.string() + ": not a directory");
    return kStatusWrongOption;
  }
  PageFiles files(root);
  std::string error;
  if (what.carried_files != nullptr) {
    // The program's own drive goes along whole; the host's folders are not its drive.
    if (!options.with_folders.empty()) {
      Complain(name + ": --with: this program carries its own drive C:, which its page carries");
      return kStatusWrongOption;
    }
    for (const pc::DriveFile& file : *what.carried_files) {
      if (!files.AddCarried(file, error)) {
        Complain(name + ": " + error);
        return kStatusWrongOption;
      }
    }
  } else {
    std::vector<fs::path> folders(options.with_folders.begin(), options.with_folders.end());
    // The root goes through the same walk as a --with folder, so files in both are still added
    // once.
    if (what.whole_drive) folders.push_back(root);
    for (const fs::path& folder : folders) {
      if (!files.AddFolder(folder, error)) {
        Complain(name + ": " + error);
        return kStatusWrongOption;
      }
    }
    // The script's own files, found as the run finds them.
    const std::unique_ptr<pc::Drive> drive = pc::MakeHostDrive(root, cwd.empty() ? root : cwd);
    const auto warn = [&what](const PageScriptFile& file, const std::string& text) {
      Warn(what, file, text);
    };
    for (const PageScriptFile& file : what.script_files) {
      // Such a name is not known before the run, so there is nothing to look up. Any folder given,
      // or the whole drive, keeps the warning away.
      if (file.computed) {
        if (!folders.empty()) continue;
        warn(file,
             "the viewer's file is named by an expansion: the page may lack it (give its "
             "folder with --with DIR)");
        continue;
      }
      std::vector<std::string> components;
      // A name DOS cannot resolve counts as not found, the same as a missing file: a warning, and
      // the export goes on. Only a set `error`, from a file that could not be read or went over
      // the limit, ends it.
      const bool found = pc::ResolveDosName(file.name, drive->CurrentDirectory(), components) ==
                             pc::DosError::kNone &&
                         files.AddDosFile(components, error);
      if (!error.empty()) {
        Complain(name + ": " + error);
        return kStatusWrongOption;
      }
      if (!found) {
        std::string shown;
        // The name is in code page 437, so each byte is turned into UTF-8 for the message.
        for (const char c : file.name)
          pc::AppendUtf8(shown, pc::kCp437ToUnicode[static_cast<uint8_t>(c)]);
        warn(file, "the viewer's file \"" + shown + "\" is not on the drive: it shows nothing");
      }
    }
  }
  PageData data;
  data.program = what.program->name;
  // A script talks/intro.txt run by scriptrt gives "intro.txt - scriptrt".
  data.title =
      what.program->script_file.empty()
          ? std::string(what.program->name)
          : fs::path(what.program->script_file).filename().string() + " - " + what.program->name;
  // Only the general runner needs the image sent; for the others it stays empty, which stands for
  // the program's own.
  if (data.program == "scriptrt") {
    data.image.assign(what.program->image.begin(), what.program->image.end());
  }
  // The page's DOS texts are kept in code page 437, while the host gives UTF-8.
  data.program_path = Cp437Text(DosProgramPath(what.executable, root));
  for (const std::string& word : options.words) data.words.push_back(Cp437Text(word));
  data.environment = PageEnvironment();
  // With the root /c and the host in /c/talks this gives "talks". At the root itself, or outside
  // the drive, the field stays empty, which means the root.
  const fs::path inside = pc::ResolvedPath(cwd).lexically_relative(pc::ResolvedPath(root));
  if (!inside.empty() && *inside.begin() != ".." && inside != ".") {
    data.current_directory = inside.generic_string();
  }
  data.mono = options.mono;
  data.blink = options.blink;
  data.memory_kb = options.memory_kb;
  switch (MouseModeOf(options)) {
    case MouseMode::kClick:
      data.mouse = PageMouse::kClick;
      break;
    case MouseMode::kMotion:
      data.mouse = PageMouse::kMotion;
      break;
    case MouseMode::kOff:
      data.mouse = PageMouse::kOff;
      break;
  }
  // Empties `files`, so it follows the last file added.
  data.files = files.Take();
  const std::optional<std::vector<uint8_t>> packed = Deflated(WritePageData(data));
  if (!packed) {
    Complain(name + ": --web: cannot compress the page's data");
    return kStatusNoPlayer;
  }
  std::string html;
  // Base64 turns 3 bytes into 4 characters; the 128 leaves room for the tags and the padding. It
  // only saves the string from growing step by step.
  html.reserve(page.size() + packed->size() * 4 / 3 + 128);
  html.append(page.substr(0, marker));
  // The type is not a script's, so the browser does not run the block, and Base64 has no '<' that
  // could end it early. The player must look for the same id.
  html.append("<script type=\"application/octet-stream\" id=\"textstage-data\">");
  html.append(Base64(*packed));
  html.append("</script>");
  // Goes on after the marker, so the marker itself is not in the page.
  html.append(page.substr(marker + kPageDataMarker.size()));
  if (!WriteOutputFile("page", options.web_file, html, error)) {
    Complain(name + ": " + error);
    return kOutputFailedStatus;
  }
  return kStatusWritten;
}

}  // namespace hosts
