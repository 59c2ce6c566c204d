#include "hosts/terminal/terminal_keys.h"

#include <curses.h>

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

struct FunctionKey {
  int curses_code;
  uint16_t bios_code;
};

// The keypad and editing keys as INT 16h function 00h reports them (the grey keys give
// the same codes as the keypad's). Shifted editing keys give the unshifted codes, as they
// do on a PC.
constexpr FunctionKey kEditingKeys[] = {
    {KEY_UP, 0x4800},
    {KEY_DOWN, 0x5000},
    {KEY_LEFT, 0x4B00},
    {KEY_RIGHT, 0x4D00},
    {KEY_HOME, 0x4700},
    {KEY_END, 0x4F00},
    {KEY_PPAGE, 0x4900},
    {KEY_NPAGE, 0x5100},
    {KEY_IC, 0x5200},
    {KEY_DC, 0x5300},
    {KEY_BACKSPACE, kBackspace},
    {KEY_ENTER, 0x1C0D},
    {KEY_BTAB, 0x0F00},
    {KEY_A1, 0x4700},
    {KEY_A3, 0x4900},
    {KEY_C1, 0x4F00},
    {KEY_C3, 0x5100},
    {KEY_SR, 0x4800},
    {KEY_SF, 0x5000},
    {KEY_SLEFT, 0x4B00},
    {KEY_SRIGHT, 0x4D00},
    {KEY_SHOME, 0x4700},
    {KEY_SEND, 0x4F00},
    {KEY_SIC, 0x5200},
    {KEY_SDC, 0x5300},
    {KEY_SPREVIOUS, 0x4900},
    {KEY_SNEXT, 0x5100},
};

// F1 to F12, then with Shift and with Ctrl, by the curses numbering of xterm-like
// terminals (F13 is Shift-F1, F25 Ctrl-F1).
constexpr std::array<uint16_t, 36> kFunctionKeys = {
    0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00, 0x4000,
    0x4100, 0x4200, 0x4300, 0x4400, 0x8500, 0x8600,  // F1 to F12
    0x5400, 0x5500, 0x5600, 0x5700, 0x5800, 0x5900,
    0x5A00, 0x5B00, 0x5C00, 0x5D00, 0x8700, 0x8800,  // Shift
    0x5E00, 0x5F00, 0x6000, 0x6100, 0x6200, 0x6300,
    0x6400, 0x6500, 0x6600, 0x6700, 0x8900, 0x8A00,  // Ctrl
};

struct NamedKey {
  const char* capability;
  uint16_t bios_code;
};

// Ctrl with the editing keys, which terminfo names only as extended capabilities.
constexpr NamedKey kCtrlEditingKeys[] = {
    {"kLFT5", 0x7300}, {"kRIT5", 0x7400}, {"kUP5", 0x8D00},  {"kDN5", 0x9100},
    {"kHOM5", 0x7700}, {"kEND5", 0x7500}, {"kPRV5", 0x8400}, {"kNXT5", 0x7600},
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

std::optional<uint16_t> BiosKeyForFunctionKey(int key) {
  for (const FunctionKey& entry : kEditingKeys) {
    if (entry.curses_code == key) return entry.bios_code;
  }
  const int number = key - KEY_F0;
  if (number >= 1 && number <= static_cast<int>(kFunctionKeys.size())) {
    return kFunctionKeys[static_cast<size_t>(number - 1)];
  }
  return std::nullopt;
}

std::vector<ExtendedKey> ExtendedKeysOfTerminal() {
  std::vector<ExtendedKey> keys;
  for (const NamedKey& named : kCtrlEditingKeys) {
    const char* sequence = tigetstr(named.capability);
    if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) continue;
    const int code = key_defined(sequence);
    if (code > 0) keys.push_back({code, named.bios_code});
  }
  return keys;
}

}  // namespace hosts
