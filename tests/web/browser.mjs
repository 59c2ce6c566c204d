// What the browser tests and the benchmark share: Debian's chromium driven by
// playwright-core, the programs' pages made with --web, headless runs of the same
// program, and PNG pictures read back as RGB pixels.
import {spawnSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {inflateSync} from 'node:zlib';
import {chromium} from 'playwright-core';

export const CHROMIUM = process.env.TEXTSTAGE_CHROMIUM || '/usr/bin/chromium';
export const SOURCE_DIR = process.env.TEXTSTAGE_SOURCE_DIR;
export const PROGRAMS = {
  scriptrt: process.env.TEXTSTAGE_SCRIPTRT,
  studymenu: process.env.TEXTSTAGE_STUDYMENU,
  diskintro: process.env.TEXTSTAGE_DISKINTRO,
};
// The environment a page's program gets (web_export.cc), for headless runs to compare with.
export const PAGE_ENVIRONMENT = {COMSPEC: 'C:\\COMMAND.COM', PATH: 'C:\\', PROMPT: '$P$G'};
export const CLOCK = '1994-03-05T10:00:00';

// A browser, or an error: a test that cannot start one fails.
export async function launch() {
  return chromium.launch({executablePath: CHROMIUM, args: ['--no-sandbox']});
}

export function tempFolder() {
  const dir = mkdtempSync(join(tmpdir(), 'textstage-web-'));
  return {dir, remove: () => rmSync(dir, {recursive: true, force: true})};
}

// Runs PROGRAM with ARGS from CWD; {status, stdout, stderr}.
export function run(program, args, {cwd, env} = {}) {
  const r = spawnSync(PROGRAMS[program], args, {cwd, env: env ?? process.env, encoding: 'latin1'});
  if (r.error) throw r.error;
  return {status: r.status, stdout: r.stdout, stderr: r.stderr};
}

// A headless run with the page's environment and clock.
export function headless(program, args, cwd) {
  return run(program, ['--headless', '--clock', CLOCK, ...args],
             {cwd, env: {...PAGE_ENVIRONMENT, HOME: '/nonexistent'}});
}

// Opens PAGE (a file) with the PC's clock started at CLOCK; records requests, console
// messages, page errors and CSP violations in `page.problems`.
export async function openPage(browser, file, {viewport = {width: 800, height: 560}} = {}) {
  const context = await browser.newContext({viewport, deviceScaleFactor: 1});
  const page = await context.newPage();
  page.problems = [];
  page.requests = [];
  page.on('request', (r) => {
    if (r.url() !== 'file://' + file) page.requests.push(r.url());
  });
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warning') page.problems.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => page.problems.push(`page error: ${e}`));
  await page.addInitScript((clock) => {
    const [date, time] = clock.split('T');
    const [y, mo, d] = date.split('-').map(Number);
    const [h, mi, s] = time.split(':').map(Number);
    window.textstageStart = new Date(y, mo - 1, d, h, mi, s);
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error(`CSP violation: ${e.violatedDirective} ${e.blockedURI}`);
    });
  }, CLOCK);
  await page.goto('file://' + file);
  return page;
}

export async function state(page) {
  return page.evaluate(() => ({...window.textstage, clock: undefined, hold: undefined}));
}

// Waits until `test(state)` holds; throws after `ms`.
export async function until(page, what, test, ms = 15000) {
  const start = Date.now();
  for (;;) {
    const s = await state(page);
    if (test(s)) return s;
    if (Date.now() - start > ms) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(s)}`);
    await page.waitForTimeout(20);
  }
}

// The screen as the page shows it (canvas, blink layer and cursor), with the blinking held
// in the phase that pictures show: RGB bytes, 720 x 400.
export async function shownScreen(page) {
  await page.evaluate(() => window.textstage.hold(true));
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const box = await page.locator('#screen').boundingBox();
  const png = await page.screenshot({clip: {x: box.x, y: box.y, width: 720, height: 400}});
  await page.evaluate(() => window.textstage.hold(false));
  return readPng(png);
}

// A PNG (grey, RGB, palette, grey with alpha or RGBA; 8 bits a sample, or fewer for grey and
// palette; not interlaced) as RGB bytes.
export function readPng(buffer) {
  const bytes = Buffer.isBuffer(buffer) ? buffer : readFileSync(buffer);
  let at = 8, width = 0, height = 0, type = 0, depth = 8, palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      type = body[9];
      if (body[12] !== 0 || (depth !== 8 && type !== 0 && type !== 3)) {
        throw new Error('a PNG of a kind this reader does not take');
      }
    } else if (kind === 'PLTE') {
      palette = body;
    } else if (kind === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[type];
  const raw = inflateSync(Buffer.concat(data));
  const stride = Math.ceil(width * channels * depth / 8);
  const unit = Math.max(1, channels * depth / 8);  // the filters' byte distance
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= unit ? pixels[y * stride + x - unit] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= unit && y > 0 ? pixels[(y - 1) * stride + x - unit] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = v & 255;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  const sample = (y, x) => {  // a sample of fewer than 8 bits
    const bit = x * depth;
    return (pixels[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
  };
  for (let i = 0; i < width * height; i++) {
    const p = depth === 8 ? pixels.subarray(i * channels, i * channels + channels)
        : [sample(Math.floor(i / width), i % width)];
    const colour = type === 3 ? palette.subarray(p[0] * 3, p[0] * 3 + 3)
        : channels <= 2 ? [p[0], p[0], p[0]] : p;
    rgb[i * 3] = colour[0];
    rgb[i * 3 + 1] = colour[1];
    rgb[i * 3 + 2] = colour[2];
  }
  return {width, height, rgb};
}

// Where two pictures differ: null when alike, else the count and the first cell.
export function difference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return `sizes ${a.width}x${a.height} and ${b.width}x${b.height}`;
  let count = 0, first = -1;
  for (let i = 0; i < a.rgb.length; i += 3) {
    if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) {
      if (first < 0) first = i / 3;
      count++;
    }
  }
  if (count === 0) return null;
  const x = first % a.width, y = Math.floor(first / a.width);
  return `${count} pixels differ, the first at (${x}, ${y}): row ${Math.floor(y / 16)}, ` +
      `column ${Math.floor(x / 9)}`;
}

// Presses the keys of a --keys token (Enter, Up, PgDn, Ctrl-C, a character).
const kKeyNames = {
  Enter: 'Enter', Esc: 'Escape', Tab: 'Tab', Backspace: 'Backspace', Space: ' ', Up: 'ArrowUp',
  Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight', Home: 'Home', End: 'End',
  PgUp: 'PageUp', PgDn: 'PageDown', Ins: 'Insert', Del: 'Delete', 'Ctrl-C': 'Control+c',
};
export async function pressToken(page, token) {
  const name = kKeyNames[token] ?? (/^F([1-9]|10)$/.test(token) ? token : null);
  if (name !== null) return page.keyboard.press(name);
  if (token.length === 1) return page.keyboard.press(token);
  throw new Error(`no key for the token ${token}`);
}
