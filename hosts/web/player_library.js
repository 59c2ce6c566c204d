// The player's imports (web_imports.h): each hands its call to the page's host object,
// Module.textstageHost (page.js). The two waits are asynchronous: the player's stack is
// put aside (Asyncify) until the page calls wakeUp.
mergeInto(LibraryManager.library, {
  tsw_now: function() { return Module['textstageHost'].now(); },
  tsw_real_now: function() { return performance.now(); },
  tsw_wait: function(timeout_ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      Module['textstageHost'].wait(timeout_ms, wakeUp);
    });
  },
  tsw_yield: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      Module['textstageHost'].yieldOnce(wakeUp);
    });
  },
  tsw_next_event: function(fields, text, text_size) {
    var e = Module['textstageHost'].nextEvent();
    if (!e) return 0;
    for (var i = 0; i < 5; i++) HEAP32[(fields >> 2) + i] = e.fields[i] | 0;
    if (e.text !== undefined) stringToUTF8(e.text, text, text_size);
    return e.kind;
  },
  tsw_restart_asked: function() { return Module['textstageHost'].restartAsked ? 1 : 0; },
  tsw_draw: function(rgba, first_y, height) {
    Module['textstageHost'].draw(HEAPU8, rgba, first_y, height);
  },
  tsw_draw_blink: function(rgba, any) {
    Module['textstageHost'].drawBlink(HEAPU8, rgba, any);
  },
  tsw_cursor: function(shown, row, column, lines, rgb) {
    Module['textstageHost'].cursor(shown, row, column, lines, rgb);
  },
  tsw_status: function(status, value) { Module['textstageHost'].status(status, value); },
  tsw_screen_text: function(text, size) {
    Module['textstageHost'].screenText(UTF8ToString(text, size));
  },
  tsw_settled: function() { Module['textstageHost'].settled(); },
  tsw_beep: function() { Module['textstageHost'].beep(); },
  tsw_title: function(text, size) { Module['textstageHost'].title(UTF8ToString(text, size)); },
});
