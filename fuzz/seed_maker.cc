// fuzz_seed_maker: turns the project's own scripts, study files and screen dumps into seed
// inputs of the fuzz targets, in the layouts their files describe (make_corpus.sh runs it).
//   lines OUTDIR SOURCE...                 every stored line (arguments)
//   expander OUTDIR SOURCE...              every line with a '%' form, words, environment
//   interpreter OUTDIR OPTIONS SOURCE [KEYS]  a whole script and its keys; OPTIONS two
//                                          hex bytes (memory choice, flags)
//   viewer OUTDIR HEADER FILE              HEADER 32 hex digits, then FILE's bytes
//   renderer OUTDIR HEADER DUMP...         HEADER 16 hex digits, then each dump's page
//   script OUTDIR SOURCE...                each script's stored lines (check)
//   program OUTDIR SOURCE...               each script in a DOS program file (script_file)
//   hex OUTDIR HEX...                      each HEX (pairs of hex digits) one seed
// Files are named by a hash of their contents, so running it again changes nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "pc/text_page.h"
#include "runtime/core/runtime_state.h"
#include "runtime/core/script_source.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr char kSeparator[] = "\n==\n";
constexpr int kRows = pc::kScreenRows;
constexpr int kColumns = pc::kScreenColumns;
// What the expander seeds carry as command tail and environment block.
constexpr char kTail[] = " 7 M two\r";
constexpr char kEnvironment[] =
    "PATH=C:\\DOS\0PROMPT=$P$G\0COMSPEC=C:\\COMMAND.COM\0\0\x01\0C:\\STUDY\\MENU.EXE";

[[noreturn]] void Die(const std::string& message) {
  std::cerr << "fuzz_seed_maker: " << message << '\n';
  std::exit(2);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Die("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Append(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

std::string Name(const Bytes& bytes) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  char name[17];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  return name;
}

void Write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) Die("cannot write " + path.string());
}

void WriteNamed(const std::string& dir, const Bytes& bytes) {
  Write(std::filesystem::path(dir) / Name(bytes), bytes);
}

Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// The stored lines of a script source, each ended by its NUL; none (and a warning) for a
// source that does not load, as some fixtures are meant not to.
std::vector<Bytes> StoredLines(const std::string& source) {
  Bytes image;
  std::string error;
  if (!rt::LoadScriptSource(source, image, error)) {
    std::cerr << "fuzz_seed_maker: skipped: " << error << '\n';
    return {};
  }
  std::vector<Bytes> lines(1);
  for (size_t i = rt::kScriptMarkerSize; i < image.size(); ++i) {
    lines.back().push_back(image[i]);
    if (image[i] == 0) lines.emplace_back();
  }
  lines.pop_back();
  return lines;
}

void Lines(const std::string& dir, int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    for (Bytes line : StoredLines(argv[i])) {
      line.pop_back();
      WriteNamed(dir, line);
    }
  }
}

void Script(const std::string& dir, int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    Bytes seed;
    for (const Bytes& line : StoredLines(argv[i]))
      seed.insert(seed.end(), line.begin(), line.end());
    if (!seed.empty()) WriteNamed(dir, seed);
  }
}

// A DOS program file around each script's image: a header of two paragraphs that counts
// the whole file, a few bytes of code, the image, then start-up code with NULs and an end
// line of its own.
void Program(const std::string& dir, int argc, char** argv) {
  constexpr size_t kHeaderBytes = 32;
  const std::string code = "\xB8\x00\x4C\xCD\x21";
  const std::string startup = std::string("\xFA\x00QUIT\x00\x8C\xC8\x00", 10);
  for (int i = 0; i < argc; ++i) {
    Bytes image;
    std::string error;
    if (!rt::LoadScriptSource(argv[i], image, error)) continue;
    const size_t size = kHeaderBytes + code.size() + image.size() + startup.size();
    Bytes file(kHeaderBytes, 0);
    file[0] = 'M';
    file[1] = 'Z';
    file[2] = static_cast<uint8_t>(size % 512);
    file[3] = static_cast<uint8_t>(size % 512 >> 8);
    const size_t pages = (size + 511) / 512;
    file[4] = static_cast<uint8_t>(pages);
    file[5] = static_cast<uint8_t>(pages >> 8);
    file[8] = kHeaderBytes / 16;
    file[0x18] = 0x1C;  // where a relocation table would start
    Append(file, code);
    file.insert(file.end(), image.begin(), image.end());
    Append(file, startup);
    WriteNamed(dir, file);
  }
}

void Expander(const std::string& dir, int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    for (Bytes line : StoredLines(argv[i])) {
      line.pop_back();
      if (std::find(line.begin(), line.end(), '%') == line.end()) continue;
      Bytes seed = {0, 7, 3};
      Append(seed, kSeparator);
      seed.insert(seed.end(), line.begin(), line.end());
      Append(seed, kSeparator);
      Append(seed, kTail);
      Append(seed, kSeparator);
      Append(seed, std::string(kEnvironment, sizeof kEnvironment));
      WriteNamed(dir, seed);
    }
  }
}

void Interpreter(const std::string& out, const std::string& options, const std::string& source,
                 const std::string& keys) {
  const std::vector<Bytes> lines = StoredLines(source);
  if (lines.empty()) return;
  Bytes seed = FromHex(options);
  Append(seed, kSeparator);
  for (const Bytes& line : lines) seed.insert(seed.end(), line.begin(), line.end());
  Append(seed, kSeparator);
  Append(seed, keys);
  WriteNamed(out, seed);
}

void Viewer(const std::string& out, const std::string& header, const std::string& file) {
  Bytes seed = FromHex(header);
  Append(seed, ReadFile(file));
  WriteNamed(out, seed);
}

// The page of a screen dump: the characters back to code page 437, the attributes from hex.
Bytes Page(const std::string& dump) {
  std::istringstream in(ReadFile(dump));
  std::string line;
  std::getline(in, line);
  Bytes page(pc::kPageBytes);
  for (int row = 0; row < kRows && std::getline(in, line); ++row) {
    size_t pos = 0;
    for (int column = 0; column < kColumns && pos < line.size(); ++column) {
      const auto c = pc::DecodeUtf8(line, pos);
      const auto byte = c ? pc::UnicodeToCp437(*c) : std::nullopt;
      page[pc::CellOffset(row, column)] = byte.value_or(' ');
    }
  }
  std::getline(in, line);
  for (int row = 0; row < kRows && std::getline(in, line); ++row) {
    const Bytes attributes = FromHex(line);
    for (int column = 0; column < kColumns && column < static_cast<int>(attributes.size());
         ++column) {
      page[pc::CellOffset(row, column) + 1] = attributes[column];
    }
  }
  return page;
}

void Renderer(const std::string& out, const std::string& header, int argc, char** argv) {
  Bytes seed = FromHex(header);
  for (int i = 0; i < argc; ++i) {
    const Bytes page = Page(argv[i]);
    seed.insert(seed.end(), page.begin(), page.end());
  }
  WriteNamed(out, seed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) Die("usage: see seed_maker.cc");
  const std::string mode = argv[1];
  if (mode == "lines") {
    Lines(argv[2], argc - 3, argv + 3);
  } else if (mode == "script") {
    Script(argv[2], argc - 3, argv + 3);
  } else if (mode == "program") {
    Program(argv[2], argc - 3, argv + 3);
  } else if (mode == "expander") {
    Expander(argv[2], argc - 3, argv + 3);
  } else if (mode == "interpreter" && argc >= 5) {
    Interpreter(argv[2], argv[3], argv[4], argc > 5 ? argv[5] : "");
  } else if (mode == "viewer" && argc == 5) {
    Viewer(argv[2], argv[3], argv[4]);
  } else if (mode == "renderer" && argc >= 5) {
    Renderer(argv[2], argv[3], argc - 4, argv + 4);
  } else if (mode == "hex") {
    for (int i = 3; i < argc; ++i) WriteNamed(argv[2], FromHex(argv[i]));
  } else {
    Die("unknown mode or missing arguments: " + mode);
  }
  return 0;
}
