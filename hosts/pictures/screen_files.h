// The files a screen is written to: by the end of the name, a PNG picture (".png"), an
// HTML page (".html") or else the text dump.
#pragma once

#include <string>

#include "hosts/pictures/screen_picture.h"
#include "pc/machine.h"

namespace hosts {

enum class ScreenFileFormat { kText, kPng, kHtml };

// The format for a file named `path` (the ending in any case: ".PNG" too).
ScreenFileFormat FormatOfScreenFile(const std::string& path);

// The bytes of the file `format` of `screen`. False and `error` when they cannot be made.
bool FormatScreenFile(const ScreenSnapshot& screen, ScreenFileFormat format,
                      const PictureOptions& options, std::string& bytes, std::string& error);

// Writes what `m` shows now to `path` in the format its name asks for. False and `error`
// ("cannot write dump FILE: reason") when it cannot be written.
bool WriteScreenFile(const pc::Machine& m, const std::string& path, const PictureOptions& options,
                     std::string& error);

}  // namespace hosts
