// Hand-made animations for the player: frame pictures, the tile sheet and the block tables of
// an animation script, plus the two kinds of page around them.
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { encodePng } from './png.mjs';

export const REPO = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
// The player as the build made it, with the web site address in place of its placeholder;
// TESSELINK_PLAYER_SCRIPT runs the tests against another copy. ctest sets both variables.
export const PLAYER_PATH =
  process.env.TESSELINK_PLAYER_SCRIPT ?? join(REPO, 'build-test/src/web/generated/web/tesselink.js');
export const WEBSITE = process.env.TESSELINK_WEBSITE_URL ?? 'https://tesselink.example.org/';
if (!existsSync(PLAYER_PATH)) {
  throw new Error(
    `${PLAYER_PATH} is missing: build first (bash scripts/test.sh), or set TESSELINK_PLAYER_SCRIPT`,
  );
}

// The generator keeps 5 bits per channel and widens them back like this.
export const widen5 = (v) => (v << 3) | (v >> 2);
export const colour = (r, g, b) => [widen5(r), widen5(g), widen5(b), 255];

export class Picture {
  constructor(width, height, fill = [0, 0, 0, 255]) {
    this.width = width;
    this.height = height;
    this.data = new Uint8Array(width * height * 4);
    this.fillRect(0, 0, width, height, fill);
  }
  clone() {
    const copy = new Picture(this.width, this.height);
    copy.data.set(this.data);
    return copy;
  }
  pixel(x, y) {
    const at = (y * this.width + x) * 4;
    return Array.from(this.data.subarray(at, at + 4));
  }
  setPixel(x, y, rgba) {
    this.data.set(rgba, (y * this.width + x) * 4);
  }
  fillRect(x, y, w, h, rgba) {
    for (let row = y; row < y + h; row++) for (let col = x; col < x + w; col++) this.setPixel(col, row, rgba);
  }
  // Copies a w x h rectangle of `source` at (sx, sy) to (dx, dy) of this picture.
  blit(source, sx, sy, w, h, dx, dy) {
    for (let row = 0; row < h; row++)
      for (let col = 0; col < w; col++) this.setPixel(dx + col, dy + row, source.pixel(sx + col, sy + row));
  }
}

// frames: [{ duration, rects: [{ x, y, w, h, colour } | { x, y, w, h, restore: true }] }]
// Frame 0 always starts from a background picture shown by one block of the whole picture.
// A rect with `restore` puts back frame 0's pixels by pointing into frame 0's tile, as a
// reused block does. Other rects get a tile of their own, packed in rows of the sheet.
export function buildAnimation({ width, height, background, firstRects = [], frames }) {
  const first = new Picture(width, height, background);
  for (const r of firstRects) first.fillRect(r.x, r.y, r.w, r.h, r.colour);
  const pictures = [first];
  const tiles = [{ picture: first, at: [0, 0] }];
  const coords = [[[0, 0, width, height, 0, 0]]];
  let cursorX = 0;
  let cursorY = height;
  let shelf = 0;
  const sheetWidth = width + 8;
  for (const frame of frames.slice(1)) {
    const picture = pictures[pictures.length - 1].clone();
    const blocks = [];
    for (const r of frame.rects) {
      if (r.restore) {
        picture.blit(first, r.x, r.y, r.w, r.h, r.x, r.y);
        blocks.push([r.x, r.y, r.w, r.h, r.x, r.y]);
        continue;
      }
      picture.fillRect(r.x, r.y, r.w, r.h, r.colour);
      if (cursorX + r.w > sheetWidth) {
        cursorX = 0;
        cursorY += shelf;
        shelf = 0;
      }
      const tile = new Picture(r.w, r.h);
      tile.blit(picture, r.x, r.y, r.w, r.h, 0, 0);
      tiles.push({ picture: tile, at: [cursorX, cursorY] });
      blocks.push([cursorX, cursorY, r.w, r.h, r.x, r.y]);
      cursorX += r.w + 1;
      shelf = Math.max(shelf, r.h);
    }
    coords.push(blocks);
    pictures.push(picture);
  }
  const sheet = new Picture(sheetWidth, cursorY + shelf + 1, [0, 0, 0, 255]);
  for (const { picture, at } of tiles) sheet.blit(picture, 0, 0, picture.width, picture.height, at[0], at[1]);
  return { width, height, pictures, coords, durations: frames.map((f) => f.duration), sheet };
}

// The same animation with its sheet cut into bands of `rows` rows, as a sheet too tall for one
// picture is written: one picture per band, and every block that crosses a band's edge split
// into one block per band, each naming its band as a seventh number (left out for the first).
export function inPieces(animation, rows) {
  const { sheet } = animation;
  const pieces = [];
  for (let top = 0; top < sheet.height; top += rows) {
    const piece = new Picture(sheet.width, Math.min(rows, sheet.height - top));
    piece.blit(sheet, 0, top, sheet.width, piece.height, 0, 0);
    pieces.push(piece);
  }
  const coords = animation.coords.map((blocks) =>
    blocks.flatMap(([sx, sy, w, h, dx, dy]) => {
      const parts = [];
      for (let y = sy; y < sy + h; y = (Math.floor(y / rows) + 1) * rows) {
        const band = Math.floor(y / rows);
        const height = Math.min(sy + h, (band + 1) * rows) - y;
        const block = [sx, y - band * rows, w, height, dx, dy + (y - sy)];
        parts.push(band > 0 ? [...block, band] : block);
      }
      return parts;
    }),
  );
  return { ...animation, coords, pieces };
}

const BTN_STYLE =
  'float:none !important;font-family:Helvetica,Arial,sans-serif;white-space:nowrap;line-height:42px;border:1px solid #ffffff;display:inline;background-color:#ffffff;color:#363636;padding:4px 12px 4px 12px;font-size:1.0em;margin:auto;text-align:center;text-decoration:none;vertical-align:middle;cursor:pointer;-webkit-transition:all .3s ease;-moz-transition:all .3s ease;transition:all .3s ease;outline:none;';
export const LAB_STYLE =
  'top:8px;left:240px;background:#000000;font-weight:normal;color:#ffffff;padding:6px 16px 6px 16px;';

const table = (value) => JSON.stringify(value);

// The sheet's address in the animation script: one name, or one per piece ("NAME-2.png" ...).
export const pieceNames = (name, animation) =>
  (animation.pieces ?? [animation.sheet]).map((_, k) => (k === 0 ? name : `${name}-${k + 1}`) + '.png');
const sheetSource = (name, animation) =>
  animation.pieces ? JSON.stringify(pieceNames(name, animation)) : `"${name}.png"`;

// The 16 lines of an animation script. `labStyle` turns the last line into a live assignment.
export function animationScriptLines({
  id,
  sheetName,
  speed = '1.0',
  animation,
  chapters = [],
  position = 'below',
  buttonWeight = 'normal',
  labStyle,
}) {
  const q = `"${id}"`;
  const chapterTable = '[' + chapters.map(([text, frame]) => `["${text}",${frame}]`).join(',') + ']';
  const labLine = `Tesselink_lab_style[${q}] = '${labStyle ?? LAB_STYLE}';`;
  return [
    '// This code has been generated with Tesselink',
    `// Download and more info: ${WEBSITE}`,
    `Tesselink_id = ${q};`,
    `Tesselink_img_src[${q}] = ${sheetSource(sheetName, animation)};`,
    `Tesselink_delay[${q}] = ${speed};`,
    `Tesselink_blocs_durations[${q}]=${table(animation.durations)};`,
    `Tesselink_blocs_coords[${q}]=${table(animation.coords)};`,
    `Tesselink_width[${q}] = ${animation.width};`,
    `Tesselink_height[${q}] = ${animation.height};`,
    `Tesselink_btns[${q}] = ${chapterTable};`,
    `Tesselink_btns_style[${q}] = '${BTN_STYLE}';`,
    `Tesselink_btns_hover[${q}] = 'border:1px solid #ff712c;background-color:#f8f8f8;';`,
    `Tesselink_btns_pos[${q}] = '${position}';`,
    `Tesselink_btns_col[${q}] = '#ff712c';`,
    `Tesselink_btns_fw[${q}] = '${buttonWeight}';`,
    labStyle === undefined ? '//' + labLine : labLine,
  ];
}

function pageHead(title) {
  return [
    '<!doctype html>',
    '<!--[if IE]><html lang="en" class="ie"><![endif]-->',
    '<html lang="en">',
    '<head>',
    '  <meta charset="utf-8">',
    `  <title>${title}</title>`,
    '  <link rel="icon" href="data:,">',
    '  <style rel="stylesheet" type="text/css">body {font-family:Helvetica,sans-serif;}</style>',
    '</head>',
    '<body>',
    `  <h1>${title}</h1>`,
  ];
}
const pageTail = ['  <hr/>', '</body>', '</html>'];

export const embedTag = (id, scriptName) =>
  `<script id="Tesselink" data-ref="${id}" data-js="${scriptName}" src="tesselink.js"></script>`;

// Each line trimmed and joined without separator, the way the self-contained page carries scripts.
export const joinTrimmed = (lines) => lines.map((line) => line.trim()).join('');
export const splitLines = (text) => text.split(/\r\n|\n|\r/).filter((line, i, all) => i < all.length - 1 || line !== '');

export function standalonePageLines(title, embeds, { between = [] } = {}) {
  const body = [];
  embeds.forEach(({ id, scriptName }, i) => {
    if (i > 0) body.push(...between);
    body.push('  ' + embedTag(id, scriptName));
  });
  return [...pageHead(title), ...body, ...pageTail];
}

// `sheetBase64`: the sheet, or an array of its pieces, each carried as a data URL of its own.
export function selfContainedPageLines({ title, appTitle = 'tesselink', id, scriptName, playerLines, scriptLines, sheetBase64, extra = [] }) {
  const url = (base64) => `"data:image/png;base64,${base64}"`;
  const source = Array.isArray(sheetBase64) ? '[' + sheetBase64.map(url).join(',') + ']' : url(sheetBase64);
  const data =
    joinTrimmed(scriptLines.slice(4).filter((line) => !line.startsWith('//'))) +
    `Tesselink_img_src["${id}"] = ${source};`;
  return [
    ...pageHead(title),
    ...extra,
    `  <script id="${appTitle}" data-ref="${id}" data-js="${scriptName}" type="text/javascript">`,
    'function Tesselink_init_allinone() {',
    data,
    `Tesselink_insertdiv("${id}");`,
    '}',
    joinTrimmed(playerLines),
    '  </script>',
    ...pageTail,
  ];
}

export const writeLines = (path, lines) => writeFileSync(path, lines.map((l) => l + '\r\n').join(''));

export function makeFolder(prefix = 'tesselink-player-') {
  return mkdtempSync(join(tmpdir(), prefix));
}

// Writes the sheet (or its pieces), the animation script and a copy of the player into `folder`.
export function writeAnimationFiles(folder, { id, name, animation, ...scriptOptions }) {
  mkdirSync(folder, { recursive: true });
  const pictures = animation.pieces ?? [animation.sheet];
  pieceNames(name, animation).forEach((file, k) => writeFileSync(join(folder, file), encodePng(pictures[k])));
  writeLines(join(folder, name + '.js'), animationScriptLines({ id, sheetName: name, animation, ...scriptOptions }));
  copyFileSync(PLAYER_PATH, join(folder, 'tesselink.js'));
  return { id, scriptName: name + '.js' };
}
