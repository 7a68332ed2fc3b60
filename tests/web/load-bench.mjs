// Page-load figures of the browser build: each file's size as sent (gzip, from ludo-server) and
// the time from opening the page (no arguments: the game) to the code running and to the sign-in
// screen drawn, for a cold first load and as the median of RUNS loads in fresh tabs (the
// browser's cache warm after the first, as for a returning player).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer, launch, gameUrl, sceneShown, signInShown, frames } from './page.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const built = path.resolve(process.env.LUDO_WEB_DIR || path.join(repo, 'build-web'));
const runs = Number(process.env.RUNS || 7);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = await startServer(repo, built);
const browser = await launch();
try {
  for (const f of ['ludo.html', 'ludo.js', 'ludo.wasm', 'ludo.data']) {
    const res = await fetch(`${server.url}/${f}`, { headers: { 'Accept-Encoding': 'gzip' } });
    const sent = Number(res.headers.get('content-length'));
    console.log(`${f}: ${(fs.statSync(path.join(built, f)).size / 1024).toFixed(0)} KB, sent ${(sent / 1024).toFixed(0)} KB (${res.headers.get('content-encoding') || 'plain'})`);
  }
  const running = [], signIn = [];
  let cold = null;
  for (let i = 0; i <= runs; i++) {
    const page = await browser.newPage();
    const start = Date.now();
    await page.goto(gameUrl(server.url));
    await page.waitForFunction(() => document.body.dataset.ludo === 'running', { timeout: 90000 });
    const ran = Date.now() - start;
    await sceneShown(page, 'LoginSplash');
    while (!(await signInShown(page))) await frames(page, 1);
    const shown = Date.now() - start;
    if (i === 0) cold = { ran, shown };
    else running.push(ran), signIn.push(shown);
    await page.close();
  }
  console.log(`first load: running ${cold.ran} ms, sign-in screen ${cold.shown} ms`);
  console.log(`median of ${runs} later loads: running ${median(running)} ms, sign-in screen ${median(signIn)} ms`);
} finally {
  await browser.close();
  server.stop();
}
