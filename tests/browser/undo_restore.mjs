// "Undo last restore" beside the handset: with nothing to undo it says so in red; after a
// restore it brings the earlier live files back byte for byte, and a second undo undoes the
// first. Leaves screenshots.
//
//   node undo_restore.mjs VELMORA_BINARY SCREENSHOT_FOLDER

import assert from 'node:assert/strict';
import { BACKUPS, LAYOUT, MODAL_SETTLE_MS, PREFERENCES, STACK, launchBrowser, makeDevice,
  newScreenContext, runTest, screenHelpers, sleep, startVelmora } from './harness.mjs';

await runTest('undo_restore', async ({ shots, atEnd }) => {
  const device = makeDevice({
    [`${BACKUPS}/Work.vlmr/${LAYOUT}`]: '<plist>work layout</plist>\n',
    [`${BACKUPS}/Work.vlmr/${STACK}`]: '<plist>work stacks</plist>\n',
  });
  atEnd(device.remove);
  const liveFiles = () => [LAYOUT, STACK].map((file) => device.read(PREFERENCES, file));
  const velmora = await startVelmora(device.root);
  atEnd(() => velmora.server.kill('SIGKILL'));
  const browser = await launchBrowser();
  atEnd(() => browser.close());
  const page = await (await newScreenContext(browser)).newPage();
  const { element, shot, tap } = screenHelpers(page, shots);
  const result = page.locator('#result');
  const undo = async (expected) => {
    await page.locator('#undo').click();
    await page.waitForFunction((text) => document.getElementById('result').textContent.startsWith(text),
      expected);
  };

  await page.goto(velmora.address);
  await page.locator('#screen[data-version]').waitFor();
  await sleep(MODAL_SETTLE_MS);
  while (await element('Got it').count() > 0) await tap('Got it');

  const before = liveFiles();
  await undo('Undo failed: there is no restore to undo');
  assert.equal(await result.evaluate((line) => line.classList.contains('failed')), true);
  assert.deepEqual(liveFiles(), before);
  await shot('nothing-to-undo');

  await tap('Work', { modal: true });
  await tap('Restore', { modal: false });
  await page.waitForFunction(() => document.getElementById('result').textContent.startsWith('Restored Work'));
  const restored = liveFiles();
  assert.deepEqual(restored, ['<plist>work layout</plist>\n', '<plist>work stacks</plist>\n']);

  await undo('Undid the restore of Work');
  assert.deepEqual(liveFiles(), before, 'the undo brings the earlier files back');
  assert.equal(await result.evaluate((line) => line.classList.contains('failed')), false);
  await shot('after-undo');

  await undo('Undid the restore of BACKUP_');
  assert.deepEqual(liveFiles(), restored, 'a second undo undoes the first');
});
