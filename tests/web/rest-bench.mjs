// What the page costs at rest: the CPU seconds a second of the tab's renderer process (and of
// the browser's GPU process, which composites what it draws) over SECONDS (default 30) at the
// sign-in and at the menu, beside a blank tab's, and the animation frames the page asked for in
// that time. One tab at a time; LUDO_WEB_DIR names another build.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer, launch, gameUrl, sceneShown, signInShown, frames, pagePoint } from './page.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const built = path.resolve(process.env.LUDO_WEB_DIR || path.join(repo, 'build-web'));
const seconds = Number(process.env.SECONDS_AT_REST || 30);
const hz = 100;  // the kernel's clock ticks a second in /proc/PID/stat (USER_HZ)

// The browser's processes of one kind (renderer, gpu-process) under the browser's pid.
function processes(browserPid, type) {
  const all = fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p));
  const parent = new Map(), found = [];
  for (const pid of all) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parent.set(pid, stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch { /* gone */ }
  }
  const under = (pid) => {
    for (let p = pid, i = 0; p && p !== '0' && i < 20; p = parent.get(p), i++) if (p === String(browserPid)) return true;
    return false;
  };
  for (const pid of all) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (cmd.includes(`--type=${type}`) && under(pid)) found.push(pid);
    } catch { /* gone */ }
  }
  return found;
}
const cpuTicks = (pids) => pids.reduce((sum, pid) => {
  try {
    const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').slice(0).split(') ')[1].split(' ');
    return sum + Number(f[11]) + Number(f[12]);  // utime + stime
  } catch { return sum; }
}, 0);

// Counts the page's own requestAnimationFrame calls (the test's are made through the original).
const countFrames = () => {
  const original = window.requestAnimationFrame.bind(window);
  window.ludoAskedFrames = 0;
  window.ludoRealFrame = original;
  window.requestAnimationFrame = (cb) => {
    window.ludoAskedFrames++;
    return original(cb);
  };
};

async function measure(browser, what, open) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(countFrames);
  await open(page);
  await frames(page, 30);
  const pid = browser.process().pid;
  const renderers = processes(pid, 'renderer'), gpu = processes(pid, 'gpu-process');
  const asked0 = await page.evaluate(() => window.ludoAskedFrames);
  const r0 = cpuTicks(renderers), g0 = cpuTicks(gpu), t0 = Date.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const r1 = cpuTicks(renderers), g1 = cpuTicks(gpu), wall = (Date.now() - t0) / 1000;
  const asked = (await page.evaluate(() => window.ludoAskedFrames)) - asked0;
  const cores = (ticks) => (ticks / hz / wall).toFixed(4);
  console.log(`${what}: renderer ${cores(r1 - r0)} cores, gpu ${cores(g1 - g0)} cores, ` +
    `${(asked / wall).toFixed(1)} animation frames asked a second (${renderers.length} renderer processes)`);
  await page.close();
}

const server = await startServer(repo, built);
const browser = await launch();
try {
  for (const p of await browser.pages()) await p.close();
  await measure(browser, 'blank tab', (page) => page.goto('about:blank'));
  await measure(browser, 'sign-in', async (page) => {
    await page.goto(gameUrl(server.url));
    await sceneShown(page, 'LoginSplash');
    while (!(await signInShown(page))) await frames(page, 2);
  });
  await measure(browser, 'menu', async (page) => {
    await page.goto(gameUrl(server.url));
    await sceneShown(page, 'LoginSplash');
    while (!(await signInShown(page))) await frames(page, 2);
    const guest = await pagePoint(page, 360, 780);
    await page.touchscreen.tap(guest.x, guest.y);
    await sceneShown(page, 'MenuScene', 30000);
  });
} finally {
  await browser.close();
  server.stop();
}
