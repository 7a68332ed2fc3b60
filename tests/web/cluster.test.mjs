// The page through a cluster's one entry: two tabs open the entry's address (HAProxy in front of
// the nodes, docs/CLUSTER.md), meet at a two-seat table wherever join-random puts it (a tab whose
// table is on another node follows the move through the same address), play to the results and
// agree on the board. Runs only inside a cluster with the page served by its nodes:
//   LUDO_NODE_ARGS="--web-root build-web --referee-time-scale 4" scripts/cluster 2 -- \
//     sh -c 'cd tests/web && node --test cluster.test.mjs'
// (scripts/web test does that); skips otherwise.
import test from 'node:test';
import assert from 'node:assert/strict';
import { launch, gameUrl, watchGame } from './page.mjs';

const entry = process.env.LUDO_CLUSTER_ENTRY;

test('two tabs through the cluster\'s one address meet at a table, play to the results and agree', {
  skip: entry ? false : 'not inside a cluster (LUDO_CLUSTER_ENTRY is not set)',
}, async (t) => {
  const browser = await launch();
  t.after(() => browser.close());
  const url = gameUrl(`http://${entry}`, ['--autopilot', 'guest;table:Quick:TwoPlayer:1;auto', '--time-scale', '4']);
  const tabs = await Promise.all(['a', 'b'].map(async (name) => {
    const page = await (await browser.createBrowserContext()).newPage();
    return { name, page, game: watchGame(page, name) };
  }));
  await Promise.all(tabs.map((tab) => tab.page.goto(url)));
  const ids = await Promise.all(tabs.map(async (tab) => (await tab.game.next('signed_in', 60000)).id));
  assert.notEqual(ids[0], ids[1], 'the two tabs signed in as one player');
  const starts = await Promise.all(tabs.map((tab) => tab.game.next('match_start', 120000)));
  assert.deepEqual(starts[0].seats, starts[1].seats, 'the tabs seat the players differently');
  assert.deepEqual([...starts[0].seats].sort(), [...ids].sort(), 'the tabs are not at one table');
  const ends = await Promise.all(tabs.map((tab) => tab.game.next('match_end', 600000)));
  assert.deepEqual(ends[0].places, ends[1].places, 'the tabs placed the players differently');
  assert.equal(ends[0].board, ends[1].board, 'the tabs ended on different boards');
  for (const tab of tabs) assert.deepEqual(tab.game.problems, []);
});
