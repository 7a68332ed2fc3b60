// The page's start-up against its floor: the time from opening to the first picture on the
// canvas (the page's data-first-frame, ms since it opened) of the game (build-web/, no arguments:
// the sign-in) and of a bare SDL2 page that draws a picture of quads and nothing else
// (build-web/bare/, bench/web/BarePage.cpp), each the median of RUNS loads in fresh tabs after a
// first cold one (the browser's cache warm, as for a returning player), taken in turns.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer, launch, gameUrl } from './page.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const built = path.resolve(process.env.LUDO_WEB_DIR || path.join(repo, 'build-web'));
const bare = path.resolve(process.env.LUDO_BARE_DIR || path.join(repo, 'build-web/bare'));
const runs = Number(process.env.RUNS || 9);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function firstFrame(browser, url) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.firstFrame, { timeout: 90000 });
  const ms = Number(await page.evaluate(() => document.body.dataset.firstFrame));
  await page.close();
  return ms;
}

const game = await startServer(repo, built);
const floor = await startServer(repo, bare);
const browser = await launch();
try {
  const times = { game: [], bare: [] };
  const cold = { game: await firstFrame(browser, gameUrl(game.url)), bare: await firstFrame(browser, `${floor.url}/`) };
  for (let i = 0; i < runs; i++) {
    times.game.push(await firstFrame(browser, gameUrl(game.url)));
    times.bare.push(await firstFrame(browser, `${floor.url}/`));
  }
  const g = median(times.game), b = median(times.bare);
  console.log(`first load: game ${cold.game.toFixed(0)} ms, bare page ${cold.bare.toFixed(0)} ms`);
  console.log(`median of ${runs} later loads: game ${g.toFixed(0)} ms, bare page ${b.toFixed(0)} ms, ratio ${(g / b).toFixed(2)}`);
  console.log(`game: ${times.game.map((t) => t.toFixed(0)).join(' ')}; bare: ${times.bare.map((t) => t.toFixed(0)).join(' ')}`);
} finally {
  await browser.close();
  game.stop();
  floor.stop();
}
