// The restart after a restore, seen in the browser: while the command runs the handset shows
// its working panel, nothing on it can be tapped, a page opened meanwhile is answered, and
// once the command ends the panel goes and the result line says how the restore went. Leaves
// screenshots of the working state in a desktop window and a phone-sized one.
//
//   node restart_progress.mjs VELMORA_BINARY SCREENSHOT_FOLDER

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { BACKUPS, LAYOUT, MODAL_SETTLE_MS, PREFERENCES, STACK, launchBrowser, makeDevice,
  runTest, screenHelpers, sleep, startVelmora } from './harness.mjs';

const WORKING = 'Restarting the home screen…';

await runTest('restart_progress', async ({ shots, atEnd }) => {
  const device = makeDevice({
    [`${BACKUPS}/Work.vlmr/${LAYOUT}`]: '<plist>work layout</plist>\n',
    [`${BACKUPS}/Work.vlmr/${STACK}`]: '<plist>work stacks</plist>\n',
  });
  atEnd(device.remove);
  const gateFolder = mkdtempSync(path.join(tmpdir(), 'velmora-restart-gate-'));
  atEnd(() => rmSync(gateFolder, { recursive: true, force: true }));
  const gate = path.join(gateFolder, 'go');
  // The restart lasts until the test lets it end.
  const velmora = await startVelmora(device.root,
    ['--restart-command', `while [ ! -e '${gate}' ]; do sleep 0.05; done; echo restarted`]);
  atEnd(() => velmora.server.kill('SIGKILL'));
  const browser = await launchBrowser();
  atEnd(() => browser.close());
  const open = async (width, height) => {
    const context = await browser.newContext({ viewport: { width, height } });
    context.setDefaultTimeout(15000);
    const page = await context.newPage();
    await page.goto(velmora.address);
    await page.locator('#screen[data-version]').waitFor();
    return page;
  };

  const desktop = await open(1280, 800);
  const { element, tap } = screenHelpers(desktop, shots);
  await sleep(MODAL_SETTLE_MS);
  while (await element('Got it').count() > 0) await tap('Got it');
  await tap('Work', { modal: true });
  await tap('Restore', { modal: false });

  const hud = (page) => page.locator('.kind-progressHUD');
  await hud(desktop).waitFor();
  assert.equal(await desktop.locator('.kind-label', { hasText: WORKING }).count(), 1);
  assert.equal(await desktop.locator('.kind-activityIndicator').count(), 1);
  assert.equal(await desktop.locator('#views .touchable').count(), 0, 'nothing can be tapped');
  assert.deepEqual([LAYOUT, STACK].map((file) => device.read(PREFERENCES, file)),
    ['<plist>work layout</plist>\n', '<plist>work stacks</plist>\n'], 'restored before the restart');

  // Opened while the command still runs: answered, with the working state.
  const phone = await open(390, 844);
  await hud(phone).waitFor();
  const sideways = await open(844, 390);
  await hud(sideways).waitFor();
  await desktop.screenshot({ path: path.join(shots, 'working-1280x800.png') });
  await phone.screenshot({ path: path.join(shots, 'working-390x844.png') });
  await sideways.screenshot({ path: path.join(shots, 'working-844x390.png') });
  // A command beside the screen is answered and does nothing while the restart runs.
  const before = await desktop.locator('#screen').getAttribute('data-version').then(Number);
  await desktop.locator('#undo').click();
  await desktop.waitForFunction((seen) => Number(document.getElementById('screen').dataset.version) > seen,
    before);
  assert.equal(await hud(desktop).count(), 1);

  writeFileSync(gate, 'go');
  await desktop.waitForFunction(() => document.getElementById('result').textContent.startsWith('Restored Work'));
  const result = await desktop.locator('#result').textContent();
  assert.match(result, /^Restored Work; the current files are in BACKUP_.*; the home screen restarted$/);
  assert.equal(await hud(desktop).count(), 0);
  await hud(phone).waitFor({ state: 'detached' });
  await hud(sideways).waitFor({ state: 'detached' });
  assert.ok(await element('Work').count() > 0, 'the rows take taps again');
  assert.match(velmora.log(), /Restart command: restarted/);
  assert.deepEqual([LAYOUT, STACK].map((file) => device.read(PREFERENCES, file)),
    ['<plist>work layout</plist>\n', '<plist>work stacks</plist>\n'], 'the undo did nothing');
  await desktop.screenshot({ path: path.join(shots, 'done-1280x800.png') });
});
