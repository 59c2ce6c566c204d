// node bench/web/web_bench.mjs BUILD: the web page's figures in headless Chromium, each the
// median of 9 interleaved rounds (docs/performance.md):
//   - studymenu's page: bytes, and bytes gzip-compressed;
//   - from navigation start to the first screen on the canvas, against the static
//     --dump FILE.html page of the same screen (its first contentful paint), interleaved;
//   - a key's answer: from the keydown to the canvas's change, against one frame;
//   - 5 s of waiting for a key with no time-out: main-thread task time (Chromium's
//     Performance.getMetrics TaskDuration), beside a static page's;
//   - the marquee's pace over 5 s of the page's clock.
import {gzipSync} from 'node:zlib';
import {readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {headless, launch, openPage, PROGRAMS, run, SOURCE_DIR, tempFolder, until} from
    '../../tests/web/browser.mjs';

const build = process.argv[2] ?? join(SOURCE_DIR, 'build');
for (const p of ['scriptrt', 'studymenu', 'diskintro']) PROGRAMS[p] = join(build, 'programs', p, p);
const studies = join(SOURCE_DIR, 'programs/studymenu/studies');
const rounds = Number(process.env.WEB_BENCH_ROUNDS ?? 9);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const temp = tempFolder();
const browser = await launch();

const page = join(temp.dir, 'studymenu.html');
run('studymenu', ['--web', page], {cwd: studies});
const menu = join(temp.dir, 'menu.html');
run('studymenu', ['--web', menu, 'M'], {cwd: studies});
const bytes = readFileSync(page);
const staticPage = join(temp.dir, 'first.html');
headless('studymenu', ['--keys', `dump:${staticPage} Esc Esc Esc`], studies);
const marqueeScript = join(temp.dir, 'long.script');
const text = 'A long band of letters that keeps on coming in. '.repeat(12);
writeFileSync(marqueeScript, `22,,70,9,"${text}"\nAA\nQUIT\n`);
const marquee = join(temp.dir, 'long.html');
run('scriptrt', ['--web', marquee, marqueeScript], {cwd: temp.dir});

async function taskMs(p) {
  const session = await p.context().newCDPSession(p);
  await session.send('Performance.enable');
  return async () => {
    const {metrics} = await session.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value * 1000;
  };
}

const figures = {firstScreen: [], staticScreen: [], key: [], idle: [], idleStatic: [], pace: []};
for (let round = 0; round < rounds; round++) {
  // The first screen, the page against the static page, in turn.
  {
    const p = await openPage(browser, page);
    // On screen: the frame that follows the first draw.
    const s = await until(p, 'the first frame', (s) => s.firstFrameAt >= 0);
    figures.firstScreen.push(s.firstFrameAt);
    await p.context().close();
  }
  {
    const context = await browser.newContext();
    const p = await context.newPage();
    await p.goto('file://' + staticPage);
    const fcp = await p.evaluate(() => new Promise((resolve) => {
      const seen = () => performance.getEntriesByName('first-contentful-paint')[0];
      if (seen()) return resolve(seen().startTime);
      new PerformanceObserver(() => seen() && resolve(seen().startTime)).observe({type: 'paint', buffered: true});
    }));
    figures.staticScreen.push(fcp);
    const task = await taskMs(p);
    const before = await task();
    await p.waitForTimeout(5000);
    figures.idleStatic.push(await task() - before);
    await context.close();
  }
  // A key's answer and the idle wait, in the menu.
  {
    const p = await openPage(browser, menu);
    while (await p.evaluate(() => window.textstage.clock()) < 10000) await p.waitForTimeout(50);
    await until(p, 'the menu', (s) => s.waiting);
    const task = await taskMs(p);
    const before = await task();
    await p.waitForTimeout(5000);
    figures.idle.push(await task() - before);
    await p.keyboard.press('ArrowDown');
    const s = await until(p, 'the answer', (s) => s.drawAt > s.keyAt);
    figures.key.push(s.drawAt - s.keyAt);
    await p.context().close();
  }
  // The marquee's pace: its steps (one draw each) over 5 s of the page's clock.
  {
    const p = await openPage(browser, marquee);
    await until(p, 'the marquee', (s) => s.draws > 10);
    const first = await p.evaluate(() => [window.textstage.draws, window.textstage.clock()]);
    await p.waitForTimeout(5000);
    const last = await p.evaluate(() => [window.textstage.draws, window.textstage.clock(), window.textstage.waiting]);
    if (last[2]) throw new Error('the marquee ended within the 5 s');
    figures.pace.push((last[0] - first[0]) / (last[1] - first[1]) * 1000);
    await p.context().close();
  }
}
await browser.close();
temp.remove();

const f = (x, n = 1) => x.toFixed(n);
if (process.env.WEB_BENCH_VERBOSE) console.log(JSON.stringify(figures));
console.log(`studymenu page: ${bytes.length} bytes, ${gzipSync(bytes, {level: 9}).length} gzip-compressed`);
console.log(`first screen: page ${f(median(figures.firstScreen))} ms, static --dump page ${f(median(figures.staticScreen))} ms, ratio ${f(median(figures.firstScreen) / median(figures.staticScreen), 2)}`);
console.log(`key answer: ${f(median(figures.key), 2)} ms from keydown to the canvas's change (a frame: 16.7 ms); worst ${f(Math.max(...figures.key), 2)} ms`);
console.log(`idle 5 s at a key wait: ${f(median(figures.idle), 2)} ms task time (static page: ${f(median(figures.idleStatic), 2)} ms)`);
console.log(`marquee: ${f(median(figures.pace), 2)} steps/s over 5 s (range ${f(Math.min(...figures.pace), 2)}-${f(Math.max(...figures.pace), 2)})`);
