// The page through a cluster's one entry: two tabs open the entry's address (HAProxy in front of
// the nodes, docs/CLUSTER.md), meet at a two-seat table wherever join-random puts it (a tab whose
// table is on another node follows the move through the same address), play to the results and
// agree on the board. Runs only inside a cluster with the page served by its nodes:
//   LUDO_NODE_ARGS="--web-root build-web --referee-time-scale 4" scripts/cluster 2 -- \
//     sh -c 'cd tests/web && node --test cluster.test.mjs'
// (scripts/web test does that); skips otherwise.
import test from 'node:test';
import assert from 'node:assert/strict';
import { launch, gameUrl, twoTabsAtATable, bothToTheEnd } from './page.mjs';

const entry = process.env.LUDO_CLUSTER_ENTRY;

test('two tabs through the cluster\'s one address meet at a table, play to the results and agree', {
  skip: entry ? false : 'not inside a cluster (LUDO_CLUSTER_ENTRY is not set)',
}, async (t) => {
  const browser = await launch();
  t.after(() => browser.close());
  const url = gameUrl(`http://${entry}`, ['--autopilot', 'guest;table:Quick:TwoPlayer:1;auto', '--time-scale', '4']);
  const { tabs } = await twoTabsAtATable(browser, url);
  const ends = await bothToTheEnd(tabs);
  assert.equal(ends[0].places.length, 2);
});
