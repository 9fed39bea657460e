// A crowd of slow clients cannot shut a tab out: 5,000 connections to the loopback drip
// their request headers a byte a second while a browser tab taps 20 times; every tap must
// be answered. It runs twice: under the descriptor limit this system gives velmora, and
// under a hard limit of 1,024, where the crowd cannot all be held and velmora must close
// the oldest of them to let the tab in. The times of the answers are printed, not judged.
// It stops by itself when both runs are done.
//
//   node slow_crowd.mjs VELMORA_BINARY SCREENSHOT_FOLDER

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launchBrowser, makeDevice, newScreenContext, runTest, screenHelpers, sleep,
  startVelmora } from './harness.mjs';
import { drip } from './dripping_clients.mjs';

const CONNECTIONS = 5000;
const DRIP_MS = 1000;
const TIGHT_LIMIT = 1024;
// A closed client comes back after a pause, as one that retries would: the crowd stays at
// its size without turning into a storm of connections.
const REOPEN_AFTER_MS = 1000;
// The crowd is all connected within this, or the run fails as it stands.
const CROWD_READY_MS = 20000;

// The taps and whether an alert or sheet is up after each: the two first-launch warnings,
// a backup made, the Backup sheet opened and cancelled seven times, then edit mode.
const TAPS = [['Got it', true], ['Got it', false], ['Backup', true], ['Backup All', true],
  ['No Thanks', false]];
for (let i = 0; i < 7; i += 1) TAPS.push(['Backup', true], ['Cancel', false]);
TAPS.push(['Edit', false]);

// This process holds the whole crowd as well as its own pipes and the browser's.
function ownDescriptorLimit() {
  const line = readFileSync('/proc/self/limits', 'utf8').split('\n')
    .find((l) => l.startsWith('Max open files'));
  return Number(line.split(/\s+/)[3]);
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

async function crowdAndTab({ shots, atEnd, browser, name, descriptorLimit }) {
  const device = makeDevice();
  atEnd(device.remove);
  const velmora = await startVelmora(device.root, [], { descriptorLimit });
  atEnd(() => velmora.server.kill('SIGKILL'));
  const drippers = drip(velmora.port, CONNECTIONS,
    { dripMs: DRIP_MS, reopenAfterMs: REOPEN_AFTER_MS });
  atEnd(() => drippers.stop());

  const readySince = Date.now();
  while (drippers.figures.connected < CONNECTIONS) {
    assert.ok(Date.now() - readySince < CROWD_READY_MS,
      `${name}: only ${drippers.figures.connected} of ${CONNECTIONS} slow clients connected`);
    await sleep(100);
  }
  // Every one has begun to drip before the tab comes.
  await sleep(2 * DRIP_MS);

  const context = await newScreenContext(browser);
  atEnd(() => context.close());
  const page = await context.newPage();
  const { element, shot, tap } = screenHelpers(page, shots);
  const loadStarted = Date.now();
  await page.goto(velmora.address);
  await element('Got it').waitFor();
  const loadedIn = Date.now() - loadStarted;
  const answers = [];
  for (const [text, modal] of TAPS) answers.push(await tap(text, { modal }));
  await shot(`${name}-taps-answered`);
  const stillOpen = drippers.open();
  drippers.stop();
  velmora.server.kill('SIGKILL');

  const { opened, closedByServer, cutShort } = drippers.figures;
  console.log(`${name}: page shown in ${loadedIn} ms; ${answers.length} taps answered in ms: ` +
    `median ${median(answers)}, slowest ${Math.max(...answers)}; slow clients: ${opened} opened, ` +
    `${closedByServer} closed by velmora (${cutShort} before its deadline), ` +
    `${stillOpen} open at the end`);
  assert.equal(answers.length, TAPS.length, 'every tap was answered');
  return { cutShort };
}

await runTest('slow_crowd', async ({ shots, atEnd }) => {
  assert.ok(ownDescriptorLimit() > CONNECTIONS + 500,
    `the test needs more than ${CONNECTIONS + 500} open descriptors (ulimit -Hn)`);
  const browser = await launchBrowser();
  atEnd(() => browser.close());
  await crowdAndTab({ shots, atEnd, browser, name: 'system-limit' });
  const tight = await crowdAndTab({ shots, atEnd, browser, name: 'tight-limit',
    descriptorLimit: TIGHT_LIMIT });
  assert.ok(tight.cutShort > 0, 'with too few descriptors, velmora closed the oldest slow clients');
});
