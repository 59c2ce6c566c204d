// node make_page.mjs TEMPLATE STYLE PAGE_JS PLAYER_JS PLAYER_WASM OUT: the page template the
// native programs embed. The player's WebAssembly goes in compressed (deflate, then
// base64; the page inflates it with the browser's DecompressionStream), the scripts and
// the style inline, and a Content-Security-Policy that allows exactly those scripts and
// that style by their SHA-256 hashes, WebAssembly, and nothing else. The marker
// <!--textstage:data--> stays in the template for the exporter to put the page's data.
import {createHash} from 'node:crypto';
import {readFileSync, writeFileSync, renameSync} from 'node:fs';
import {deflateSync, constants} from 'node:zlib';

const [template, style, page, player, wasm, out] = process.argv.slice(2);
const read = (f) => readFileSync(f, 'utf8');
const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;

const compressed = deflateSync(readFileSync(wasm), {level: constants.Z_BEST_COMPRESSION});
const playerScript = `var TEXTSTAGE_PLAYER_WASM="${compressed.toString('base64')}";\n` + read(player);
const pageScript = read(page);
const styleText = read(style).trim();
for (const [name, text] of [['player', playerScript], ['page', pageScript], ['style', styleText]]) {
  if (/<\/(script|style)|<!--/i.test(text)) {
    console.error(`make_page.mjs: the ${name} text holds a sequence that would end its element`);
    process.exit(1);
  }
}
const policy = [
  "default-src 'none'",
  `script-src ${hash(playerScript)} ${hash(pageScript)} 'wasm-unsafe-eval'`,
  `style-src ${hash(styleText)}`,
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');
let html = read(template);
const put = (marker, text) => {
  if (html.split(marker).length !== 2) {
    console.error(`make_page.mjs: ${marker} must appear once in the template`);
    process.exit(1);
  }
  html = html.split(marker).join(text);
};
// Functions as replacements: no '$' pattern of replace() can touch the texts.
put('@CSP@', policy);
put('@STYLE@', styleText);
put('@DATA@', '<!--textstage:data-->');
put('@PLAYER@', playerScript);
put('@PAGE@', pageScript);
writeFileSync(out + '.tmp', html);
renameSync(out + '.tmp', out);
