// Starts ludo-server on loopback serving the built page, and opens pages in headless Chromium.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { decodePng } from './png.mjs';

/// ludo-server (LUDO_SERVER_BIN, or the desktop build's) with --web-root, at a port the OS
/// chooses, and `extraArgs`; resolves once it has written its address.
export async function startServer(repo, webRoot, extraArgs = []) {
  const bin = process.env.LUDO_SERVER_BIN || path.join(repo, 'build/server/ludo-server');
  if (!fs.existsSync(bin)) throw new Error(`no ludo-server at ${bin}: build it with scripts/build release`);
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'ludo-web-test-'));
  const child = spawn(bin, ['--port', '0', '--data-dir', data, '--web-root', webRoot, '--quiet', ...extraArgs],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const addressFile = path.join(data, 'server.address');
  const address = await new Promise((resolve, reject) => {
    child.on('exit', (code) => reject(new Error(`ludo-server stopped (${code}): ${stderr}`)));
    const look = () => {
      const text = fs.existsSync(addressFile) ? fs.readFileSync(addressFile, 'utf8').trim() : '';
      if (text) resolve(text);
      else setTimeout(look, 50);
    };
    look();
  });
  return {
    url: `http://${address}`,
    stop: () => {
      child.kill('SIGTERM');
      fs.rmSync(data, { recursive: true, force: true });
    },
  };
}

/// The built page served by a ludo-server (with `extraArgs`) and a browser to open it, both
/// stopped when test `t` ends. Fails at once when the page is not built.
export async function servePage(t, repo, built, extraArgs = []) {
  if (!fs.existsSync(path.join(built, 'ludo.html'))) throw new Error(`no ludo.html in ${built}: run scripts/web first`);
  const server = await startServer(repo, built, extraArgs);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    server.stop();
  });
  return { server, browser };
}

/// Headless Chromium (CHROMIUM names another binary); the sandbox is left out only as root.
export async function launch() {
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--autoplay-policy=no-user-gesture-required', '--mute-audio'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args,
    defaultViewport: { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true } });
}

/// The page's address for these game arguments (`?args=`, space separated, as on a command line).
export const gameUrl = (base, args = []) =>
  args.length ? `${base}/?args=${encodeURIComponent(args.join(' '))}` : `${base}/`;

/// Watches a game page: the autopilot's JSON lines (it prints one object a line to the console)
/// and the page's errors. `next(event)` resolves with the first line of that event not taken yet,
/// and fails at once when the page reports an error or an autopilot "error" line.
export function watchGame(page, name) {
  const lines = [];
  const problems = [];
  const waiters = new Set();
  const wake = () => waiters.forEach((w) => w());
  page.on('console', (m) => {
    const text = m.text();
    if (m.type() === 'error') problems.push(`${name}: console error: ${text}`);
    if (text.startsWith('{"event"')) lines.push(JSON.parse(text));
    wake();
  });
  page.on('pageerror', (e) => {
    problems.push(`${name}: page error: ${e.message}`);
    wake();
  });
  let taken = 0;
  const next = (event, timeoutMs = 240000) =>
    new Promise((resolve, reject) => {
      const look = () => {
        const error = lines.find((l) => l.event === 'error');
        const failed = problems[0] || (error && `${name}: ${error.what}`);
        if (failed) return done(() => reject(new Error(failed)));
        const i = lines.findIndex((l, at) => at >= taken && l.event === event);
        if (i >= 0) {
          taken = i + 1;
          return done(() => resolve(lines[i]));
        }
      };
      const timer = setTimeout(() => done(() => reject(new Error(`${name}: no "${event}" line within ${timeoutMs} ms; ` +
        `lines so far: ${lines.map((l) => l.event).join(' ')}`))), timeoutMs);
      const done = (settle) => {
        clearTimeout(timer);
        waiters.delete(look);
        settle();
      };
      waiters.add(look);
      look();
    });
  return { lines, problems, next };
}

/// Waits until the page shows that scene (the page's read-only data-scene).
export const sceneShown = (page, scene, timeout = 90000) =>
  page.waitForFunction((s) => document.body.dataset.scene === s, { timeout }, scene);

/// Writes the page's game folder to the browser's storage now (the page does so on its own every
/// two seconds and when it is hidden; a test cannot wait on a timer).
export const saveGameFolder = (page) =>
  page.evaluate(() => new Promise((resolve, reject) => Module.ludoSave((err) => (err ? reject(err) : resolve()))));

// Waits for `count` animation frames of the tab (the game takes one when it has something to
// show; at rest it takes none). Not counted by countFramesAsked.
export const frames = (page, count) =>
  page.evaluate((n) => new Promise((resolve) => {
    const next = window.ludoTestFrame || requestAnimationFrame;
    const tick = () => (--n > 0 ? next(tick) : resolve());
    next(tick);
  }), count);

/// Counts the animation frames the page asks the browser for from now on (call before `goto`);
/// framesAsked(page) reads the count.
export const countFramesAsked = (page) =>
  page.evaluateOnNewDocument(() => {
    const original = window.requestAnimationFrame.bind(window);
    window.ludoTestFrame = original;
    window.ludoFramesAsked = 0;
    window.requestAnimationFrame = (cb) => {
      window.ludoFramesAsked++;
      return original(cb);
    };
  });
export const framesAsked = (page) => page.evaluate(() => window.ludoFramesAsked);

// A canvas point (720x1280) on the page's letter-boxed canvas.
export async function pagePoint(page, x, y) {
  const box = await (await page.$('#canvas')).boundingBox();
  return { x: box.x + (x * box.width) / 720, y: box.y + (y * box.height) / 1280 };
}

// The colour of a canvas point (720x1280).
export async function colourAt(page, x, y) {
  const picture = decodePng(await (await page.$('#canvas')).screenshot());
  const px = Math.round((x * picture.width) / 720), py = Math.round((y * picture.height) / 1280);
  const at = (py * picture.width + px) * picture.channels;
  return [...picture.pixels.subarray(at, at + 3)];
}
export const near = (colour, wanted) => colour.every((c, i) => Math.abs(c - wanted[i]) < 25);

// Whether the sign-in screen is drawn: its green "Play as guest" button (centred at 360,780),
// looked at left of its label.
export async function signInShown(page) {
  const [r, g, b] = await colourAt(page, 130, 760);
  return g > r + 60 && g > b + 30;
}

/// Two tabs in browser contexts of their own (each its own storage, as two phones) opening `url`:
/// they sign in as two players and meet at one table. Resolves with the tabs and their starts.
export async function twoTabsAtATable(browser, url) {
  const tabs = await Promise.all(['a', 'b'].map(async (name) => {
    const page = await (await browser.createBrowserContext()).newPage();
    return { name, page, game: watchGame(page, name) };
  }));
  await Promise.all(tabs.map((tab) => tab.page.goto(url)));
  const ids = await Promise.all(tabs.map(async (tab) => (await tab.game.next('signed_in', 60000)).id));
  if (ids[0] === ids[1]) throw new Error('the two tabs signed in as one player');
  const starts = await Promise.all(tabs.map((tab) => tab.game.next('match_start', 120000)));
  if (JSON.stringify(starts[0].seats) !== JSON.stringify(starts[1].seats)) throw new Error('the tabs seat the players differently');
  if (JSON.stringify([...starts[0].seats].sort()) !== JSON.stringify([...ids].sort()))
    throw new Error('the tabs are not at one table');
  return { tabs, starts };
}

/// Both tabs play to the results: resolves with their ends once they agree on places and board.
export async function bothToTheEnd(tabs) {
  const ends = await Promise.all(tabs.map((tab) => tab.game.next('match_end', 600000)));
  if (JSON.stringify(ends[0].places) !== JSON.stringify(ends[1].places)) throw new Error('the tabs placed the players differently');
  if (ends[0].board !== ends[1].board) throw new Error('the tabs ended on different boards');
  for (const tab of tabs) if (tab.game.problems.length) throw new Error(`${tab.name}: ${tab.game.problems.join('; ')}`);
  return ends;
}
