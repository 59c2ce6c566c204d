#include "hosts/web/browser_keys.h"

#include <array>

#include "hosts/terminal/terminal_keys.h"

namespace hosts {

namespace {

struct NamedBrowserKey {
  std::string_view name;
  TerminalKey plain, ctrl;
};

// The DOM's names of the keys that send no character, as the terminal's keys.
constexpr std::array<NamedBrowserKey, 12> kNamedKeys = {{
    {"ArrowUp", TerminalKey::kUp, TerminalKey::kCtrlUp},
    {"ArrowDown", TerminalKey::kDown, TerminalKey::kCtrlDown},
    {"ArrowLeft", TerminalKey::kLeft, TerminalKey::kCtrlLeft},
    {"ArrowRight", TerminalKey::kRight, TerminalKey::kCtrlRight},
    {"Home", TerminalKey::kHome, TerminalKey::kCtrlHome},
    {"End", TerminalKey::kEnd, TerminalKey::kCtrlEnd},
    {"PageUp", TerminalKey::kPageUp, TerminalKey::kCtrlPageUp},
    {"PageDown", TerminalKey::kPageDown, TerminalKey::kCtrlPageDown},
    {"Insert", TerminalKey::kInsert, TerminalKey::kInsert},
    {"Delete", TerminalKey::kDelete, TerminalKey::kDelete},
    {"Backspace", TerminalKey::kBackspace, TerminalKey::kBackspace},
    {"Enter", TerminalKey::kEnter, TerminalKey::kEnter},
}};

// The keys that type a control character in a terminal, and that character.
struct ControlKey {
  std::string_view name;
  char32_t character;
};
constexpr std::array<ControlKey, 2> kControlKeys = {{{"Escape", 0x1B}, {"Tab", 0x09}}};

// The one character of a UTF-8 `text`, or nothing when it holds more or less.
std::optional<char32_t> OneCharacter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length = 1;
  char32_t c = lead;
  if (lead >= 0xF0) {
    length = 4;
    c = lead & 0x07;
  } else if (lead >= 0xE0) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xC0) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0x80) {
    return std::nullopt;
  }
  if (text.size() != length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  return c;
}

// F1 to F12 ("F" and a number), as the terminal numbers them with Shift and Ctrl.
std::optional<uint16_t> FunctionKey(std::string_view key, BrowserModifiers modifiers) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return std::nullopt;
  int n = 0;
  for (const char c : key.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 12) return std::nullopt;
  if (modifiers.ctrl)
    n += 24;
  else if (modifiers.shift)
    n += 12;
  return BiosKeyForTerminalKey(hosts::FunctionKey(n));
}

}  // namespace

std::optional<uint16_t> BiosKeyForBrowserKey(std::string_view key, BrowserModifiers modifiers) {
  if (modifiers.meta) return std::nullopt;
  const std::optional<char32_t> character = OneCharacter(key);
  // AltGr comes as Ctrl and Alt together and types the character it shows.
  const bool alt_graph = modifiers.ctrl && modifiers.alt && character && *character > 0x20;
  if (alt_graph) return BiosKeyForCharacter(*character);
  if (modifiers.alt) return std::nullopt;
  if (character) {
    if (!modifiers.ctrl) return BiosKeyForCharacter(*character);
    // Ctrl with a letter or one of @[\]^_ types that control character, as in a terminal.
    const char32_t c = *character >= 'a' && *character <= 'z' ? *character - 0x20 : *character;
    if (c == ' ') return BiosKeyForCharacter(0);
    if (c >= '@' && c <= '_') return BiosKeyForCharacter(c - '@');
    return std::nullopt;
  }
  if (key == "Tab" && modifiers.shift) return BiosKeyForTerminalKey(TerminalKey::kBackTab);
  for (const ControlKey& k : kControlKeys) {
    if (k.name == key) return modifiers.ctrl ? std::nullopt : BiosKeyForCharacter(k.character);
  }
  for (const NamedBrowserKey& k : kNamedKeys) {
    if (k.name == key) return BiosKeyForTerminalKey(modifiers.ctrl ? k.ctrl : k.plain);
  }
  return FunctionKey(key, modifiers);
}

}  // namespace hosts
