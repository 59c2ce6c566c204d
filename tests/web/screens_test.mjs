// Every example and both programs: the page, given the keys of a headless run, shows that
// run's pictures pixel for pixel wherever the program has settled (it waits for a key, or
// pauses), with the cursor shown; it asks for nothing from the network and runs under its
// Content-Security-Policy without a violation or a console error.
import assert from 'node:assert/strict';
import {copyFileSync, existsSync, readFileSync, readdirSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {difference, headless, launch, openPage, pressToken, readPng, run, shownScreen,
        SOURCE_DIR, tempFolder, until} from './browser.mjs';

const examples = join(SOURCE_DIR, 'examples');
const studies = join(SOURCE_DIR, 'programs/studymenu/studies');

function exampleCase(name) {
  const args = existsSync(join(examples, `${name}.args`))
      ? readFileSync(join(examples, `${name}.args`), 'utf8') : '';
  const keys = /--keys '([^']*)'/.exec(args);
  const words = existsSync(join(examples, `${name}.words`))
      ? readFileSync(join(examples, `${name}.words`), 'utf8').trim().split(/\s+/) : [];
  return {name: `examples/${name}`, program: 'scriptrt', cwd: examples,
          words: [`${name}.script`, ...words], keys: keys ? keys[1] : ''};
}
const cases = [
  ...readdirSync(examples).filter((f) => f.endsWith('.script')).sort()
      .map((f) => exampleCase(f.slice(0, -'.script'.length))),
  {name: 'studymenu', program: 'studymenu', cwd: studies, words: ['M'],
   keys: 'wait:10s c wait:2s PgDn wait:1s Esc wait:10s Esc'},
  {name: 'diskintro', program: 'diskintro', cwd: studies, words: [],
   keys: 'wait:3s Enter wait:2s Enter'},
];

// The tokens in groups: the keys that follow each wait (the first group typed ahead). A
// wait of a second or more lets the program settle, and the screens are compared there; a
// shorter one times a key into the program's work.
function batches(keys) {
  const groups = [{wait: '', ms: 0, keys: []}];
  for (const token of keys.split(/\s+/).filter((t) => t !== '')) {
    const wait = /^wait:([0-9.]+)(ms|s)$/.exec(token);
    if (wait) groups.push({wait: token, ms: Number(wait[1]) * (wait[2] === 's' ? 1000 : 1), keys: []});
    else groups[groups.length - 1].keys.push(token);
  }
  for (const g of groups) g.settles = g.ms >= 1000;
  return groups;
}

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

for (const c of cases) {
  test(c.name, async () => {
    const temp = tempFolder();
    try {
      // The headless run: a picture wherever a group of keys comes after a wait, and at the end.
      const groups = batches(c.keys);
      let keys = '';
      const pictures = [];
      groups.forEach((g, i) => {
        if (g.wait !== '') keys += ' ' + g.wait;
        if (g.settles) {
          const file = join(temp.dir, `at${i}.png`);
          pictures[i] = file;
          keys += ` dump:${file}`;
        }
        if (g.keys.length > 0) keys += ' ' + g.keys.join(' ');
      });
      const final = join(temp.dir, 'final.png');
      // The page's mouse is the user's pointer (--mouse click), as in a terminal.
      const r = headless(c.program, ['--mouse', 'click', '--keys', keys.trim(), '--dump', final,
                                     ...c.words], c.cwd);
      assert.ok(existsSync(final), `the headless run wrote no picture: ${r.stderr}`);

      const page = join(temp.dir, 'page.html');
      const exported = run(c.program, ['--web', page, ...c.words], {cwd: c.cwd});
      assert.equal(exported.status, 0, exported.stderr);
      const p = await openPage(browser, page);
      for (const [i, g] of groups.entries()) {
        if (!g.settles && g.ms > 0) await p.waitForTimeout(g.ms);
        if (g.settles) {
          // The program may settle for a moment on its way (a pause in its drawing): the
          // screen must come to the picture before the headless run's wait has passed.
          const expected = readPng(pictures[i]);
          const start = Date.now();
          let shown, diff;
          do {
            await until(p, `the program to settle before group ${i}`,
                        (s) => s.settled || s.status === 'ended', g.ms + 15000);
            shown = await shownScreen(p);
            diff = difference(shown, expected);
            if (diff !== null) await p.waitForTimeout(100);
          } while (diff !== null && Date.now() - start < g.ms + 2000);
          if (diff !== null && process.env.TEXTSTAGE_KEEP) {
            writeFileSync(`${process.env.TEXTSTAGE_KEEP}/${c.name.replace('/', '_')}_${i}.rgb`, shown.rgb);
            copyFileSync(pictures[i], `${process.env.TEXTSTAGE_KEEP}/${c.name.replace('/', '_')}_${i}.png`);
          }
          assert.equal(diff, null, `before group ${i} (${g.keys.join(' ')}): ${diff}`);
        }
        for (const token of g.keys) await pressToken(p, token);
      }
      // A run that ends by itself ends on the page too (after its pauses, in real time).
      const ends = r.status !== 125;
      await p.waitForTimeout(100);
      await until(p, ends ? 'the end' : 'a key wait',
                  (s) => s.status === 'ended' || (!ends && s.settled), 30000);
      const diff = difference(await shownScreen(p), readPng(final));
      assert.equal(diff, null, `at the end: ${diff}`);
      if (r.status !== 125) {
        const s = await until(p, 'the end', (s) => s.status === 'ended');
        assert.equal(s.exitStatus, r.status, 'the exit status');
      }
      assert.deepEqual(p.requests, [], 'requests');
      assert.deepEqual(p.problems, [], 'console errors or violations');
      await p.context().close();
    } finally {
      temp.remove();
    }
  });
}
