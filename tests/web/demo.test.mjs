// The offline match in a real browser, the page served by ludo-server: the page loads, the board draws and moves, and the page
// reports no error. Needs the built page (scripts/web) in build-web/ or in LUDO_WEB_DIR.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { servePage } from './page.mjs';
import { decodePng, colourCount } from './png.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const built = path.resolve(process.env.LUDO_WEB_DIR || path.join(repo, 'build-web'));

// Waits for `count` animation frames of the page (the game draws one each).
const frames = (page, count) =>
  page.evaluate((n) => new Promise((resolve) => {
    const tick = () => (--n > 0 ? requestAnimationFrame(tick) : resolve());
    requestAnimationFrame(tick);
  }), count);

test('the offline match runs in the browser', async (t) => {
  const { server, browser } = await servePage(t, repo, built);
  const url = server.url;
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console error: ${m.text()} (${m.location().url || 'page'})`);
  });

  const opened = Date.now();
  await page.goto(`${url}/?args=--demo%204`);
  await page.waitForFunction(() => document.body.dataset.ludo === 'running', { timeout: 90000 });
  console.log(`page running ${Date.now() - opened} ms after opening`);
  const canvas = await page.$('#canvas');

  // The board animates: a later picture differs from an earlier one, and both are real drawings.
  const first = await canvas.screenshot();
  let later = first;
  for (let i = 0; i < 50 && later.equals(first); i++) {
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    later = await canvas.screenshot();
  }
  assert.ok(!later.equals(first), 'the picture did not change: the frame loop is not running');
  const picture = decodePng(later);
  assert.ok(picture.height > picture.width, `the canvas is not phone-shaped (${picture.width}x${picture.height})`);
  assert.ok(colourCount(picture) > 50, 'the canvas is nearly one colour: the board was not drawn');

  // A tap on the board is taken like a click and breaks nothing.
  const box = await canvas.boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  await frames(page, 60);
  fs.mkdirSync(path.join(repo, 'docs/screenshots'), { recursive: true });
  await page.screenshot({ path: path.join(repo, 'docs/screenshots/web-demo.png') });

  // The chat button (canvas 600,1252) opens the chat; its emoji row comes from the cut emoji font.
  await page.touchscreen.tap(box.x + (600 * box.width) / 720, box.y + (1252 * box.height) / 1280);
  await frames(page, 60);
  const chat = decodePng(await canvas.screenshot());
  const rowTop = Math.round((940 * chat.height) / 1280), rowHeight = Math.round((60 * chat.height) / 1280);
  const stride = chat.width * chat.channels;
  const row = { ...chat, pixels: chat.pixels.subarray(rowTop * stride, (rowTop + rowHeight) * stride) };
  assert.ok(colourCount(row) > 200, 'the chat shows no colour emoji'); // the board there: about 70
  await page.screenshot({ path: path.join(repo, 'docs/screenshots/web-chat.png') });
  assert.equal(await page.evaluate(() => document.body.dataset.ludo), 'running');
  assert.deepEqual(problems, []);
});

test('the game folder outlives a reload', async (t) => {
  const { server, browser } = await servePage(t, repo, built);
  const page = await browser.newPage();
  const running = () => page.waitForFunction(() => document.body.dataset.ludo === 'running', { timeout: 90000 });
  await page.goto(`${server.url}/?args=--demo%202`);
  await running();
  // Only what was written before the save is kept; the game saves on its own every two seconds.
  await page.evaluate(() => new Promise((resolve, reject) => {
    Module.FS.writeFile('/ludo-vorlo/kept.txt', 'still here');
    Module.ludoSave((err) => (err ? reject(err) : resolve()));
  }));
  await page.reload();
  await running();
  const kept = await page.evaluate(() => {
    try {
      return Module.FS.readFile('/ludo-vorlo/kept.txt', { encoding: 'utf8' });
    } catch (e) {
      return `missing (${e})`;
    }
  });
  assert.equal(kept, 'still here');
});
