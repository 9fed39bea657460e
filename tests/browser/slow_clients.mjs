// Slow clients cannot starve the page: 200 connections to 127.0.0.1 drip their request
// headers one byte a second (each opened again when the server closes it) while a browser
// tab taps through making, restoring and deleting a backup. Every tap must be answered; the
// test prints how long the answers took. It stops by itself when the flow is done.
//
//   node slow_clients.mjs VELMORA_BINARY SCREENSHOT_FOLDER

import assert from 'node:assert/strict';
import { MODAL_SETTLE_MS, launchBrowser, makeDevice, runTest, screenHelpers, sleep,
  startVelmora } from './harness.mjs';
import { drip } from './dripping_clients.mjs';

const CONNECTIONS = 200;
const DRIP_MS = 1000;

await runTest('slow_clients', async ({ shots, atEnd }) => {
  const device = makeDevice();
  atEnd(device.remove);
  const velmora = await startVelmora(device.root);
  atEnd(() => velmora.server.kill('SIGKILL'));
  const drippers = drip(velmora.port, CONNECTIONS, { dripMs: DRIP_MS });
  atEnd(() => drippers.stop());
  const browser = await launchBrowser();
  atEnd(() => browser.close());
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  page.setDefaultTimeout(15000);
  const { element, rows, shot, version, waitForVersion } = screenHelpers(page, shots);

  // From the click to the screen that answers it; then a dialog it brought up may settle.
  const answers = [];
  // A refresh after the backup root changed may publish first, so the tap waits for the
  // screen it brings about: with an alert or sheet up (`modal`) or without.
  async function timedTap(text, modal) {
    const before = await version();
    const started = Date.now();
    await element(text).click();
    await waitForVersion(before);
    await page.locator(`#screen[data-modal="${modal}"]`).waitFor();
    answers.push(Date.now() - started);
    if (modal) await sleep(MODAL_SETTLE_MS);
  }

  // The drippers are all connected and sending before the first tap.
  await sleep(2 * DRIP_MS);
  assert.equal(drippers.open(), CONNECTIONS);
  await page.goto(velmora.address);
  await element('Got it').waitFor();
  await sleep(MODAL_SETTLE_MS);
  const upAfter = [['Got it', true], ['Got it', false], ['Backup', true], ['Backup All', true],
    ['No Thanks', false]];
  for (const [text, modal] of upAfter) await timedTap(text, modal);
  const [made] = await rows();
  for (const [text, modal] of [[made, true], ['Restore', false], ['Edit', false]]) {
    await timedTap(text, modal);
  }
  await timedTap(`Delete ${made}`, false);
  await timedTap('Delete', false);
  await shot('flow-done-beside-slow-clients');
  const stillOpen = drippers.open();
  drippers.stop();

  const sorted = [...answers].sort((a, b) => a - b);
  console.log(`taps: ${answers.length}; answered in ms: median ${sorted[sorted.length >> 1]}, ` +
    `slowest ${sorted[sorted.length - 1]}; slow connections: ${drippers.figures.opened} opened, ` +
    `${drippers.figures.closedByServer} closed by the server's deadline, ${stillOpen} open at the end`);
  assert.equal(answers.length, 10, 'every tap was answered');
  assert.ok(drippers.figures.closedByServer >= CONNECTIONS, 'the server closes slow requests');
});
