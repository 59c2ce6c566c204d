/*
 * Decides at start-up whether the running executable carries a script and, if so, runs it in place
 * of the normal scriptrt command. What it carries is read into one local object, from which the
 * script, the default words and the drive are taken during the run. An empty result hands control
 * back to the caller with the command line still unread.
 */
#include "programs/scriptrt/own_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hosts/run_program.h"
#include "hosts/web/web_page_template.h"
#include "pc/cp437.h"
#include "pc/files_drive.h"
#include "programs/scriptrt/script_tools.h"
#include "programs/scriptrt/scriptrt_program.h"
#include "runtime/core/native_program.h"

namespace scriptrt {

namespace {

constexpr int kDamagedStatus = 2;

std::string NameOf(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') return "scriptrt";
  return std::filesystem::path(argv0).filename().string();
}

}  // namespace

std::optional<int> RunOwnProgram(int argc, char** argv) {
  // This link names the running image itself, so argv[0] does not decide which file is read. If it
  // cannot be opened, the start goes on as plain scriptrt.
  const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const std::string name = NameOf(argc > 0 ? argv[0] : nullptr);
  rt::NativeProgram carried;
  std::string error;
  const rt::NativeProgramKind kind = rt::ReadNativeProgram(fd, name, carried, error);
  close(fd);
  if (kind == rt::NativeProgramKind::kDamaged) {
    std::fprintf(stderr, "%s\n", pc::ShowableText(error).c_str());
    return kDamagedStatus;
  }
  if (kind != rt::NativeProgramKind::kProgram) return std::nullopt;
  // --web exports the program as scriptrt exports a script: its page carries the drive the
  // program carries, or else the files the script opens.
  const hosts::ProgramUsage usage{
      "a presentation for the PC text screen, made with scriptrt --program",
      "[WORDS...]",
      "The WORDS are the program's command line (without any, it runs with those it\n"
      "was made with). Drive C: is the folder it carries, or else the current\n"
      "directory, unless --drive names another.",
      nullptr,
      hosts::WebPageTemplate,
      false,
      PageScriptFiles,
      carried.carries_drive ? &carried.files : nullptr,
      true};
  hosts::CommandLine line;
  if (const std::optional<int> status = hosts::ReadCommandLine(argc, argv, usage, line)) {
    return *status;
  }
  rt::ProgramAssembly program = AssembleScriptrt();
  rt::AttachScript(program, carried.image);
  return hosts::RunProgram(
      line,
      [&](std::vector<std::string>& words, rt::ProgramAssembly& out, std::string&) {
        out = program;
        // Words given on the command line replace the carried ones as a whole; the two lists are
        // never merged.
        if (words.empty()) words = carried.words;
        return true;
      },
      {},
      [&]() -> std::unique_ptr<pc::Drive> {
        if (!carried.carries_drive) return nullptr;
        // This moves the files out of `carried`, which `usage` points to as well, so the drive can
        // be made with them just once.
        return pc::MakeFilesDrive(std::move(carried.files));
      });
}

}  // namespace scriptrt
