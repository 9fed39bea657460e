// The whole program in a real browser, as a person uses it: starts velmora on a fresh
// temporary device root, opens the address it prints in Debian's Chromium, dismisses the
// two first-launch warnings, makes a date-stamped and a named backup by tapping and typing,
// restores one (and checks the live files and the safety backup on disk), renames and
// deletes a backup, and leaves screenshots in the folder it is given.
//
//   node screen_flow.mjs VELMORA_BINARY SCREENSHOT_FOLDER

import assert from 'node:assert/strict';
import { existsSync, readdirSync, writeFileSync } from 'node:fs';
import { BACKUPS, LAYOUT, PREFERENCES, STACK, launchBrowser, makeDevice, newScreenContext,
  runTest, screenHelpers, startVelmora } from './harness.mjs';

const STAMP = /^[A-Z][a-z]{2} \d{2}th \d{2}:\d{2}\.\d{2}$/;

await runTest('screen_flow', async ({ shots, atEnd }) => {
  const device = makeDevice();
  atEnd(device.remove);
  const velmora = await startVelmora(device.root);
  atEnd(() => velmora.server.kill('SIGKILL'));
  const browser = await launchBrowser();
  atEnd(() => browser.close());
  const context = await newScreenContext(browser);
  const page = await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error));
  const { element, rows, shot, tap } = screenHelpers(page, shots);
  async function typeInto(text) {
    await page.locator('input.view').click();
    await page.keyboard.type(text);
  }

  await page.goto(velmora.address);
  await element('Got it').waitFor();
  assert.equal(new URL(page.url()).hash, '', 'the token leaves the address bar');
  await shot('first-launch-warning');
  await tap('Got it');
  // The backup root was missing too, so the warning comes once more.
  await tap('Got it');
  assert.equal(await element('Got it').count(), 0);

  // A second tab of the same origin finds the token in the origin's storage.
  const other = await context.newPage();
  await other.goto(new URL('/', velmora.address).href);
  await other.locator('.touchable[data-tap-text="Backup"]').waitFor();
  // Back to the first tab: a tab in the background gets its frames throttled.
  await page.bringToFront();

  // A date-stamped backup of the home screen.
  await tap('Backup');
  await shot('backup-sheet');
  await tap('Backup Home Screen');
  await page.getByText('Do you want to give your backup file a name?').waitFor();
  await tap('No Thanks');
  const [stamped] = await rows();
  assert.match(stamped, STAMP);
  assert.deepEqual(readdirSync(device.path(BACKUPS, `${stamped}.vlmr`)), [LAYOUT]);
  await other.locator(`.touchable[data-tap-text="${stamped}"]`).waitFor();

  // A named backup of both files.
  await tap('Backup');
  await tap('Backup All');
  await tap('Yes');
  await typeInto('Before update');
  await shot('name-prompt');
  await tap('Done');
  assert.deepEqual((await rows()).sort(), [stamped, 'Before update'].sort());
  assert.equal(device.read(BACKUPS, 'Before update.vlmr', STACK), '<plist>stacks as they were</plist>\n');

  // The live files change; restoring the named backup brings them back.
  writeFileSync(device.path(PREFERENCES, LAYOUT), '<plist>layout changed since</plist>\n');
  writeFileSync(device.path(PREFERENCES, STACK), '<plist>stacks changed since</plist>\n');
  await tap('Before update');
  await page.getByText('Are you sure you want to restore to backup?').waitFor();
  // Red 0.7 at alpha 0.7, give or take the rounding to 8 bits a channel.
  const tinted = await page.locator('.view').evaluateAll((views) => views.some((view) => {
    const [r, g, b, a] = (getComputedStyle(view).backgroundColor.match(/[\d.]+/g) || []).map(Number);
    return Math.abs(r - 178.5) <= 1 && g === 0 && b === 0 && Math.abs(a - 0.7) < 0.01;
  }));
  assert.ok(tinted, 'the restore confirmation is tinted red');
  await shot('restore-confirmation');
  await tap('Restore');
  // Another publication (the watch on the backup root) may answer the tap first; the safety
  // backup's row shows that the restore is done.
  await page.locator('.kind-cell.touchable[data-tap-text^="BACKUP_"]').waitFor();
  for (const file of [LAYOUT, STACK]) {
    assert.equal(device.read(PREFERENCES, file), device.read(BACKUPS, 'Before update.vlmr', file), file);
  }
  const safety = (await rows()).filter((name) => name.startsWith('BACKUP_'));
  assert.equal(safety.length, 1, 'one safety backup row');
  assert.equal(device.read(BACKUPS, `${safety[0]}.vlmr`, LAYOUT), '<plist>layout changed since</plist>\n');
  await shot('list-after-restore');

  // Rename the date-stamped backup.
  await tap('Edit');
  await tap('Rename');
  await tap(stamped);
  await page.getByText('Rename File').waitFor();
  await typeInto('Nightly');
  await tap('Rename');
  await tap('Done');
  assert.ok((await rows()).includes('Nightly'));
  assert.ok(existsSync(device.path(BACKUPS, 'Nightly.vlmr', LAYOUT)));
  assert.ok(!existsSync(device.path(BACKUPS, `${stamped}.vlmr`)));

  // Delete it.
  await tap('Edit');
  await tap('Delete Nightly');
  await shot('delete-confirmation');
  await tap('Delete');
  assert.deepEqual((await rows()).sort(), ['Before update', safety[0]].sort());
  assert.ok(!existsSync(device.path(BACKUPS, 'Nightly.vlmr')));
  await shot('list');
  await other.locator('.touchable[data-tap-text="Nightly"]').waitFor({ state: 'detached' });
  // The other tab's answers leave out the side panel while it has it; it shows this one's.
  const sideOf = async (tab) => JSON.stringify(await tab.locator('#result, #files').allTextContents());
  const wanted = await sideOf(page);
  assert.match(wanted, /Deleted Nightly/);
  for (let i = 0; i < 50 && (await sideOf(other)) !== wanted; i++) await other.waitForTimeout(100);
  assert.equal(await sideOf(other), wanted, 'the other tab shows the same side panel');

  assert.deepEqual(pageErrors, [], 'the page runs without errors');
  await browser.close();
  const stopping = Date.now();
  velmora.server.kill('SIGINT');
  const { code } = await velmora.exited;
  console.log(`velmora stopped ${Date.now() - stopping} ms after SIGINT`);
  assert.equal(code, 0, 'velmora stops cleanly on SIGINT');
});
