#include "hosts/terminal/terminal_keys.h"

#include <array>

#include "pc/cp437.h"

namespace hosts {

namespace {

constexpr uint16_t Key(uint8_t scan, uint8_t character) {
  return static_cast<uint16_t>((scan << 8) | character);
}

// Scan codes of the US keyboard for the printable characters 20h to 7Eh; a shifted
// character shares its key's code ('!' and '1' are both 02h).
constexpr std::array<uint8_t, 95> kPrintableScanCodes = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

// Control characters 00h to 1Fh as Ctrl with a key. A terminal cannot tell Ctrl-M from
// Enter or Ctrl-I from Tab, so those are the keys; BS is taken as Backspace, which sends it
// on some terminals.
constexpr std::array<uint16_t, 32> kControlKeys = {
    Key(0x03, 0x00), Key(0x1E, 0x01), Key(0x30, 0x02), Key(0x2E, 0x03),  // ^@ ^A ^B ^C
    Key(0x20, 0x04), Key(0x12, 0x05), Key(0x21, 0x06), Key(0x22, 0x07),  // ^D ^E ^F ^G
    Key(0x0E, 0x08), Key(0x0F, 0x09), Key(0x24, 0x0A), Key(0x25, 0x0B),  // BS Tab ^J ^K
    Key(0x26, 0x0C), Key(0x1C, 0x0D), Key(0x31, 0x0E), Key(0x18, 0x0F),  // ^L Enter ^N ^O
    Key(0x19, 0x10), Key(0x10, 0x11), Key(0x13, 0x12), Key(0x1F, 0x13),  // ^P ^Q ^R ^S
    Key(0x14, 0x14), Key(0x16, 0x15), Key(0x2F, 0x16), Key(0x11, 0x17),  // ^T ^U ^V ^W
    Key(0x2D, 0x18), Key(0x15, 0x19), Key(0x2C, 0x1A), Key(0x01, 0x1B),  // ^X ^Y ^Z Esc
    Key(0x2B, 0x1C), Key(0x1B, 0x1D), Key(0x07, 0x1E), Key(0x0C, 0x1F),  // ^\ ^] ^^ ^_
};

constexpr uint16_t kBackspace = Key(0x0E, 0x08);

struct EditingKey {
  TerminalKey key;
  uint16_t bios_code;
};

// The keypad and editing keys as INT 16h function 00h reports them (the grey keys give
// the same codes as the keypad's). Shifted editing keys give the unshifted codes, as they
// do on a PC.
constexpr EditingKey kEditingKeys[] = {
    {TerminalKey::kUp, 0x4800},
    {TerminalKey::kDown, 0x5000},
    {TerminalKey::kLeft, 0x4B00},
    {TerminalKey::kRight, 0x4D00},
    {TerminalKey::kHome, 0x4700},
    {TerminalKey::kEnd, 0x4F00},
    {TerminalKey::kPageUp, 0x4900},
    {TerminalKey::kPageDown, 0x5100},
    {TerminalKey::kInsert, 0x5200},
    {TerminalKey::kDelete, 0x5300},
    {TerminalKey::kBackspace, kBackspace},
    {TerminalKey::kEnter, 0x1C0D},
    {TerminalKey::kBackTab, 0x0F00},
    {TerminalKey::kCtrlLeft, 0x7300},
    {TerminalKey::kCtrlRight, 0x7400},
    {TerminalKey::kCtrlUp, 0x8D00},
    {TerminalKey::kCtrlDown, 0x9100},
    {TerminalKey::kCtrlHome, 0x7700},
    {TerminalKey::kCtrlEnd, 0x7500},
    {TerminalKey::kCtrlPageUp, 0x8400},
    {TerminalKey::kCtrlPageDown, 0x7600},
};

// F1 to F12, then with Shift and with Ctrl, by terminfo's numbering for xterm-like
// terminals (F13 is Shift-F1, F25 Ctrl-F1).
constexpr std::array<uint16_t, 36> kFunctionKeys = {
    0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00, 0x4000,
    0x4100, 0x4200, 0x4300, 0x4400, 0x8500, 0x8600,  // F1 to F12
    0x5400, 0x5500, 0x5600, 0x5700, 0x5800, 0x5900,
    0x5A00, 0x5B00, 0x5C00, 0x5D00, 0x8700, 0x8800,  // Shift
    0x5E00, 0x5F00, 0x6000, 0x6100, 0x6200, 0x6300,
    0x6400, 0x6500, 0x6600, 0x6700, 0x8900, 0x8A00,  // Ctrl
};

}  // namespace

std::optional<uint16_t> BiosKeyForCharacter(char32_t c) {
  if (c < 0x20) return kControlKeys[c];
  if (c < 0x7F) return Key(kPrintableScanCodes[c - 0x20], static_cast<uint8_t>(c));
  if (c == 0x7F) return kBackspace;
  if (const std::optional<uint8_t> byte = pc::UnicodeToCp437(c); byte && *byte >= 0x80) {
    return Key(0x00, *byte);
  }
  return std::nullopt;
}

std::optional<uint16_t> BiosKeyForTerminalKey(TerminalKey key) {
  for (const EditingKey& entry : kEditingKeys) {
    if (entry.key == key) return entry.bios_code;
  }
  const int number = static_cast<int>(key) - static_cast<int>(TerminalKey::kF1) + 1;
  if (number >= 1 && number <= static_cast<int>(kFunctionKeys.size())) {
    return kFunctionKeys[static_cast<size_t>(number - 1)];
  }
  return std::nullopt;
}

}  // namespace hosts
