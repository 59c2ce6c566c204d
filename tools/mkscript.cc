// mkscript SOURCE OUT.cc SYMBOL: turns a script source into a C++ file that defines
// `extern const unsigned char SYMBOL[]` (the script image) and
// `extern const std::size_t SYMBOL_size`. On any error it prints the reason, leaves no
// output file behind and exits with status 1.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "runtime/core/script_source.h"

namespace {

constexpr int kBytesPerRow = 16;

bool IsIdentifier(const std::string& s) {
  if (s.empty() || (std::isdigit(static_cast<unsigned char>(s[0])) != 0)) return false;
  for (const char c : s) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') return false;
  }
  return true;
}

std::string ImageSource(const std::vector<uint8_t>& image, const std::string& source,
                        const std::string& symbol) {
  std::string out = "// Made by mkscript from ";
  out += std::filesystem::path(source).filename().string();
  out += ": the script image (marker, lines, end line). Do not edit.\n#include <cstddef>\n\n";
  out += "extern const unsigned char " + symbol + "[];\n";
  out += "extern const std::size_t " + symbol + "_size;\n\n";
  out += "const unsigned char " + symbol + "[] = {";
  for (std::size_t i = 0; i < image.size(); ++i) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X,", image[i]);
    out += (i % kBytesPerRow == 0) ? "\n    " : " ";
    out += byte;
  }
  out += "\n};\nconst std::size_t " + symbol + "_size = sizeof(" + symbol + ");\n";
  return out;
}

// Writes `text` to `path` through a temporary file, so that a failed run leaves nothing.
bool WriteAtomically(const std::string& path, const std::string& text, std::string& error) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      error = temporary + ": cannot write";
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    error = path + ": cannot write: " + ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

int Fail(const std::string& out_path, const std::string& message) {
  std::cerr << pc::ShowableText(message) << "\n";
  std::error_code ec;
  if (!out_path.empty()) std::filesystem::remove(out_path, ec);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("", "usage: mkscript SOURCE OUT.cc SYMBOL");
  const std::string source = argv[1], out_path = argv[2], symbol = argv[3];
  if (!IsIdentifier(symbol)) {
    return Fail(out_path, "mkscript: \"" + symbol + "\" is not a C++ identifier");
  }
  std::vector<uint8_t> image;
  std::string error;
  if (!rt::LoadScriptSource(source, image, error)) return Fail(out_path, error);
  if (!WriteAtomically(out_path, ImageSource(image, source, symbol), error)) {
    return Fail(out_path, "mkscript: " + error);
  }
  return 0;
}
