/*
 * Feeds one byte stream to two libvterm instances side by side: vt_ draws the screen and answers
 * queries, while parser_ serves to count control bytes. Libvterm reports back through static
 * callbacks that get the object as self and store what they learn in its fields, so the accessors
 * show the state the last Feed left. Query answers, key presses and mouse reports all leave
 * through OnOutput into replies_, which is why the typing and mouse methods set earlier replies
 * aside and restore them afterwards.
 */
#include "hosts/testing/terminal_vterm.h"

#include <utility>

#include "pc/cp437.h"

namespace hosts::testing {

namespace {

// A default colour still gets its index or rgb filled in, so is_default has to be tested before
// either is used.
TerminalColour ColourOf(const VTermColor& colour, bool foreground) {
  TerminalColour out;
  out.is_default =
      foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour);
  out.indexed = VTERM_COLOR_IS_INDEXED(&colour);
  if (out.indexed) {
    out.index = colour.indexed.idx;
  } else {
    out.rgb = (static_cast<uint32_t>(colour.rgb.red) << 16) |
              (static_cast<uint32_t>(colour.rgb.green) << 8) | colour.rgb.blue;
  }
  return out;
}

// Leader "?" with the arguments 1 and a missing one and the command h gives "CSI ?1;h": a missing
// argument leaves its place empty, unlike an explicit 0.
std::string Describe(const char* leader, const long args[], int count, const char* intermediate,
                     char command) {
  std::string text = "CSI ";
  if (leader != nullptr) text += leader;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ';';
    if (!CSI_ARG_IS_MISSING(args[i])) text += std::to_string(CSI_ARG(args[i]));
  }
  if (intermediate != nullptr) text += intermediate;
  text += command;
  return text;
}

// The bytes at the end of `text` that begin a UTF-8 character not yet complete.
size_t IncompleteUtf8Tail(std::string_view text) {
  for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto c = static_cast<unsigned char>(text[text.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    // The lead byte tells the whole length. For text ending in E2 82, the second step back finds
    // E2 with length 3, more than the 2 bytes present, so 2 are held; once AC follows, 3 is not
    // more than 3 and nothing is.
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

VirtualTerminal::VirtualTerminal(int rows, int columns, bool utf8)
    : rows_(rows),
      columns_(columns),
      vt_(vterm_new(rows, columns)),
      parser_(vterm_new(rows, columns)),
      utf8_(utf8) {
  vterm_set_utf8(vt_, utf8 ? 1 : 0);
  vterm_set_utf8(parser_, utf8 ? 1 : 0);
  vterm_output_set_callback(vt_, OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  // Without this libvterm refuses the switch to the alternate buffer, and alternate_screen_ would
  // stay false.
  vterm_screen_enable_altscreen(screen_, 1);
  // Libvterm keeps a pointer to this table and does not copy it, so it must outlive the
  // constructor; the same goes for the two tables below.
  static const VTermScreenCallbacks kScreenCallbacks = {nullptr, nullptr, nullptr, OnTermProp,
                                                        OnBell,  nullptr, nullptr, nullptr};
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  static const VTermParserCallbacks kFallbacks = {
      nullptr, nullptr, OnUnrecognisedEscape, OnUnrecognisedCsi, nullptr, nullptr, nullptr};
  vterm_screen_set_unrecognised_fallbacks(screen_, &kFallbacks, this);
  // The reset comes after the callbacks are in place, so that the initial modes it sets reach
  // OnTermProp.
  vterm_screen_reset(screen_, 1);
  // The parser callbacks of vt_ already drive its screen and setting others there would replace
  // them, so the counting hangs on parser_.
  static const VTermParserCallbacks kParser = {nullptr, OnControl, nullptr, nullptr,
                                               nullptr, nullptr,   nullptr};
  vterm_parser_set_callbacks(parser_, &kParser, this);
}

VirtualTerminal::~VirtualTerminal() {
  // This frees screen_ as well, which belongs to vt_.
  vterm_free(vt_);
  vterm_free(parser_);
}

// libvterm 0.1.4 shows U+FFFD for a character whose UTF-8 bytes are split between two
// writes when text came before the split in the first, so a character cut off at the end
// is held back until the rest of it arrives.
void VirtualTerminal::Feed(std::string_view bytes) {
  std::string text = held_back_ + std::string(bytes);
  const size_t tail = utf8_ ? IncompleteUtf8Tail(text) : 0;
  // The tail is copied before the resize cuts it off. It shows in no cell, count or reply until a
  // later Feed completes it.
  held_back_ = text.substr(text.size() - tail);
  text.resize(text.size() - tail);
  vterm_input_write(vt_, text.data(), text.size());
  vterm_input_write(parser_, text.data(), text.size());
}

void VirtualTerminal::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
  vterm_set_size(parser_, rows, columns);
}

std::string VirtualTerminal::TakeReplies() { return std::exchange(replies_, {}); }

std::string VirtualTerminal::TypeKey(VTermKey key, VTermModifier modifiers) {
  // Libvterm sends key bytes through the same callback as query answers. Emptying replies_ first
  // makes the return value this key's bytes alone, and the exchange below puts the unread answers
  // back.
  std::string earlier = TakeReplies();
  vterm_keyboard_key(vt_, key, modifiers);
  return std::exchange(replies_, std::move(earlier));
}

std::string VirtualTerminal::TypeCharacter(char32_t c, bool ctrl) {
  std::string earlier = TakeReplies();
  vterm_keyboard_unichar(vt_, c, ctrl ? VTERM_MOD_CTRL : VTERM_MOD_NONE);
  return std::exchange(replies_, std::move(earlier));
}

std::string VirtualTerminal::MoveMouse(int row, int column) {
  std::string earlier = TakeReplies();
  vterm_mouse_move(vt_, row, column, VTERM_MOD_NONE);
  return std::exchange(replies_, std::move(earlier));
}

std::string VirtualTerminal::PressMouse(bool down, int row, int column) {
  std::string earlier = TakeReplies();
  vterm_mouse_move(vt_, row, column, VTERM_MOD_NONE);
  // The button report takes its position from the preceding move. In a mode that tracks motion the
  // move makes a report of its own, which is dropped here so that just the button's is returned.
  replies_.clear();
  vterm_mouse_button(vt_, 1, down, VTERM_MOD_NONE);
  return std::exchange(replies_, std::move(earlier));
}

TerminalCell VirtualTerminal::Cell(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
  TerminalCell out;
  // An empty cell holds 0 and reads as a blank; of a character with combining marks, the base
  // character alone is kept.
  out.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  out.foreground = ColourOf(cell.fg, true);
  out.background = ColourOf(cell.bg, false);
  out.bold = cell.attrs.bold != 0;
  out.underline = cell.attrs.underline != 0;
  out.blink = cell.attrs.blink != 0;
  out.reverse = cell.attrs.reverse != 0;
  return out;
}

std::string VirtualTerminal::RowText(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) pc::AppendUtf8(text, Cell(row, column).glyph);
  return text;
}

int VirtualTerminal::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

int VirtualTerminal::cursor_column() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

int VirtualTerminal::OnTermProp(VTermProp prop, VTermValue* value, void* self) {
  auto* terminal = static_cast<VirtualTerminal*>(self);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      terminal->cursor_visible_ = value->boolean != 0;
      break;
    case VTERM_PROP_CURSORSHAPE:
      terminal->cursor_shape_ = value->number;
      break;
    case VTERM_PROP_MOUSE:
      terminal->mouse_mode_ = value->number;
      break;
    case VTERM_PROP_ALTSCREEN:
      terminal->alternate_screen_ = value->boolean != 0;
      break;
    default:
      break;
  }
  return 1;
}

int VirtualTerminal::OnBell(void* self) {
  ++static_cast<VirtualTerminal*>(self)->bells_;
  return 1;
}

int VirtualTerminal::OnControl(unsigned char control, void* self) {
  ++static_cast<VirtualTerminal*>(self)->controls_[control];
  return 1;
}

int VirtualTerminal::OnUnrecognisedCsi(const char* leader, const long args[], int count,
                                       const char* intermediate, char command, void* self) {
  static_cast<VirtualTerminal*>(self)->unrecognised_.push_back(
      Describe(leader, args, count, intermediate, command));
  return 1;
}

int VirtualTerminal::OnUnrecognisedEscape(const char* bytes, size_t length, void* self) {
  static_cast<VirtualTerminal*>(self)->unrecognised_.push_back("ESC " + std::string(bytes, length));
  return 1;
}

void VirtualTerminal::OnOutput(const char* bytes, size_t length, void* self) {
  static_cast<VirtualTerminal*>(self)->replies_.append(bytes, length);
}

}  // namespace hosts::testing
