// What a terminal can do, read once from its terminfo entry (through libtinfo) into one
// table: the strings the host sends, with their parameters filled in by libtinfo, the flags
// that decide how it may erase and wrap, its colours and the strings its keys send. Where
// an entry lacks a capability the host needs (SGR mouse reports, cursor shapes), a named
// fallback stands in. Nothing here touches a terminal: an entry is loaded by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hosts {

// The keys the host takes from a terminal, by what they are rather than by the bytes they
// send; TerminalCaps::keys maps the bytes of this terminal to them.
enum class TerminalKey : uint8_t {
  kNone,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kBackspace,
  kEnter,
  kBackTab,
  kCtrlLeft,
  kCtrlRight,
  kCtrlUp,
  kCtrlDown,
  kCtrlHome,
  kCtrlEnd,
  kCtrlPageUp,
  kCtrlPageDown,
  kF1,  // kF1 + n - 1 for Fn, n from 1 to 36: F13 to F24 are Shift-F1 to F12, F25 to F36 Ctrl
  kLastFunction = kF1 + 35,
};

constexpr TerminalKey FunctionKey(int n) {
  return static_cast<TerminalKey>(static_cast<int>(TerminalKey::kF1) + n - 1);
}

struct KeyString {
  std::string bytes;
  TerminalKey key;
};

struct TerminalCaps {
  std::string name;  // the terminfo entry's name as asked for

  // Strings without parameters ("" where the entry has none), padding removed.
  std::string clear, cr, home, cud1, cuu1, cub1, cuf1, el, ed, ind, ri;
  std::string sgr0, bold, underline, blink, reverse;
  std::string civis, cnorm, cvvis, se, bel;
  std::string smkx, rmkx, enacs, smacs, rmacs, acsc;
  // Strings with parameters, as terminfo writes them (filled in by Param).
  std::string cup, cuf, cub, cud, cuu, hpa, vpa, ech, csr, indn, rin, il, dl;
  std::string setaf, setab, ss, xm;

  bool wraps_at_margin = false;   // am: writing the last column wraps
  bool defers_wrap = false;       // xenl: ... only when the next character comes
  bool erases_in_colour = false;  // bce: erasing fills with the current background
  bool direct_colour = false;     // RGB flag or a colour count of 2^24: setaf takes 0xRRGGBB
  int colours = 0;                // colors#, 0 without colours

  // Mouse reports: the strings that switch click reports on and off (XM, or the fallback
  // of X10 clicks with SGR 1006 coordinates where the entry has only kmous), empty where
  // the terminal has no mouse. The host adds motion reports (1003) itself.
  std::string mouse_on, mouse_off;

  std::vector<KeyString> keys;  // this terminal's key strings (terminfo's), longest first

  // Set by the screen for a terminal whose character set is not UTF-8: the characters its
  // bytes 80h to FFh are when typed (0: none). Empty for a UTF-8 terminal.
  std::vector<char32_t> typed_upper;
};

// Loads terminfo entry `name` (e.g. "xterm-256color"). False and `error` set when the
// entry is unknown or cannot place the cursor. A capability with parameters that is not a
// UsableFormat counts as absent.
bool LoadTerminalCaps(std::string_view name, TerminalCaps& caps, std::string& error);

// False for a format that libtinfo cannot fill in with numbers alone: one that takes a
// string (%s, %l, with printf's flags too), whose number libtinfo would take for the
// string's address; one that divides (%/, %m) by anything but a positive constant, since
// libtinfo's C int division traps for the least int by -1; one that ends right after the
// "%'" of a character constant, where libtinfo reads on past its end. No entry of the
// terminfo database has any of these in the strings the host fills in.
bool UsableFormat(std::string_view format);

// A capability with its parameters filled in by libtinfo, padding removed ("" when
// `capability` is empty); parameters 3 to 9 are 0.
std::string Param(const std::string& capability, long p1, long p2 = 0);

// One capability with parameters and what libtinfo made of it for each pair of parameters
// asked for so far: a frame asks for the same few cursor moves and colours again and
// again, and libtinfo takes a tenth of a microsecond each time. The same bytes as Param,
// call for call: a format that uses terminfo's static variables (%PA to %PZ, %gA to %gZ),
// which outlive a call, is filled in anew each time.
class FilledCapability {
 public:
  FilledCapability() = default;
  explicit FilledCapability(std::string format);

  bool empty() const { return format_.empty(); }
  const std::string& format() const { return format_; }
  // Param(format(), p1, p2); the reference holds until the next call.
  const std::string& operator()(int p1, int p2 = 0);
  // The size of operator()(p1, p2), and appending it to `out`: for the common forms
  // (text, the first two parameters as decimals, %i) without making the string at all.
  size_t Size(int p1, int p2 = 0);
  void AppendTo(std::string& out, int p1, int p2 = 0);

 private:
  // A piece of a common form: text_[offset, offset + length), or parameter 1 or 2 as a
  // decimal.
  struct Piece {
    uint16_t offset = 0, length = 0;
    uint8_t parameter = 0;  // 0: text
  };
  bool ParseCommonForm();
  std::pair<int32_t, int32_t> Parameters(int p1, int p2) const;

  bool common_ = false;     // the format is one of the common forms: pieces_ say it all
  bool increment_ = false;  // %i: parameters 1 and 2 count from 1
  std::string text_;        // the common form's text, "%%" as "%"
  std::vector<Piece> pieces_;

  // Beyond this many the strings kept are dropped: a page's cursor places, colours and
  // counts are far fewer.
  static constexpr size_t kMaxKept = 4096;
  std::string format_;
  bool keeps_ = true;
  std::string fresh_;                                 // the last string, where nothing is kept
  std::unordered_map<uint64_t, std::string> filled_;  // by p1 in the high half, p2 the low
};

}  // namespace hosts
