#include "hosts/terminal/terminal_caps.h"

#include <term.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <utility>

namespace hosts {

namespace {

// Click reports with SGR 1006 coordinates, for entries that name a mouse (kmous) without
// saying how to switch it on (XM): the form every terminal with a mouse takes today.
constexpr char kMouseOnFallback[] = "\033[?1000h\033[?1006h";
// Switches the two modes off in the reverse of the order in which they were switched on.
constexpr char kMouseOffFallback[] = "\033[?1006l\033[?1000l";

// Capability text without its padding ("$<5>"): no terminal the host drives needs delays.
std::string WithoutPadding(const char* text) {
  if (text == nullptr) return "";
  if (std::strchr(text, '$') == nullptr) return text;
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    const char* end = (p[0] == '$' && p[1] == '<') ? std::strchr(p, '>') : nullptr;
    if (end != nullptr) {
      p = end;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A flag, a digit of a width or precision, or their point, as printf takes them; ':'
// tells libtinfo that a '-' after it is a flag, not a subtraction.
bool IsPrintfFlag(char c) {
  return IsDigit(c) || c == ':' || c == '-' || c == '+' || c == '#' || c == ' ' || c == '.';
}

// The position of each operation of `format` after its '%' and any printf flags, width
// and precision (%:-5.2s), which libtinfo takes in any order before any operation; false
// from `visit` ends the walk. Every '%' counts, also the second of "%%": a walk that errs
// on the side of seeing too many operations.
template <typename Visit>
bool EveryOperation(std::string_view format, Visit visit) {
  for (size_t at = format.find('%'); at != std::string_view::npos; at = format.find('%', at + 1)) {
    size_t op = at + 1;
    while (op < format.size() && IsPrintfFlag(format[op])) ++op;
    if (op < format.size() && !visit(at, op)) return false;
  }
  return true;
}

// True where `format` sets or reads one of terminfo's static variables.
bool UsesStaticVariables(std::string_view format) {
  return !EveryOperation(format, [format](size_t, size_t op) {
    return !((format[op] == 'P' || format[op] == 'g') && op + 1 < format.size() &&
             format[op + 1] >= 'A' && format[op + 1] <= 'Z');
  });
}

std::string String(const char* capname) {
  const char* value = tigetstr(capname);
  // tigetstr answers null for a capability the entry lacks and -1 for a name that is not a string
  // capability. Both become the empty string, which thus means "not available" throughout.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  return WithoutPadding(value);
}

struct NamedKey {
  const char* capname;
  TerminalKey key;
};

constexpr NamedKey kNamedKeys[] = {
    {"kcuu1", TerminalKey::kUp},           {"kcud1", TerminalKey::kDown},
    {"kcub1", TerminalKey::kLeft},         {"kcuf1", TerminalKey::kRight},
    {"khome", TerminalKey::kHome},         {"kend", TerminalKey::kEnd},
    {"kpp", TerminalKey::kPageUp},         {"knp", TerminalKey::kPageDown},
    {"kich1", TerminalKey::kInsert},       {"kdch1", TerminalKey::kDelete},
    {"kbs", TerminalKey::kBackspace},      {"kent", TerminalKey::kEnter},
    {"kcbt", TerminalKey::kBackTab},       {"ka1", TerminalKey::kHome},
    {"ka3", TerminalKey::kPageUp},         {"kc1", TerminalKey::kEnd},
    {"kc3", TerminalKey::kPageDown},       {"kri", TerminalKey::kUp},
    {"kind", TerminalKey::kDown},          {"kLFT", TerminalKey::kLeft},
    {"kRIT", TerminalKey::kRight},         {"kHOM", TerminalKey::kHome},
    {"kEND", TerminalKey::kEnd},           {"kIC", TerminalKey::kInsert},
    {"kDC", TerminalKey::kDelete},         {"kPRV", TerminalKey::kPageUp},
    {"kNXT", TerminalKey::kPageDown},      {"kLFT5", TerminalKey::kCtrlLeft},
    {"kRIT5", TerminalKey::kCtrlRight},    {"kUP5", TerminalKey::kCtrlUp},
    {"kDN5", TerminalKey::kCtrlDown},      {"kHOM5", TerminalKey::kCtrlHome},
    {"kEND5", TerminalKey::kCtrlEnd},      {"kPRV5", TerminalKey::kCtrlPageUp},
    {"kNXT5", TerminalKey::kCtrlPageDown},
};

void ReadKeys(TerminalCaps& caps) {
  for (const NamedKey& named : kNamedKeys) {
    std::string bytes = String(named.capname);
    // A key that sends a single control character (kbs as DEL or BS) is the character.
    if (bytes.size() > 1) caps.keys.push_back({std::move(bytes), named.key});
  }
  for (int n = 1; n <= 36; ++n) {
    const std::string capname = "kf" + std::to_string(n);
    std::string bytes = String(capname.c_str());
    if (bytes.size() > 1) caps.keys.push_back({std::move(bytes), FunctionKey(n)});
  }
  // Longest first, in terminfo's order among strings of a length: a few lengths, so a pass
  // for each.
  std::vector<size_t> sizes;
  sizes.reserve(caps.keys.size());
  for (const KeyString& k : caps.keys) sizes.push_back(k.bytes.size());
  const size_t longest = sizes.empty() ? 0 : std::ranges::max(sizes);
  std::vector<KeyString> sorted;
  sorted.reserve(caps.keys.size());
  for (size_t size = longest; size > 0; --size) {
    for (size_t i = 0; i < sizes.size(); ++i) {
      if (sizes[i] == size) sorted.push_back(std::move(caps.keys[i]));
    }
  }
  caps.keys = std::move(sorted);
}

void ReadStrings(TerminalCaps& caps) {
  struct Entry {
    std::string TerminalCaps::*field;
    const char* capname;
  };
  constexpr Entry kStrings[] = {
      {&TerminalCaps::clear, "clear"}, {&TerminalCaps::cr, "cr"},
      {&TerminalCaps::home, "home"},   {&TerminalCaps::cud1, "cud1"},
      {&TerminalCaps::cuu1, "cuu1"},   {&TerminalCaps::cub1, "cub1"},
      {&TerminalCaps::cuf1, "cuf1"},   {&TerminalCaps::el, "el"},
      {&TerminalCaps::ed, "ed"},       {&TerminalCaps::ind, "ind"},
      {&TerminalCaps::ri, "ri"},       {&TerminalCaps::sgr0, "sgr0"},
      {&TerminalCaps::bold, "bold"},   {&TerminalCaps::underline, "smul"},
      {&TerminalCaps::blink, "blink"}, {&TerminalCaps::reverse, "rev"},
      {&TerminalCaps::civis, "civis"}, {&TerminalCaps::cnorm, "cnorm"},
      {&TerminalCaps::cvvis, "cvvis"}, {&TerminalCaps::se, "Se"},
      {&TerminalCaps::bel, "bel"},     {&TerminalCaps::smkx, "smkx"},
      {&TerminalCaps::rmkx, "rmkx"},   {&TerminalCaps::enacs, "enacs"},
      {&TerminalCaps::smacs, "smacs"}, {&TerminalCaps::rmacs, "rmacs"},
      {&TerminalCaps::acsc, "acsc"},   {&TerminalCaps::cup, "cup"},
      {&TerminalCaps::cuf, "cuf"},     {&TerminalCaps::cub, "cub"},
      {&TerminalCaps::cud, "cud"},     {&TerminalCaps::cuu, "cuu"},
      {&TerminalCaps::hpa, "hpa"},     {&TerminalCaps::vpa, "vpa"},
      {&TerminalCaps::ech, "ech"},     {&TerminalCaps::csr, "csr"},
      {&TerminalCaps::indn, "indn"},   {&TerminalCaps::rin, "rin"},
      {&TerminalCaps::il, "il"},       {&TerminalCaps::dl, "dl"},
      {&TerminalCaps::setaf, "setaf"}, {&TerminalCaps::setab, "setab"},
      {&TerminalCaps::ss, "Ss"},       {&TerminalCaps::xm, "XM"},
  };
  for (const Entry& entry : kStrings) caps.*entry.field = String(entry.capname);
}

// The constant pushed right before `at` ("%{n}", read as libtinfo reads it, in a C int
// that wraps, or "%'c'", a signed char), if that is what comes before it.
std::optional<int32_t> ConstantBefore(std::string_view format, size_t at) {
  if (at >= 4 && format[at - 4] == '%' && format[at - 3] == '\'' && format[at - 1] == '\'') {
    return static_cast<signed char>(format[at - 2]);
  }
  if (at < 4 || format[at - 1] != '}') return std::nullopt;
  const size_t open = format.rfind("%{", at - 1);
  if (open == std::string_view::npos || open + 2 == at - 1) return std::nullopt;
  uint32_t value = 0;
  for (size_t k = open + 2; k < at - 1; ++k) {
    if (!IsDigit(format[k])) return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(format[k] - '0');
  }
  return static_cast<int32_t>(value);
}

void DropUnusableFormats(TerminalCaps& caps) {
  for (std::string* format : {&caps.cup, &caps.cuf, &caps.cub, &caps.cud, &caps.cuu, &caps.hpa,
                              &caps.vpa, &caps.ech, &caps.csr, &caps.indn, &caps.rin, &caps.il,
                              &caps.dl, &caps.setaf, &caps.setab, &caps.ss, &caps.xm}) {
    if (!UsableFormat(*format)) format->clear();
  }
}

}  // namespace

bool LoadTerminalCaps(std::string_view name, TerminalCaps& caps, std::string& error) {
  caps = TerminalCaps{};
  caps.name = std::string(name);
  TERMINAL* const previous = cur_term;
  int status = 0;
  // The entry is read for its strings only: no terminal is set up (a descriptor that is
  // not one keeps libtinfo from asking a terminal for anything).
  if (caps.name.empty() || setupterm(caps.name.c_str(), -1, &status) != 0) {
    error = "the terminal type '" + caps.name + "' is not known to terminfo";
    return false;
  }
  TERMINAL* const loaded = cur_term;
  ReadStrings(caps);
  DropUnusableFormats(caps);
  ReadKeys(caps);
  caps.wraps_at_margin = tigetflag("am") > 0;
  caps.defers_wrap = tigetflag("xenl") > 0;
  caps.erases_in_colour = tigetflag("bce") > 0;
  caps.colours = std::max(tigetnum("colors"), 0);
  caps.direct_colour = tigetflag("RGB") > 0 || caps.colours >= 0x1000000;
  const std::string kmous = String("kmous");
  if (!caps.xm.empty()) {
    caps.mouse_on = Param(caps.xm, 1);
    caps.mouse_off = Param(caps.xm, 0);
  } else if (!kmous.empty()) {
    caps.mouse_on = kMouseOnFallback;
    caps.mouse_off = kMouseOffFallback;
  }
  del_curterm(loaded);
  set_curterm(previous);
  if (caps.cup.empty()) {
    error = "the terminal type '" + caps.name + "' cannot place the cursor";
    return false;
  }
  return true;
}

bool UsableFormat(std::string_view format) {
  return EveryOperation(format, [format](size_t at, size_t op) {
    const char c = format[op];
    if (c == 's' || c == 'l') return false;
    if (c == '\'' && (op + 1 == format.size() || format[op + 1] == '\0')) return false;
    return (c != '/' && c != 'm') || ConstantBefore(format, at).value_or(0) >= 1;
  });
}

std::string Param(const std::string& capability, long p1, long p2) {
  if (capability.empty()) return "";
  // All nine of terminfo's parameters, so that a format asking for %p3 to %p9 gets 0
  // rather than whatever libtinfo would read past the two.
  const char* text = tiparm(capability.c_str(), p1, p2, 0L, 0L, 0L, 0L, 0L, 0L, 0L);
  return text != nullptr ? WithoutPadding(text) : "";
}

FilledCapability::FilledCapability(std::string format)
    : format_(std::move(format)), keeps_(!UsesStaticVariables(format_)) {
  common_ = ParseCommonForm();
  if (!common_) text_.clear(), pieces_.clear();
}

// The forms nearly every terminal's moves, counts and regions take: text, "%%", one "%i"
// before any parameter, and "%p1%d" or "%p2%d". libtinfo writes these as printf's %d of the
// parameter (one more after %i) in a C int. Text with a '$' is left to libtinfo and the
// padding's removal, and a format with a NUL to libtinfo, which ends it there.
bool FilledCapability::ParseCommonForm() {
  const std::string_view f = format_;
  if (f.size() > UINT16_MAX) return false;
  size_t text_start = 0;
  bool any_parameter = false;
  auto end_text = [&] {
    if (text_.size() > text_start) {
      pieces_.push_back(
          {static_cast<uint16_t>(text_start), static_cast<uint16_t>(text_.size() - text_start), 0});
    }
    text_start = text_.size();
  };
  for (size_t i = 0; i < f.size(); ++i) {
    // libtinfo reads the format as a C string, to its first NUL.
    if (f[i] == '$' || f[i] == '\0') return false;
    if (f[i] != '%') {
      text_.push_back(f[i]);
      continue;
    }
    const std::string_view op = f.substr(i + 1);
    if (op.starts_with('%')) {
      text_.push_back('%');
      i += 1;
    } else if (op.starts_with('i') && !increment_ && !any_parameter) {
      increment_ = true;
      i += 1;
    } else if (op.starts_with("p1%d") || op.starts_with("p2%d")) {
      end_text();
      pieces_.push_back({0, 0, static_cast<uint8_t>(op[1] - '0')});
      any_parameter = true;
      i += 4;
    } else {
      return false;
    }
  }
  end_text();
  return true;
}

std::pair<int32_t, int32_t> FilledCapability::Parameters(int p1, int p2) const {
  const int64_t add = increment_ ? 1 : 0;
  // libtinfo's int arithmetic wraps; so does this, by way of the wider type.
  return {static_cast<int32_t>(static_cast<uint32_t>(int64_t{p1} + add)),
          static_cast<int32_t>(static_cast<uint32_t>(int64_t{p2} + add))};
}

namespace {

// `value` as printf's %d writes it, in `digits`; its size.
size_t Decimal(int32_t value, char (&digits)[12]) {
  return static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
}

}  // namespace

size_t FilledCapability::Size(int p1, int p2) {
  if (!common_) return (*this)(p1, p2).size();
  const auto [a, b] = Parameters(p1, p2);
  size_t size = 0;
  for (const Piece& piece : pieces_) {
    char digits[12];
    size += piece.parameter == 0 ? piece.length : Decimal(piece.parameter == 1 ? a : b, digits);
  }
  return size;
}

void FilledCapability::AppendTo(std::string& out, int p1, int p2) {
  if (!common_) {
    out += (*this)(p1, p2);
    return;
  }
  const auto [a, b] = Parameters(p1, p2);
  for (const Piece& piece : pieces_) {
    if (piece.parameter == 0) {
      out.append(text_, piece.offset, piece.length);
    } else {
      char digits[12];
      out.append(digits, Decimal(piece.parameter == 1 ? a : b, digits));
    }
  }
}

const std::string& FilledCapability::operator()(int p1, int p2) {
  if (format_.empty()) return format_;
  if (common_) {
    fresh_.clear();
    AppendTo(fresh_, p1, p2);
    return fresh_;
  }
  if (!keeps_) return fresh_ = Param(format_, p1, p2);
  const uint64_t key = (uint64_t{static_cast<uint32_t>(p1)} << 32) | static_cast<uint32_t>(p2);
  if (const auto found = filled_.find(key); found != filled_.end()) return found->second;
  if (filled_.size() >= kMaxKept) filled_.clear();
  return filled_.emplace(key, Param(format_, p1, p2)).first->second;
}

}  // namespace hosts
