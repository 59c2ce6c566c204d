// node page_picture.mjs BUILD OUT.png: the README's picture of a page in Chromium: the
// page studymenu exports for its menu (word M), ten seconds into the run, its cursor held
// in view. The PC's clock starts at the pictures' fixed moment.
import {join} from 'node:path';
import {writeFileSync} from 'node:fs';
import {launch, openPage, run, PROGRAMS, SOURCE_DIR, tempFolder, until} from './browser.mjs';

const [build, out] = process.argv.slice(2);
PROGRAMS.studymenu = join(build, 'programs/studymenu/studymenu');
const studies = join(SOURCE_DIR ?? join(import.meta.dirname, '../..'), 'programs/studymenu/studies');
const temp = tempFolder();
const browser = await launch();
try {
  const file = join(temp.dir, 'studymenu.html');
  const r = run('studymenu', ['--web', file, 'M'], {cwd: studies});
  if (r.status !== 0) throw new Error(`studymenu --web: ${r.stderr}`);
  const page = await openPage(browser, file, {viewport: {width: 760, height: 470}});
  while (await page.evaluate(() => window.textstage.clock()) < 10000) await page.waitForTimeout(50);
  await until(page, 'the menu', (s) => s.waiting);
  await page.evaluate(() => window.textstage.hold(true));
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  writeFileSync(out, await page.screenshot());
} finally {
  await browser.close();
  temp.remove();
}
