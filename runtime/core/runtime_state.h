// RuntimeState: the one record of shared state of a run, with the CommandTable that joins
// the command modules to the loop and the ServiceVectors through which modules reach each
// other's services. Every module reads and writes the fields directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "runtime/core/run_warnings.h"

namespace rt {

struct RuntimeState;

// A command: reads its sub-letter and arguments from the expanded line at `ArgCursor`.
using Handler = void (*)(RuntimeState&);

inline constexpr int kCommandSlots = 65;  // letters '0' (30h) to 'p' (70h)
inline constexpr uint8_t kFirstCommandLetter = '0';

// The handlers by command letter, filled by the modules' Install functions.
class CommandTable {
 public:
  // The handler of `letter`; nullptr when no module handles it, as for any letter outside
  // '0' to 'p'.
  Handler Find(uint8_t letter) const {
    const unsigned slot = static_cast<unsigned>(letter) - kFirstCommandLetter;
    return slot < slots_.size() ? slots_[slot] : nullptr;
  }
  // Makes `handler` the command of `letter`, one of '0' to 'p' (std::out_of_range for any
  // other: a module's own mistake).
  void Set(uint8_t letter, Handler handler) {
    slots_.at(static_cast<unsigned>(letter) - kFirstCommandLetter) = handler;
  }

 private:
  std::array<Handler, kCommandSlots> slots_{};
};

// A key from WaitForKey.
struct KeyResult {
  uint16_t code = 0;
  bool timed_out = false;
};

// The entries of the shared services and the fixed places, in the order the design gives.
struct ServiceVectors {
  KeyResult (*key_input)(RuntimeState&) = nullptr;        // WaitForKey
  void (*text_writer)(RuntimeState&) = nullptr;           // WriteText
  void (*line_expander)(RuntimeState&) = nullptr;         // ExpandLine: CurrentLine -> line
  const uint8_t* line_code_table = nullptr;               // LineCodeTable, 40 codes for B3h..DAh
  void (*text_argument_reader)(RuntimeState&) = nullptr;  // ReadTextArgument at ArgCursor
  void (*startup_hook)(RuntimeState&) = nullptr;          // environment copy, or none
  uint32_t script_start = 0;                              // first byte of the first line
  uint32_t script_end = 0;                                // behind the end line's NUL
  std::array<std::span<const uint8_t>, 5> fonts{};        // banner font blocks 1 to 5
};

// Build options, fixed when a program is assembled.
struct BuildOptions {
  bool build_param_list = false;
  uint8_t font_mask = 0;  // bit n-1: banner font n present
};

// Everything a program is made of besides the runtime core: its modules' entries, its
// options and its script image (marker, lines, end line).
struct ProgramAssembly {
  CommandTable commands;
  ServiceVectors services;
  BuildOptions options;
  std::span<const uint8_t> image;
  const char* name = "";  // for --version and messages
  // Where the first run of the loop starts: the position of a stored line; 0, the script
  // start.
  uint32_t start_line = 0;
  // The file the script was read from, for messages (--warn); empty: the program's name.
  std::string script_file;
  // The host file the script was read from when that file is the program (a DOS program
  // file): its place on drive C: is the program's path (%0). Empty: the running executable.
  std::string program_file;
};

// Script variables, by letter: slot 0 is 'A'; 29 slots through ']'.
inline constexpr int kVariableCount = 29;
constexpr int VarIndex(char letter) { return letter - 'A'; }

inline constexpr int kLineBufferSize = 256;  // expanded line: 255 bytes and the NUL
inline constexpr int kBannerAreaRows = 7;
inline constexpr int kBannerAreaColumns = 80;
inline constexpr int kReturnStackLimit = 112;  // the loop ends the run at this many calls
inline constexpr int kParamListSize = 128;

struct RuntimeState {
  pc::Machine* pc = nullptr;
  ServiceVectors services;
  CommandTable commands;
  BuildOptions options;
  std::span<const uint8_t> image;  // the ScriptImage: marker, lines, end line

  // Interpreter position and control.
  uint32_t current_line = 0;   // CurrentLine: position in `image`
  uint32_t start_line = 0;     // the line the loop starts at; 0: the script start
  uint32_t running_line = 0;   // where the line being run starts (a branch moves CurrentLine)
  uint32_t arg_cursor = 0;     // ArgCursor: position in `line`
  uint8_t command_letter = 0;  // CommandLetter
  uint32_t default_label = 0;  // DefaultLabel: position in `image`, 0 = none
  std::vector<uint32_t> return_stack;  // ReturnStack, newest last
  uint8_t break_mode = 'A';            // BreakMode
  uint8_t cursor_size = 1;             // CursorSize

  std::array<uint16_t, kVariableCount> vars{};  // SystemVariables
  uint16_t& var(char letter) { return vars[static_cast<size_t>(VarIndex(letter))]; }
  uint16_t var(char letter) const { return vars[static_cast<size_t>(VarIndex(letter))]; }

  // Screen, cursor and input.
  uint16_t screen_segment = pc::kMonoTextSegment;  // ScreenSegment
  uint8_t video_page = 0;                          // VideoPage
  uint8_t mouse_state = 0;                         // MouseState: 0, 80h or 81h
  uint8_t key_timeout = 0;                         // KeyTimeout, seconds
  uint8_t key_from_mouse = 0;                      // KeyFromMouse
  uint16_t mouse_left_limit = 220;                 // MouseLeftLimit
  uint16_t mouse_right_limit = 380;                // MouseRightLimit
  // The pointer is the user's own (a terminal's, a page's; --mouse click): a press is
  // Enter and picks the menu item under it, the wheel is Up and Down, travel types nothing.
  // press_row and press_column: the cell of its last press.
  bool users_pointer = false;
  uint8_t press_row = 0, press_column = 0;
  uint16_t file_handle = 0;  // DOS handle of the file being read

  // Text placement and windows.
  uint8_t draw_row = 0;                           // DrawRow
  uint8_t current_width = 20;                     // CurrentWidth
  uint8_t current_height = 5;                     // CurrentHeight
  uint16_t draw_height = 5;                       // DrawHeight
  uint8_t window_left = 0, window_top = 0;        // WindowLeft, WindowTop
  uint8_t window_width = 80, window_height = 25;  // WindowWidth, WindowHeight
  uint16_t window_origin = 0;                     // WindowOrigin: byte offset in the text page
  uint16_t window_chain = 0;             // WindowChain: segment of the newest SavedWindow, 0 = none
  std::span<const uint8_t> text_source;  // TextSource: drawn up to its first NUL or its end
  uint8_t text_mode = 0;                 // TextMode
  uint8_t recolour_mode = 0;             // RecolourMode
  uint8_t recolour_selector = 0;         // RecolourSelector
  uint8_t merge_lines = 0;               // MergeLines: bit 3 of this byte
  uint8_t shadow_flag = 0;               // ShadowFlag
  uint8_t shadow_attr_a = 0x07;          // ShadowAttrA
  uint8_t shadow_attr_b = 0x07;          // ShadowAttrB
  uint8_t frame_style = 2;               // FrameStyle
  uint8_t banner_font = 2;               // BannerFont

  // Selection menu settings kept between menus.
  uint8_t menu_columns = 1;     // MenuColumns
  uint8_t menu_bar_trim = 0;    // MenuBarTrim
  uint8_t menu_start_item = 0;  // MenuStartItem
  uint8_t menu_option = 0;      // MenuOption

  // Process, environment and memory.
  pc::FarPtr saved_break_vector = 0;                 // INT 1Bh found at start-up
  pc::FarPtr saved_dos_vector = 0;                   // INT 21h found at start-up
  std::array<uint8_t, 27> drive_list{};              // DriveList, NUL-terminated
  std::array<uint8_t, kParamListSize> param_list{};  // ParamList
  uint16_t env_segment = 0;                          // EnvSegment, 0 = none
  uint16_t env_size = 2560;                          // EnvSize, bytes
  uint16_t psp_segment = 0;

  // Buffer area.
  std::array<uint8_t, kLineBufferSize + 1> line{};  // expanded line; the extra byte stays 0
  std::array<std::array<uint8_t, kBannerAreaColumns>, kBannerAreaRows> banner_area{};

  // The last flush of the keyboard (a pause of 0 seconds) that threw keys away: its line
  // (1-based, 0: none yet), its expanded text and the keys, for the message of a run that
  // ends waiting for a key.
  struct KeyFlush {
    uint32_t line_number = 0;
    std::string text;
    std::vector<uint16_t> keys;
  } last_flush;

  // Tools: called with the 1-based line number and the expanded line before dispatch.
  std::function<void(const RuntimeState&, uint32_t line_number)> trace;
  // Called each time the program begins to wait for a key (WaitForKey), before it looks.
  std::function<void(const RuntimeState&)> key_wait;
  // Run-time warnings (--warn); null: none are made.
  const RunWarnings* warnings = nullptr;
};

// Puts a script image (marker, lines, end line) into a program: `image`, and the script
// start (behind the marker) and end entries of its ServiceVectors.
void AttachScript(ProgramAssembly& program, std::span<const uint8_t> image);
inline constexpr char kScriptMarker[] = " KoDe:";
inline constexpr size_t kScriptMarkerSize = 6;

// Builds the state of a new run from an assembled program.
void InitRuntimeState(RuntimeState& rt, const ProgramAssembly& program, pc::Machine& machine);

}  // namespace rt
