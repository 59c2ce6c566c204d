// The page beyond its pictures: the mouse and the wheel as a pseudo-terminal gives them,
// the marquee's pace on the page's clock, a script that never waits, the text version of
// the screen, and what --web refuses or reports.
import assert from 'node:assert/strict';
import {existsSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {difference, headless, launch, openPage, pressToken, readPng, run, shownScreen,
        SOURCE_DIR, tempFolder, until} from './browser.mjs';

const examples = join(SOURCE_DIR, 'examples');
const studies = join(SOURCE_DIR, 'programs/studymenu/studies');

let browser, temp;
before(async () => {
  temp = tempFolder();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  temp?.remove();
});

function exportPage(program, name, words, cwd) {
  const page = join(temp.dir, name);
  const r = run(program, ['--web', page, ...words], {cwd});
  assert.equal(r.status, 0, r.stderr);
  return page;
}

// The centre of cell (column, row) on the page.
async function cellPoint(page, column, row) {
  const box = await page.locator('#canvas').boundingBox();
  return [box.x + (column + 0.5) * box.width / 80, box.y + (row + 0.5) * box.height / 25];
}

async function expectScreen(page, picture, what) {
  const start = Date.now();
  let diff;
  do {
    diff = difference(await shownScreen(page), readPng(picture));
    if (diff !== null) await page.waitForTimeout(100);
  } while (diff !== null && Date.now() - start < 3000);
  assert.equal(diff, null, `${what}: ${diff}`);
}

test('the mouse and the wheel in the study menu and the viewer, as in a terminal', async () => {
  // The page's pointer is the user's own, as a terminal's is with --mouse click: a click
  // on a menu item chooses it; the wheel scrolls the viewer.
  const clicked = join(temp.dir, 'clicked.png'), wheeled = join(temp.dir, 'wheeled.png');
  headless('studymenu', ['--mouse', 'click', '--keys', 'wait:10s click:18,10 wait:2s',
                         '--dump', clicked, 'M'], studies);
  headless('studymenu', ['--mouse', 'click', '--keys',
                         'wait:10s c wait:2s wheel:down wheel:down wheel:down wait:1s',
                         '--dump', wheeled, 'M'], studies);
  const file = exportPage('studymenu', 'studymenu.html', ['M'], studies);
  for (const [what, picture, act] of [
    ['a click on the third item', clicked, async (p) => {
      await p.mouse.move(...await cellPoint(p, 10, 18));
      await p.mouse.down();
      await p.waitForTimeout(100);
      await p.mouse.up();
    }],
    ['the wheel three notches down in the third study', wheeled, async (p) => {
      await p.mouse.move(...await cellPoint(p, 40, 12));
      await pressToken(p, 'c');
      await until(p, 'the viewer', (s) => s.settled);
      for (let n = 0; n < 3; n++) {
        await p.mouse.wheel(0, 120);
        await p.waitForTimeout(150);
      }
    }],
  ]) {
    const p = await openPage(browser, file);
    // The headless runs' input comes 10 s into the run, when the menu takes the mouse.
    while (await p.evaluate(() => window.textstage.clock()) < 10000) await p.waitForTimeout(50);
    await act(p);
    await p.waitForTimeout(500);
    await until(p, 'the screen to settle', (s) => s.settled || s.status === 'ended');
    await expectScreen(p, picture, what);
    await p.context().close();
  }
});

test('the marquee keeps 70 steps a second on the page\'s clock', async () => {
  // A marquee of some seconds: each step moves its band by a column and draws once.
  const script = join(temp.dir, 'long.script');
  writeFileSync(script, `22,,70,9,"${'A long band of letters that keeps on coming in. '.repeat(4)}"\nAA\nQUIT\n`);
  const p = await openPage(browser, exportPage('scriptrt', 'long.html', [script], temp.dir));
  await until(p, 'the marquee', (s) => s.draws > 10);
  const first = await p.evaluate(() => [window.textstage.draws, window.textstage.clock()]);
  await p.waitForTimeout(1500);
  const last = await p.evaluate(() => [window.textstage.draws, window.textstage.clock()]);
  const rate = (last[0] - first[0]) / (last[1] - first[1]) * 1000;
  assert.ok(rate > 63 && rate < 77, `${rate.toFixed(1)} steps a second`);
  await p.context().close();
});

test('a script that never waits leaves the page in the person\'s hands', async () => {
  const script = join(temp.dir, 'busy.script');
  writeFileSync(script, 'NA1,1,busy\n:top\nBAtop\nQUIT\n');
  const p = await openPage(browser, exportPage('scriptrt', 'busy.html', [script], temp.dir));
  await until(p, 'the run', (s) => s.runs === 1 && s.status === 'running');
  await p.waitForTimeout(500);
  const started = Date.now();
  await p.click('#restart', {timeout: 2000});
  await until(p, 'the second run', (s) => s.runs === 2, 2000);
  assert.ok(Date.now() - started < 2000);
  assert.deepEqual(p.problems, []);
  await p.context().close();
});

test('the text version of the screen is the text dump of the same moment', async () => {
  const dump = join(temp.dir, 'menu.txt');
  headless('scriptrt', ['--dump', dump, 'menu.script'], examples);
  const rows = readFileSync(dump, 'utf8').split('\n').slice(1, 26).join('\n') + '\n';
  const p = await openPage(browser, exportPage('scriptrt', 'menu.html', ['menu.script'], examples));
  await until(p, 'the menu', (s) => s.waiting);
  assert.equal(await p.locator('#screen-text').textContent(), rows);
  assert.equal(await p.locator('#screen-text').getAttribute('aria-live'), 'polite');
  await p.context().close();
});

test('--web reports what it cannot carry, and writes nothing when it fails', () => {
  const page = join(temp.dir, 'refused.html');
  const cases = [
    // A script that does not load: its error as a run gives it, status 2.
    {script: 'NA1,1,fine\nNA2,1,\xff\nQUIT\n', args: [], status: 2,
     message: /bad\.script:2:\d+: /},
    {script: 'QUIT\n', args: ['--headless'], status: 2, message: /--headless does not apply/},
    {script: 'QUIT\n', args: ['--dump', 'x.txt'], status: 2, message: /--dump does not apply/},
    {script: 'QUIT\n', args: ['--with', '/nonexistent'], status: 2, message: /not a folder/},
  ];
  for (const c of cases) {
    writeFileSync(join(temp.dir, 'bad.script'), Buffer.from(c.script, 'latin1'));
    const r = run('scriptrt', [...c.args, '--web', page, 'bad.script'], {cwd: temp.dir});
    assert.equal(r.status, c.status, r.stderr);
    assert.match(r.stderr, c.message);
    assert.ok(!existsSync(page), 'no page is written');
  }
  // A viewer file that is missing is reported as --check reports it; the page is written.
  writeFileSync(join(temp.dir, 'view.script'), 'gAMISSING.TXT\nQUIT\n');
  const r = run('scriptrt', ['--web', page, 'view.script'], {cwd: temp.dir});
  assert.equal(r.status, 0, r.stderr);
  assert.match(r.stderr, /^view\.script:1:3: warning: the viewer's file "MISSING\.TXT" is not on the drive/);
  assert.ok(existsSync(page));
  // --with goes with an output that carries files: --web, or scriptrt's --program.
  const alone = run('scriptrt', ['--headless', '--with', temp.dir, 'view.script'], {cwd: temp.dir});
  assert.equal(alone.status, 2);
  assert.match(alone.stderr, /--with goes with --program or --web/);
});
