/*
 * Builds the table that ties each script author's option to a field of an AuthorOptions. Two small
 * builders make the common kinds, a flag and a text option, and --format has a handler of its own.
 * The handlers hold references into the options object and write to it only when they are called,
 * so the object has to stay alive and in place until the command line has been read.
 */
#include "programs/scriptrt/author_options.h"

namespace scriptrt {

namespace {

// A flag's option: it sets `field`.
hosts::ProgramOption Flag(std::string_view name, std::string_view help, bool& field) {
  // The capture refers to the caller's bool, so it stays valid after Flag returns. Nothing here
  // sets the field back to false.
  return {name, "", help, [&field](const std::string&, std::string&) {
            field = true;
            return true;
          }};
}

// An option whose value, never empty, goes into `field`.
hosts::ProgramOption Text(std::string_view name, std::string_view value_name, std::string_view help,
                          std::string& field) {
  return {name, value_name, help, [&field](const std::string& value, std::string& error) {
            field = value;
            // Readers of these fields take an empty string for "option not given", so an empty
            // value is refused here instead of being ignored later.
            if (value.empty()) error = "needs a non-empty value";
            return !value.empty();
          }};
}

}  // namespace

hosts::ProgramOptions AuthorOptionTable(AuthorOptions& options) {
  hosts::ProgramOptions table;
  table.heading = "script author's options (each takes the FILE that follows)";
  table.options = {
      Flag("--check",
           "check FILE without running it: FILE:LINE:COL: error|warning: ... "
           "on stderr; status 0 without errors, 1 with errors, 2 when FILE does not load",
           options.check),
      Flag("--strict", "with --check: warnings give status 1 too", options.strict),
      {"--format", "gnu|json",
       "with --check: FILE:LINE:COL: lines on stderr (gnu, the default), or one "
       "JSON object a finding on stdout (json)",
       [&options](const std::string& value, std::string& error) {
         // Only the two exact spellings pass: "JSON" is refused, and the format keeps its earlier
         // value.
         if (value != "gnu" && value != "json") {
           error = "'" + value + "' is not gnu or json";
           return false;
         }
         options.format = value == "json" ? CheckFormat::kJson : CheckFormat::kGnu;
         return true;
       }},
      Flag("--extract",
           "write the script of FILE (a source or a DOS program file) as a source "
           "on stdout",
           options.extract),
      Flag("--watch",
           "run FILE in the terminal and again from the start whenever it is saved; "
           "Ctrl-\\ leaves",
           options.watch),
      Text("--from", "LABEL",
           "the run (each run, with --watch) starts on the line after the label "
           "LABEL",
           options.from),
      Text("--program", "OUT",
           "write OUT, one executable file that runs FILE on its own with the "
           "WORDS after it as its default command line (scriptrt joined to the script)",
           options.program),
  };
  return table;
}

}  // namespace scriptrt
