// The page's side of the web host: the canvas and its overlays, the keyboard, the mouse
// and touch, the clock that stands still while the tab is hidden, the waits of the PC,
// the status line, the beep. The player (web_host.cc) draws and decides; this only hands
// things over. The page's data travels as base64 text and is only ever read as bytes.
(function() {
  'use strict';
  var doc = document;
  var $ = function(id) { return doc.getElementById(id); };
  var canvas = $('canvas'), blinkLayer = $('blink'), cursorLayer = $('cursor');
  var screenBox = $('screen'), statusLine = $('status'), screenText = $('screen-text');
  var muteButton = $('mute');
  var context = canvas.getContext('2d', {alpha: false});
  var blinkContext = blinkLayer.getContext('2d');
  var cursorContext = cursorLayer.getContext('2d');
  var picture = context.createImageData(720, 400);
  var blinkPicture = blinkContext.createImageData(720, 400);

  // The PC's clock: the page's, less the time the tab was hidden.
  var hiddenTotal = 0, hiddenSince = doc.hidden ? performance.now() : -1;
  function now() {
    return (hiddenSince >= 0 ? hiddenSince : performance.now()) - hiddenTotal;
  }

  var events = [];
  var pending = null;  // the wait of the PC: {wakeUp, timer}
  var yielding = null;
  var restartAsked = false;
  var muted = false, audio = null;
  // What tests and benchmarks read: whether the PC waits for a key with no time-out
  // (waiting), whether its screen has settled since the last input, the canvas's draws,
  // the runs.
  var test = {waiting: false, settled: false, draws: 0, status: 'starting', exitStatus: -1,
              runs: 0, firstDrawAt: -1, firstFrameAt: -1, keyAt: -1, drawAt: -1};

  function wake() {
    if (pending === null || hiddenSince >= 0) return;
    var p = pending;
    pending = null;
    if (p.timer !== null) clearTimeout(p.timer);
    test.waiting = false;
    p.wakeUp();
  }
  // The browser's timers count whole milliseconds and slow chained timeouts of a few
  // milliseconds down to 4: the timer is set for the whole milliseconds left (so that it
  // does not come early), and the last fraction of one goes by a message.
  function armTimer() {
    if (pending === null || pending.timeout < 0 || hiddenSince >= 0) return;
    var left = pending.until - now();
    if (left < 1) {
      pending.timer = null;
      waking = true;
      channel.port2.postMessage(0);
      return;
    }
    pending.timer = setTimeout(function() { pending.timer = null; wake(); }, Math.ceil(left));
  }
  // One message through a channel: a yield that the browser's timer clamping does not slow.
  var channel = new MessageChannel();
  var waking = false;
  channel.port1.onmessage = function() {
    if (waking) {
      waking = false;
      wake();
    }
    if (yielding === null || hiddenSince >= 0) return;
    var y = yielding;
    yielding = null;
    y();
  };

  var host = {
    now: now,
    wait: function(timeout, wakeUp) {
      pending = {wakeUp: wakeUp, timer: null, timeout: timeout, until: now() + timeout};
      test.waiting = timeout < 0;
      if (events.length > 0 || restartAsked) { setTimeout(wake, 0); return; }
      armTimer();
    },
    yieldOnce: function(wakeUp) {
      yielding = wakeUp;
      if (hiddenSince < 0) channel.port2.postMessage(0);
    },
    nextEvent: function() { return events.length > 0 ? events.shift() : null; },
    get restartAsked() { return restartAsked; },
    draw: function(heap, at, y, height) {
      picture.data.set(heap.subarray(at, at + 720 * 400 * 4));
      context.putImageData(picture, 0, 0, 0, y, 720, height);
      test.draws++;
      test.drawAt = performance.now();
      if (test.firstDrawAt < 0) {
        test.firstDrawAt = test.drawAt;
        requestAnimationFrame(function() { test.firstFrameAt = performance.now(); });
      }
    },
    drawBlink: function(heap, at, any) {
      blinkLayer.classList.toggle('on', any !== 0);
      if (any === 0) return;
      blinkPicture.data.set(heap.subarray(at, at + 720 * 400 * 4));
      blinkContext.putImageData(blinkPicture, 0, 0);
    },
    cursor: function(shown, row, column, lines, rgb) {
      cursorLayer.classList.toggle('on', shown !== 0);
      if (shown === 0) return;
      cursorLayer.style.left = (column * 1.25) + '%';
      cursorLayer.style.top = (row * 4) + '%';
      cursorContext.clearRect(0, 0, 9, 16);
      cursorContext.fillStyle = '#' + (0x1000000 + rgb).toString(16).slice(1);
      for (var y = 0; y < 16; y++) if ((lines >> y) & 1) cursorContext.fillRect(0, y, 9, 1);
      // The blink starts anew where the cursor goes, as the PC's shows it at once.
      cursorLayer.style.animation = 'none';
      void cursorLayer.offsetWidth;
      cursorLayer.style.animation = '';
    },
    status: function(status, value) {
      var text = ['Running', 'Waiting for a key', 'Ended with status ' + value,
                  'This page holds no program to run'][status];
      test.status = ['running', 'waiting', 'ended', 'broken'][status];
      if (statusLine.textContent !== text) statusLine.textContent = text;
    },
    screenText: function(text) { screenText.textContent = text; },
    settled: function() { test.settled = true; },
    title: function(text) { if (text !== '') doc.title = text; },
    beep: function() {
      if (muted) return;
      try {
        if (audio === null) audio = new AudioContext();
        var tone = audio.createOscillator(), level = audio.createGain();
        tone.frequency.value = 880;
        level.gain.value = 0.1;
        tone.connect(level).connect(audio.destination);
        tone.start();
        tone.stop(audio.currentTime + 0.15);
      } catch (e) { /* no sound here */ }
    }
  };

  function queue(e) {
    if (events.length >= 256) return;
    events.push(e);
    test.settled = false;
    if (pending !== null) wake();
  }
  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0);
  }
  // Keys that stay the browser's: Meta and Alt combinations (AltGr, Ctrl and Alt together,
  // types), F11 and F12, dead keys and lone modifiers.
  function browsers(e) {
    return e.metaKey || (e.altKey && !e.ctrlKey) || e.key === 'F11' || e.key === 'F12' ||
        e.key === 'Dead' || e.key === 'Unidentified' || e.key === 'Process' ||
        e.key === 'Shift' || e.key === 'Control' || e.key === 'Alt' || e.key === 'Meta' ||
        e.key === 'AltGraph' || e.key === 'CapsLock';
  }
  doc.addEventListener('keydown', function(e) {
    if (e.target instanceof HTMLButtonElement && (e.key === 'Enter' || e.key === ' ')) return;
    if (e.isComposing) return;
    if (!browsers(e)) e.preventDefault();
    test.keyAt = performance.now();
    queue({kind: 1, fields: [modifiers(e), 0, 0, 0, 0], text: e.key});
  });

  // The pointer as a terminal reports it: the cell it is over, the left button, the wheel.
  function cellOf(e) {
    var box = canvas.getBoundingClientRect();
    var column = Math.floor((e.clientX - box.left) / box.width * 80);
    var row = Math.floor((e.clientY - box.top) / box.height * 25);
    return [Math.min(79, Math.max(0, column)), Math.min(24, Math.max(0, row))];
  }
  var lastCell = null;
  function pointer(e, pressed, released, wheel) {
    var cell = cellOf(e);
    if (!pressed && !released && wheel === 0 && lastCell !== null &&
        cell[0] === lastCell[0] && cell[1] === lastCell[1]) {
      return;
    }
    lastCell = cell;
    queue({kind: 2, fields: [cell[0], cell[1], pressed ? 1 : 0, released ? 1 : 0, wheel]});
  }
  canvas.addEventListener('pointerdown', function(e) {
    if (e.button !== 0) return;
    e.preventDefault();
    canvas.focus();
    pointer(e, true, false, 0);
  });
  canvas.addEventListener('pointerup', function(e) {
    if (e.button === 0) pointer(e, false, true, 0);
  });
  canvas.addEventListener('pointermove', function(e) { pointer(e, false, false, 0); });
  canvas.addEventListener('wheel', function(e) {
    e.preventDefault();
    if (e.deltaY !== 0) pointer(e, false, false, e.deltaY < 0 ? -1 : 1);
  }, {passive: false});
  canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });

  var keyButtons = $('keys').querySelectorAll('button');
  for (var i = 0; i < keyButtons.length; i++) {
    keyButtons[i].addEventListener('click', function(e) {
      queue({kind: 1, fields: [0, 0, 0, 0, 0], text: e.currentTarget.getAttribute('data-key')});
    });
  }
  muteButton.addEventListener('click', function() {
    muted = !muted;
    muteButton.setAttribute('aria-pressed', muted ? 'true' : 'false');
    muteButton.textContent = muted ? 'Sound off' : 'Mute';
  });

  // A hidden tab: the PC stands still, its clock too, and resumes where it stood.
  doc.addEventListener('visibilitychange', function() {
    if (doc.hidden) {
      if (hiddenSince < 0) hiddenSince = performance.now();
      if (pending !== null && pending.timer !== null) {
        clearTimeout(pending.timer);
        pending.timer = null;
      }
      return;
    }
    if (hiddenSince >= 0) hiddenTotal += performance.now() - hiddenSince;
    hiddenSince = -1;
    if (pending !== null && (events.length > 0 || restartAsked)) wake();
    else armTimer();
    if (yielding !== null) channel.port2.postMessage(0);
  });

  // Whole multiples of the PC's pixels that fit the window, in device pixels.
  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var room = Math.min(window.innerWidth * ratio / 720,
                        (window.innerHeight - 90) * ratio / 400);
    var scale = Math.max(1, Math.floor(room));
    screenBox.style.width = (720 * scale / ratio) + 'px';
    screenBox.style.height = (400 * scale / ratio) + 'px';
  }
  window.addEventListener('resize', fit);
  fit();

  function bytesOf(text) {
    text = text.replace(/\s+/g, '');
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
    var raw = atob(text);
    var bytes = new Uint8Array(raw.length);
    for (var i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }
  function inflate(bytes) {
    var stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate'));
    return new Response(stream).arrayBuffer().then(function(b) { return new Uint8Array(b); });
  }
  var dataElement = $('textstage-data');
  var dataText = dataElement !== null ? dataElement.textContent : '';
  window.textstage = test;
  test.clock = now;
  test.hold = function(on) { screenBox.classList.toggle('held', on); };
  test.restart = function() { $('restart').click(); };

  Promise.all([inflate(bytesOf(TEXTSTAGE_PLAYER_WASM)), inflate(bytesOf(dataText))])
      .then(function(parts) {
        var data = parts[1];
        return TextstagePlayer({wasmBinary: parts[0], textstageHost: host}).then(function(player) {
          function run() {
            // Keys typed before the first run are the program's, typed ahead.
            if (test.runs > 0) events = [];
            restartAsked = false;
            test.runs++;
            // A test may start the PC's clock at a moment of its choosing.
            var at = window.textstageStart instanceof Date ? window.textstageStart : new Date();
            var ms = ((at.getHours() * 60 + at.getMinutes()) * 60 + at.getSeconds()) * 1000 +
                at.getMilliseconds();
            var buffer = player._malloc(data.length);
            player.HEAPU8.set(data, buffer);
            Promise.resolve(player.ccall('tsw_run', 'number',
                ['number', 'number', 'number', 'number', 'number', 'number'],
                [buffer, data.length, at.getFullYear(), at.getMonth() + 1, at.getDate(), ms],
                {async: true})).then(function(status) {
              player._free(buffer);
              if (status === -1) { run(); return; }
              test.exitStatus = status;
              if (test.status !== 'broken') host.status(2, status);
            });
          }
          $('restart').addEventListener('click', function() {
            if (test.status === 'ended' || test.status === 'broken') { run(); return; }
            restartAsked = true;
            wake();
            if (yielding !== null) channel.port2.postMessage(0);
          });
          run();
        });
      })
      .catch(function(e) {
        statusLine.textContent = 'This page could not start: ' + e;
        test.status = 'broken';
      });
})();
