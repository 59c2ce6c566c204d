// What the player asks of its page (hosts/web/player_library.js, which hands each call to
// the page's script). Only in the WebAssembly build.
#pragma once

#include <cstdint>

extern "C" {
// The PC's clock in milliseconds: the page's clock less the time its tab was hidden.
double tsw_now();
// The page's own clock in milliseconds (performance.now()).
double tsw_real_now();
// Gives the browser its thread until an input comes, `timeout_ms` pass (negative: no
// time-out) or a new run is asked for. While the tab is hidden the wait goes on.
void tsw_wait(double timeout_ms);
// Gives the browser its thread for a moment (a frame at most); longer while the tab is hidden.
void tsw_yield();
// The next input, or 0 when there is none: 1 a key (`text` the DOM's key value, fields[0]
// the modifiers: 1 Shift, 2 Ctrl, 4 Alt, 8 Meta), 2 the mouse (fields: column, row,
// pressed, released, wheel steps).
int tsw_next_event(int32_t* fields, char* text, int text_size);
// True once the person asked for a new run.
int tsw_restart_asked();
// Rows `first_y` to `first_y + height - 1` of the 720 x 400 RGBA picture at `rgba` changed.
void tsw_draw(const uint8_t* rgba, int first_y, int height);
// The other phase of the blinking cells (RGBA, transparent elsewhere); `any` 0 when none blink.
void tsw_draw_blink(const uint8_t* rgba, int any);
// The cursor: shown or not, its cell, the scan lines it covers (bit n for line n), its colour.
void tsw_cursor(int shown, int row, int column, int lines, int rgb);
// What the run is doing: 0 running, 1 waiting for a key, 2 ended (`value` its status),
// 3 the page holds no program it can run.
void tsw_status(int status, int value);
// The screen has settled (it has not changed for a while, or the program waits for a key);
// called at every wait while it stays so.
void tsw_settled();
// The screen as text, 25 lines of 80 characters (UTF-8).
void tsw_screen_text(const char* text, int size);
void tsw_beep();
// The page's title (UTF-8 text).
void tsw_title(const char* text, int size);
}
