// The browser's network layer (fetch and WebSockets behind NetIo) against a real ludo-server that
// served the probe page: same-origin HTTP with statuses, an unreachable port, a refused socket
// path, and a realtime socket that answers a bad sign-in and closes when asked.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer, launch } from './page.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const probe = path.join(path.resolve(process.env.LUDO_WEB_DIR || path.join(repo, 'build-web')), 'net-probe');

test('the browser network layer talks to ludo-server', async (t) => {
  assert.ok(fs.existsSync(path.join(probe, 'ludo.html')), `no probe page in ${probe}: run scripts/web first`);
  const server = await startServer(repo, probe);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    server.stop();
  });
  const page = await browser.newPage();
  await page.goto(`${server.url}/`);
  const keys = ['healthz', 'login', 'unknown', 'unreachable', 'refusedClosed', 'closed'];
  await page.waitForFunction((k) => Module.probe && k.every((key) => key in Module.probe), { timeout: 60000 }, keys);
  const found = await page.evaluate(() => Module.probe);

  assert.equal(found.healthz, '200 {"status":"ok"}');
  assert.equal(found.unknown, '404');
  assert.match(found.login, /^400 .*"MalformedMessage"/);
  assert.match(found.unreachable, /^transport: cannot reach the server/);
  assert.equal(found.refusedOpened, undefined, 'a socket to an unknown path opened');
  assert.match(found.refusedClosed, /^cannot reach the server/);
  assert.equal(found.opened, 'yes');
  const answer = JSON.parse(found.answer);
  assert.equal(answer.op, 'error', found.answer);
  assert.equal(found.closed, 'closed by the client');
});
