// The online game in a real browser, the page served by a real ludo-server on loopback: the page
// starts at the sign-in like the desktop game, a guest signs in with a tap and plays a
// table against a bot to the results, a reload keeps the guest, and two tabs (two browser contexts, so two
// devices' storage) meet at a two-seat table, play it to the results and agree on the board.
// The autopilot plays (?args=--autopilot PLAN); its JSON lines arrive on the page's console.
// Needs the built page (scripts/web) in build-web/ or in LUDO_WEB_DIR.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gameUrl, watchGame, sceneShown, saveGameFolder, frames, colourAt, near, pagePoint, signInShown,
  countFramesAsked, framesAsked, twoTabsAtATable, bothToTheEnd, servePage } from './page.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const built = path.resolve(process.env.LUDO_WEB_DIR || path.join(repo, 'build-web'));
const shots = path.join(repo, 'docs/screenshots');

// The results under the advertisement shown after a match: its "Close" button (top right, grey
// at 545,100) is tapped once it is drawn, then the results are pictured in `file`.
async function pictureResults(page, file) {
  for (let i = 0; i < 150 && !near(await colourAt(page, 545, 100), [72, 79, 102]); i++) await frames(page, 2);
  const close = await pagePoint(page, 610, 80);
  await page.touchscreen.tap(close.x, close.y);
  await frames(page, 60);
  await page.screenshot({ path: path.join(shots, file) });
}

test('a guest signs in with a tap, plays a table against a bot to the results, and a reload keeps the guest', async (t) => {
  // The table for coins is the server's: its bot plays at the page's pace.
  const { server, browser } = await servePage(t, repo, built, ['--referee-time-scale', '20']);
  fs.mkdirSync(shots, { recursive: true });
  const page = await browser.newPage();
  const game = watchGame(page, 'page');

  // No arguments: the game itself, at the sign-in.
  await countFramesAsked(page);
  const opened = Date.now();
  await page.goto(gameUrl(server.url));
  await sceneShown(page, 'LoginSplash');
  while (!(await signInShown(page))) await frames(page, 2);
  console.log(`sign-in screen ${Date.now() - opened} ms after opening`);
  await page.screenshot({ path: path.join(shots, 'web-signin.png') });

  // A tap on "Play as guest", as a thumb gives it.
  const guest = await pagePoint(page, 360, 780);
  await page.touchscreen.tap(guest.x, guest.y);
  await sceneShown(page, 'MenuScene', 30000);
  await frames(page, 30);
  await page.screenshot({ path: path.join(shots, 'web-menu.png') });
  // A still menu rests: over a second of the tab's frames it asks only for the few that a
  // keep-alive answer or a changed label wakes (it asked for every one when it did not rest).
  const asked = await framesAsked(page);
  await frames(page, 60);
  const askedAtRest = (await framesAsked(page)) - asked;
  assert.ok(askedAtRest <= 15, `the menu at rest asked for ${askedAtRest} of the tab's 60 animation frames`);
  await saveGameFolder(page);

  // Opened again with a plan that has no sign-in step: the remembered guest signs in by itself.
  await page.goto(gameUrl(server.url, ['--autopilot', 'offline:2:1;auto', '--time-scale', '20']));
  const signedIn = await game.next('signed_in', 60000);
  assert.match(signedIn.id, /^[0-9A-F]{16}$/);
  const start = await game.next('match_start');
  assert.equal(start.seats.length, 2);
  const end = await game.next('match_end');
  assert.deepEqual([...end.places].sort(), [...start.seats].sort(), 'every seat has a place');
  assert.match(end.board, /^0=.*\|1=.*/);
  await pictureResults(page, 'web-offline-results.png');

  // And again: the same guest, not a new one.
  await saveGameFolder(page);
  await page.goto(gameUrl(server.url, ['--autopilot', 'idle']));
  const again = await game.next('signed_in', 60000);
  assert.equal(again.id, signedIn.id, 'the reload signed in a different player');
  assert.deepEqual(game.problems, []);
});

test('two tabs meet at a two-seat table, play to the results and agree on the board', async (t) => {
  // The referee's clocks and the bots' pauses run as fast as the pages' game time.
  const { server, browser } = await servePage(t, repo, built, ['--referee-time-scale', '4']);
  const url = gameUrl(server.url, ['--autopilot', 'guest;table:Quick:TwoPlayer:1;auto', '--time-scale', '4']);
  const { tabs } = await twoTabsAtATable(browser, url);
  await frames(tabs[0].page, 120);
  await tabs[0].page.screenshot({ path: path.join(shots, 'web-online-board.png') });

  const ends = await bothToTheEnd(tabs);
  assert.equal(ends[0].places.length, 2);
  await pictureResults(tabs[0].page, 'web-online-results.png');
  for (const tab of tabs) assert.deepEqual(tab.game.problems, []);
});
