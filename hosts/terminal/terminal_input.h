// What the user does at the terminal, as input of the emulated PC. The decoder takes the
// bytes the terminal sends and finds in them, by longest match, the key strings of the
// terminal's terminfo entry and the usual xterm forms, mouse reports (SGR 1006 and X10)
// and UTF-8 characters; a lone Esc waits the customary delay for the rest of a sequence.
// Mouse reports become relative movement (8 units a cell) or, for the user's own pointer,
// its place; the left button and the wheel.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/input_event.h"
#include "hosts/terminal/terminal_caps.h"
#include "hosts/terminal/terminal_keys.h"
#include "pc/machine.h"

namespace hosts {

// How long a lone Esc waits for the rest of a key's sequence.
inline constexpr int kEscapeDelayMs = 25;

// The key strings the decoder matches: `terminfo_keys` (an entry's, TerminalCaps::keys)
// and the usual xterm forms in either cursor-key mode, with their modified forms, longest
// first, the entry's own before the xterm forms of the same length.
std::vector<KeyString> KeyTable(std::vector<KeyString> terminfo_keys);

class KeyDecoder {
 public:
  explicit KeyDecoder(const TerminalCaps& caps, bool users_pointer = false);

  // Decodes `bytes` after what was held back; complete keys and reports go to `out`.
  void Feed(std::string_view bytes, std::deque<InputEvent>& out);
  // True while bytes are held back that may begin a longer sequence (a lone Esc).
  bool waiting() const { return !held_.empty(); }
  // The Esc delay passed: what is held back is taken as typed.
  void Flush(std::deque<InputEvent>& out);
  // Makes the key table now (it is made by the first Esc otherwise): the host does it while
  // it waits, so that the first key's answer does not wait for it.
  void MakeTable();

 private:
  enum class Step { kDone, kWait };
  Step DecodeOne(bool final, std::deque<InputEvent>& out);
  Step DecodeUtf8(bool final, std::deque<InputEvent>& out);
  Step DecodeEscape(bool final, std::deque<InputEvent>& out);
  std::optional<Step> SkipControlSequence(bool final);
  Step DecodeSgrMouse(bool final, std::deque<InputEvent>& out);
  Step DecodeX10Mouse(bool final, std::deque<InputEvent>& out);
  void Key(std::optional<uint16_t> key, std::deque<InputEvent>& out);
  void Decode(bool final, std::deque<InputEvent>& out);
  size_t SortedFrom(std::string_view bytes) const;

  std::vector<KeyString> keys_;   // longest first, once MakeTable has run
  std::vector<uint16_t> sorted_;  // indices into keys_, by their bytes, then in keys_'s order
  std::vector<size_t> lengths_;   // the strings' lengths, longest first
  bool table_made_ = false;
  bool x10_mouse_;                     // the terminal may send X10 reports (ESC [ M b x y)
  std::vector<char32_t> typed_upper_;  // a terminal that is not UTF-8: bytes 80h to FFh
  std::string held_;
  MouseTracker mouse_;
};

// The terminal's quit character, Ctrl-\: the user's way out of any run. It never reaches
// the program (in a terminal; a headless run types 2B1Ch as any key).
inline constexpr char kQuitCharacter = '\x1C';

// Input from terminal `fd` (in the raw mode the screen set, so that reads do not block).
// `suspend` is the shell's suspend character: it is taken out of the input, and noted.
class TerminalInput {
 public:
  TerminalInput(int fd, const TerminalCaps& caps, bool users_pointer = false,
                std::optional<char> suspend = std::nullopt);

  // Reads all the terminal has sent so far; waits only the Esc delay after a lone Esc.
  // Reading stops at the quit character.
  void ReadAvailable();
  // Decodes bytes the terminal sent before this input existed (keys typed ahead).
  void Take(std::string_view bytes);
  std::deque<InputEvent>& queue() { return queue_; }
  // The quit character came (what was typed before it is queued).
  bool quit() const { return quit_; }
  // The suspend character came since the last call.
  bool TakeSuspend() { return std::exchange(suspend_seen_, false); }
  // Before the first wait for a key: the key table is made (KeyDecoder::MakeTable).
  void PrepareForKeys() { decoder_.MakeTable(); }

 private:
  void Push(std::deque<InputEvent>& events);
  void Feed(std::string_view bytes, std::deque<InputEvent>& events);

  int fd_;
  KeyDecoder decoder_;
  std::optional<char> suspend_;
  std::deque<InputEvent> queue_;
  bool quit_ = false;
  bool suspend_seen_ = false;
};

}  // namespace hosts
