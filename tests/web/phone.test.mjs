// The page on a phone (390x844, touch): Escape and the back key never end the game, the board
// fills the screen's width, and a text field of the game raises the on-screen keyboard of its kind
// (the page's keyboard field is focused with the field's inputmode). Needs the built page
// (scripts/web) in build-web/ or in LUDO_WEB_DIR.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gameUrl, sceneShown, frames, pagePoint, signInShown, near, servePage } from './page.mjs';
import { decodePng } from './png.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const built = path.resolve(process.env.LUDO_WEB_DIR || path.join(repo, 'build-web'));
const shots = path.join(repo, 'docs/screenshots');

const keyboard = (page) =>
  page.evaluate(() => {
    const box = document.getElementById('keyboard');
    return { focused: document.activeElement === box, mode: box.getAttribute('inputmode'), type: box.type };
  });

test('on a phone Escape keeps the game, the board fills the width and a field raises its keyboard', async (t) => {
  const { server, browser } = await servePage(t, repo, built);
  fs.mkdirSync(shots, { recursive: true });
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));

  await page.goto(gameUrl(server.url));
  await sceneShown(page, 'LoginSplash');
  while (!(await signInShown(page))) await frames(page, 2);
  const canvas = await (await page.$('#canvas')).boundingBox();
  assert.equal(Math.round(canvas.width), 390, 'the canvas takes the whole width of the phone');

  // Escape at the sign-in, where no screen takes it: nothing ends.
  for (let i = 0; i < 3; i++) {
    await page.keyboard.press('Escape');
    await frames(page, 10);
  }
  assert.equal(await page.evaluate(() => document.body.dataset.ludo), 'running');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('status')).display), 'none');

  // "Sign in with e-mail": its dialog opens with the e-mail field focused and the keyboard up.
  const email = await pagePoint(page, 360, 950);
  await page.touchscreen.tap(email.x, email.y);
  await frames(page, 20);
  assert.deepEqual(await keyboard(page), { focused: true, mode: 'email', type: 'text' });
  // What the on-screen keyboard types reaches the game's field (no key presses, as on a phone).
  await page.evaluate(() => {
    const box = document.getElementById('keyboard');
    for (const ch of 'Ann@x.org') box.dispatchEvent(new InputEvent('input', { data: ch, inputType: 'insertText' }));
    box.dispatchEvent(new InputEvent('input', { inputType: 'deleteContentBackward' }));
  });
  await frames(page, 10);
  await page.screenshot({ path: path.join(shots, 'web-phone-keyboard.png') });
  // Escape closes the dialog (first the field, then the dialog), and the keyboard goes down.
  await page.keyboard.press('Escape');
  await frames(page, 5);
  assert.equal((await keyboard(page)).focused, false, 'the keyboard is lowered when the field loses the focus');
  await page.keyboard.press('Escape');
  await frames(page, 10);
  assert.ok(await signInShown(page), 'back at the sign-in choices');
  assert.equal(await page.evaluate(() => document.body.dataset.ludo), 'running');

  // The guest's menu: Escape there asks nothing and ends nothing in a page.
  const guest = await pagePoint(page, 360, 780);
  await page.touchscreen.tap(guest.x, guest.y);
  await sceneShown(page, 'MenuScene', 30000);
  await frames(page, 30);
  await page.keyboard.press('Escape');
  await frames(page, 20);
  assert.equal(await page.evaluate(() => document.body.dataset.ludo), 'running');
  await page.screenshot({ path: path.join(shots, 'web-phone-menu-escape.png') });
  assert.deepEqual(problems, []);
});

// The page's colour around the canvas (WebShell.html's background, the game's backdrop).
const band = [0x12, 0x18, 0x2c];

// The colour of a pixel of a viewport screenshot.
const pixel = (picture, x, y) => {
  const at = (y * picture.width + x) * picture.channels;
  return [...picture.pixels.subarray(at, at + 3)];
};

test('on a phone in portrait the page fills the screen and the menu reaches its bottom', async (t) => {
  const { server, browser } = await servePage(t, repo, built);
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  await page.goto(gameUrl(server.url));
  await sceneShown(page, 'LoginSplash');
  while (!(await signInShown(page))) await frames(page, 2);
  const guest = await pagePoint(page, 360, 780);
  await page.touchscreen.tap(guest.x, guest.y);
  await sceneShown(page, 'MenuScene', 30000);
  await frames(page, 30);
  const shot = await page.screenshot({ path: path.join(shots, 'web-phone-portrait.png') });
  const picture = decodePng(shot);
  const canvas = await (await page.$('#canvas')).boundingBox();
  assert.deepEqual([canvas.x, canvas.y, canvas.width, canvas.height].map(Math.round), [0, 0, 390, 844],
    'the canvas covers the whole screen');
  // No band of the page above or below: the screen's four corners show the canvas's own rounded
  // corners (its frame colour), where a letter-boxed canvas left the page's band.
  for (const [x, y] of [[1, 1], [picture.width - 2, 1], [1, picture.height - 2], [picture.width - 2, picture.height - 2]])
    assert.ok(!near(pixel(picture, x, y), band), `the corner ${x},${y} is the page's band, not the canvas`);
  // The menu's last row ("Sign out", in the middle of the screen's width) sits near the bottom:
  // 92% down, where a letter-boxed canvas left only the band.
  const y = Math.round(picture.height * 0.92);
  let drawn = 0;
  for (let x = 150; x < 240; x++) if (!near(pixel(picture, x, y), band)) drawn++;
  assert.ok(drawn > 80, `the menu's last row is not near the bottom (${drawn} of 90 pixels drawn at y=${y})`);
});
