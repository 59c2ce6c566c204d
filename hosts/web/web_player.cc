// The web player: the program a page names, run on the web host. The page calls tsw_run
// (asynchronously: it returns a promise) with its data and the browser's date and time;
// the run ends with the program's status, or kRestartStatus when the person asked for a
// new run.
#include <emscripten/emscripten.h>

#include <exception>
#include <optional>
#include <span>

#include "hosts/web/page_data.h"
#include "hosts/web/page_drive.h"
#include "hosts/web/web_host.h"
#include "hosts/web/web_imports.h"
#include "programs/diskintro/diskintro_program.h"
#include "programs/scriptrt/scriptrt_program.h"
#include "programs/studymenu/studymenu_program.h"
#include "runtime/core/run.h"

namespace {

constexpr int kStatusNoProgram = 3;
constexpr int kExitInternalError = 1;

std::optional<rt::ProgramAssembly> Assemble(const std::string& name) {
  if (name == "scriptrt") return AssembleScriptrt();
  if (name == "studymenu") return AssembleStudymenu();
  if (name == "diskintro") return AssembleDiskintro();
  return std::nullopt;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int tsw_run(const uint8_t* bytes, int size, int year, int month,
                                            int day, double ms_of_day) {
  std::optional<hosts::PageData> data =
      hosts::ReadPageData({bytes, static_cast<size_t>(size > 0 ? size : 0)});
  std::optional<rt::ProgramAssembly> program;
  if (data) program = Assemble(data->program);
  if (program && !data->image.empty()) rt::AttachScript(*program, data->image);
  if (!program || program->image.empty()) {
    tsw_status(kStatusNoProgram, 0);
    return 2;
  }
  tsw_title(data->title.data(), static_cast<int>(data->title.size()));
  pc::MachineConfig config;
  config.mono = data->mono;
  config.mouse = data->mouse != hosts::PageMouse::kOff;
  config.pointer =
      data->mouse == hosts::PageMouse::kClick ? pc::PointerKind::kUsers : pc::PointerKind::kPushed;
  config.memory_kb = data->memory_kb;
  config.start_date = {year, month, day};
  config.start_time_us = static_cast<int64_t>(ms_of_day * 1000.0);
  config.drive = hosts::MakePageDrive(std::move(data->files), data->current_directory);
  config.program_path = data->program_path;
  config.environment = data->environment;
  config.words = data->words;
  hosts::WebHost host(hosts::PictureOptions{data->blink});
  rt::ProgramRun run(*program, std::move(config), host);
  rt::RunEnd end;
  try {
    host.Attach(run.machine());
    end = run.Run();
  } catch (const std::exception&) {
    end = {kExitInternalError, "", true};
  }
  if (end.status != hosts::kRestartStatus) host.Finish(run.machine());
  return end.status;
}
