// For the tests: a terminal in memory (libvterm) that takes what the host sends and shows
// the screen, the cursor and the modes it was left in, and a record of the byte stream
// (which controls it held, which sequences the terminal did not know).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <vterm.h>

namespace hosts::testing {

struct TerminalColour {
  bool is_default = true;  // no colour was set
  bool indexed = false;
  int index = -1;    // palette entry when indexed
  uint32_t rgb = 0;  // 0xRRGGBB when not indexed
};

struct TerminalCell {
  char32_t glyph = U' ';
  TerminalColour foreground, background;
  bool bold = false, underline = false, blink = false, reverse = false;
};

class VirtualTerminal {
 public:
  // `utf8` false: a terminal of a single-byte set (ISO 8859-1 to libvterm), where bytes
  // 80h to 9Fh are C1 controls.
  VirtualTerminal(int rows, int columns, bool utf8 = true);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void Feed(std::string_view bytes);
  void Resize(int rows, int columns);
  // What the terminal would send back (answers to queries), taken once.
  std::string TakeReplies();
  // The bytes this terminal sends for a key press, in the modes the program set.
  std::string TypeKey(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  std::string TypeCharacter(char32_t c, bool ctrl = false);
  // A mouse report of the pointer moved to the cell, or the left button.
  std::string MoveMouse(int row, int column);
  std::string PressMouse(bool down, int row, int column);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  TerminalCell Cell(int row, int column) const;
  // The row's glyphs as UTF-8, trailing blanks kept.
  std::string RowText(int row) const;
  int cursor_row() const;
  int cursor_column() const;
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_shape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_*
  int mouse_mode() const { return mouse_mode_; }      // VTERM_PROP_MOUSE_*
  bool alternate_screen() const { return alternate_screen_; }
  int bells() const { return bells_; }

  // Every C0 control the stream carried outside sequences, with its count.
  const std::map<unsigned char, int>& controls() const { return controls_; }
  // Sequences the terminal did not recognise, as text.
  const std::vector<std::string>& unrecognised() const { return unrecognised_; }

 private:
  static int OnTermProp(VTermProp prop, VTermValue* value, void* self);
  static int OnBell(void* self);
  static int OnControl(unsigned char control, void* self);
  static int OnUnrecognisedCsi(const char* leader, const long args[], int count,
                               const char* intermediate, char command, void* self);
  static int OnUnrecognisedEscape(const char* bytes, size_t length, void* self);
  static void OnOutput(const char* bytes, size_t length, void* self);

  int rows_, columns_;
  VTerm* vt_;
  VTermScreen* screen_;
  VTerm* parser_;  // a second terminal that only parses, to see the raw stream
  std::string replies_;
  bool utf8_;
  std::string held_back_;  // the start of a UTF-8 character cut off at the end of a Feed
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  int mouse_mode_ = 0;
  bool alternate_screen_ = false;
  int bells_ = 0;
  std::map<unsigned char, int> controls_;
  std::vector<std::string> unrecognised_;
};

}  // namespace hosts::testing
