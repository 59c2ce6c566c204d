// The strings the terminal layer fills in from terminfo's parameterised capabilities.
// Property: for any format and any parameters, what FilledCapability gives, call after
// call (strings it kept as well as new ones), is byte for byte what libtinfo's tiparm gives
// for the same calls, padding removed.
//
// Input: a 3-byte header, then sections separated by "\n==\n" (fuzz_support.h). Header
// byte 0 even: the capability is entry byte 1's capability byte 2 (kEntries, kCapabilities),
// and the first section holds the parameters; odd: the first section is the format and the
// second the parameters. Parameters: pairs of 32-bit numbers, least significant byte first;
// the pairs are asked for twice, the second time in reverse order.
// Formats the host refuses (hosts::UsableFormat: strings, divisions that may trap) are
// left out; libtinfo must take every other without a fault.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "hosts/terminal/terminal_caps.h"

// Last: its names of capabilities are macros.
#include <term.h>

// libtinfo keeps every format it was given, which would fill the fuzzer's memory: this
// lets them go.
extern "C" void _nc_free_tparm(TERMINAL* terminal);

namespace {

using fuzz::Bytes;

// Entries of many kinds: ANSI forms, conditional colours, direct colour, characters with
// offsets, divisions and remainders, variables of both kinds.
constexpr const char* kEntries[] = {"xterm-256color", "xterm-direct", "xterm",
                                    "linux",          "screen",       "vt100",
                                    "vt220",          "ansi",         "rxvt-unicode-256color",
                                    "adm3a",          "wy50",         "hp2621",
                                    "cons25",         "sun",          "wy99gt-tek",
                                    "wy370-tek",      "prism4",       "intertube2",
                                    "delta",          "icl6404",      "annarbor4080",
                                    "dg+color",       "d220",         "regent100",
                                    "ncr7901"};
constexpr const char* kCapabilities[] = {"cup", "cuf",   "cub",   "cud",  "cuu", "hpa",
                                         "vpa", "ech",   "csr",   "indn", "rin", "il",
                                         "dl",  "setaf", "setab", "Ss",   "XM"};

// The entry's capability as libtinfo holds it ("" where it has none).
std::string Capability(size_t entry, size_t capability) {
  int status = 0;
  TERMINAL* const previous = cur_term;
  if (setupterm(kEntries[entry], -1, &status) != 0) return "";
  const char* text = tigetstr(kCapabilities[capability]);
  std::string format = text != nullptr && text != reinterpret_cast<const char*>(-1) ? text : "";
  TERMINAL* const loaded = cur_term;
  set_curterm(previous);
  del_curterm(loaded);
  return format;
}

const std::string& CachedCapability(size_t entry, size_t capability) {
  static std::vector<std::vector<std::pair<bool, std::string>>> cache(
      std::size(kEntries), std::vector<std::pair<bool, std::string>>(std::size(kCapabilities)));
  auto& slot = cache[entry][capability];
  if (!slot.first) slot = {true, Capability(entry, capability)};
  return slot.second;
}

// libtinfo's answer for one call, padding ("$<5>") removed as the host removes it.
std::string Tiparm(const std::string& format, int p1, int p2) {
  const char* text = tiparm(format.c_str(), static_cast<long>(p1), static_cast<long>(p2), 0L, 0L,
                            0L, 0L, 0L, 0L, 0L);
  std::string out;
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    const char* end = p[0] == '$' && p[1] == '<' ? std::strchr(p, '>') : nullptr;
    if (end != nullptr) {
      p = end;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

// Sets terminfo's static variables A to Z to 0, so that two runs of the same calls start
// alike.
void ClearStaticVariables() {
  static const std::string kClear = [] {
    std::string clear;
    for (char v = 'A'; v <= 'Z'; ++v) clear += std::string("%{0}%P") + v;
    return clear;
  }();
  tiparm(kClear.c_str());
}

std::vector<std::pair<int, int>> Parameters(Bytes b) {
  std::vector<std::pair<int, int>> pairs;
  auto number = [&](size_t at) {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) v |= static_cast<uint32_t>(b[at + k]) << (8 * k);
    return static_cast<int>(v);
  };
  for (size_t at = 0; at + 8 <= b.size() && pairs.size() < 64; at += 8) {
    pairs.emplace_back(number(at), number(at + 4));
  }
  if (pairs.empty()) pairs.emplace_back(0, 0);
  return pairs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes input(data, size);
  if (size < 3) return 0;
  const std::vector<Bytes> sections = fuzz::SplitSections(input.subspan(3), 2);
  std::string format;
  Bytes parameters;
  if ((data[0] & 1) == 0) {
    format = CachedCapability(data[1] % std::size(kEntries), data[2] % std::size(kCapabilities));
    parameters = input.subspan(3);
  } else {
    format.assign(sections[0].begin(), sections[0].end());
    parameters = sections[1];
  }
  if (format.size() > 512 || !hosts::UsableFormat(format)) return 0;
  std::vector<std::pair<int, int>> calls = Parameters(parameters);
  for (size_t i = calls.size(); i-- > 0;) calls.push_back(calls[i]);

  ClearStaticVariables();
  hosts::FilledCapability filled(format);
  std::vector<std::string> got;
  for (const auto& [p1, p2] : calls) got.push_back(filled(p1, p2));
  ClearStaticVariables();
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string expected =
        format.empty() ? "" : Tiparm(format, calls[i].first, calls[i].second);
    if (got[i] != expected) {
      fuzz::Fail("call " + std::to_string(i) + " (" + std::to_string(calls[i].first) + ", " +
                 std::to_string(calls[i].second) + ") gave \"" + got[i] + "\" for libtinfo's \"" +
                 expected + "\"");
    }
  }
  _nc_free_tparm(cur_term);
  return 0;
}
