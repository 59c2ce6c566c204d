/*
 * Turns a DOS name into path components without asking any drive whether they exist:
 * ResolveDosName rejects bad prefixes and characters, picks a starting list, then passes each
 * piece between separators to AddComponent, which edits that list in place.
 */
#include "pc/dos_names.h"

namespace pc {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

void AddComponent(std::string_view part, std::vector<std::string>& out) {
  if (part.empty() || part == ".") return;
  if (part == "..") {
    if (!out.empty()) out.pop_back();  // the root's parent is the root
    return;
  }
  out.emplace_back(part);
}

}  // namespace

std::string UpperDos(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

DosError ResolveDosName(std::string_view name, const std::vector<std::string>& cwd,
                        std::vector<std::string>& out) {
  if (name.size() >= 2 && name[1] == ':') {
    if (name[0] != 'C' && name[0] != 'c') return DosError::kPathNotFound;
    name.remove_prefix(2);
  }
  if (name.empty() || name.find_first_of("*?") != std::string_view::npos) {
    return DosError::kFileNotFound;
  }
  // Up to here `out` is untouched, so a failure leaves it as it was. With cwd {A, B}, "C:..\X"
  // gives {A, X} and "\X" gives {X}.
  out = IsSeparator(name[0]) ? std::vector<std::string>{} : cwd;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    AddComponent(name.substr(start, end - start), out);
    start = end + 1;
  }
  return DosError::kNone;
}

}  // namespace pc
