// Starts ludo-server on loopback serving the built page, and opens pages in headless Chromium.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

/// ludo-server (LUDO_SERVER_BIN, or the desktop build's) with --web-root, at a port the OS
/// chooses; resolves once it has written its address.
export async function startServer(repo, webRoot) {
  const bin = process.env.LUDO_SERVER_BIN || path.join(repo, 'build/server/ludo-server');
  if (!fs.existsSync(bin)) throw new Error(`no ludo-server at ${bin}: build it with scripts/build release`);
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'ludo-web-test-'));
  const child = spawn(bin, ['--port', '0', '--data-dir', data, '--web-root', webRoot, '--quiet'],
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

/// Headless Chromium (CHROMIUM names another binary); the sandbox is left out only as root.
export async function launch() {
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--autoplay-policy=no-user-gesture-required', '--mute-audio'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args,
    defaultViewport: { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true } });
}
