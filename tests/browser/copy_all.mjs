// "Copy all to this computer" beside the handset: the first click pulls every backup into the
// archive, with its progress shown while it runs, the summary as the result line and the
// archive line's count going up; a second click finds them unchanged. A device that is itself
// an archive is not offered the button, and an archive that cannot be written is a red line
// and a log line. Leaves screenshots at a desktop and a phone size.
//
//   node copy_all.mjs VELMORA_BINARY SCREENSHOT_FOLDER

import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { BACKUPS, LAYOUT, MODAL_SETTLE_MS, STACK, launchBrowser, makeDevice, runTest,
  screenHelpers, sleep, startVelmora } from './harness.mjs';

// Enough backups, one of them big, that the pull outlasts a few progress publications.
const NAMES = Array.from({ length: 40 }, (_, i) => `Layout ${String(i).padStart(2, '0')}`);
const BIG = 'x'.repeat(8 << 20);

await runTest('copy_all', async ({ shots, atEnd }) => {
  const files = {};
  for (const name of NAMES) {
    files[`${BACKUPS}/${name}.vlmr/${LAYOUT}`] = `<plist>${name}</plist>\n`;
    files[`${BACKUPS}/${name}.vlmr/${STACK}`] = name === NAMES[0] ? BIG : '<plist>stacks</plist>\n';
  }
  const device = makeDevice(files);
  atEnd(device.remove);
  const archive = mkdtempSync(path.join(tmpdir(), 'velmora-archive-'));
  atEnd(() => rmSync(archive, { recursive: true, force: true }));
  const browser = await launchBrowser();
  atEnd(() => browser.close());

  const open = async (velmora, viewport) => {
    const context = await browser.newContext({ viewport });
    context.setDefaultTimeout(60000);
    const page = await context.newPage();
    await page.goto(velmora.address);
    await page.locator('#screen[data-version]').waitFor();
    return page;
  };
  const dismissWarning = async (page, helpers) => {
    await sleep(MODAL_SETTLE_MS);
    while (await helpers.element('Got it').count() > 0) await helpers.tap('Got it');
  };
  const resultAfterClick = async (page, expected) => {
    await page.locator('#copy-all').click();
    await page.waitForFunction((text) => document.getElementById('result').textContent.startsWith(text),
      expected);
    return page.locator('#result');
  };

  const velmora = await startVelmora(device.root, ['--archive', archive]);
  atEnd(() => velmora.server.kill('SIGKILL'));
  const page = await open(velmora, { width: 1280, height: 800 });
  const helpers = screenHelpers(page, shots);
  await dismissWarning(page, helpers);
  assert.equal(await page.locator('#archive').isHidden(), true, 'never pulled: no archive line');

  // Every progress line the page drew while the pull ran.
  await page.evaluate(() => {
    window.progressSeen = [];
    const line = document.getElementById('copy-progress');
    new MutationObserver(() => {
      if (!line.hidden) window.progressSeen.push(line.textContent);
    }).observe(line, { attributes: true, childList: true, characterData: true, subtree: true });
  });
  const first = await resultAfterClick(page, `pulled ${NAMES.length} backups (${NAMES.length} new, 0 unchanged) into `);
  assert.equal(await first.evaluate((line) => line.classList.contains('failed')), false);
  const seen = await page.evaluate(() => window.progressSeen);
  assert.ok(seen.length > 0, 'the progress showed while the pull ran');
  assert.match(seen[0], new RegExp(`^Copying: \\d+ of ${NAMES.length} backups done, [\\d,]+ bytes?$`));
  assert.equal(await page.locator('#copy-progress').isHidden(), true, 'the progress goes at the end');
  await page.waitForFunction((count) => document.getElementById('archive').textContent
    .startsWith(`${count} of ${count} backups also on this computer`), NAMES.length);
  const location = (await first.textContent()).replace(/^.* into /, '');
  assert.equal(readFileSync(path.join(location, BACKUPS, `${NAMES[0]}.vlmr`, STACK), 'utf8'), BIG,
    'the archive holds the backup byte for byte');
  await helpers.shot('copied-all');

  await resultAfterClick(page, `pulled ${NAMES.length} backups (0 new, ${NAMES.length} unchanged) into ${location}`);

  const phone = await open(velmora, { width: 390, height: 844 });
  await phone.locator('#details-toggle').click();
  await phone.locator('#copy-all').scrollIntoViewIfNeeded();
  await phone.screenshot({ animations: 'disabled', path: path.join(shots, '02-copy-all-phone.png') });
  await phone.context().close();

  // The archived handset opened as a device: nothing to copy it into.
  const archived = await startVelmora(null, ['--archived', path.basename(location), '--archive', archive]);
  atEnd(() => archived.server.kill('SIGKILL'));
  const archivedPage = await open(archived, { width: 1280, height: 800 });
  await archivedPage.locator('#screen[data-version]').waitFor();
  assert.equal(await archivedPage.locator('#copy-all').isHidden(), true);
  await archivedPage.context().close();

  // An archive that is a file cannot be written: the failure is red and logged.
  const blocked = path.join(archive, 'not-a-folder');
  writeFileSync(blocked, '');
  const failing = await startVelmora(device.root, ['--archive', blocked]);
  atEnd(() => failing.server.kill('SIGKILL'));
  const failingPage = await open(failing, { width: 1280, height: 800 });
  const failingHelpers = screenHelpers(failingPage, shots);
  await dismissWarning(failingPage, failingHelpers);
  const failed = await resultAfterClick(failingPage, 'Copy all failed: ');
  assert.equal(await failed.evaluate((line) => line.classList.contains('failed')), true);
  const line = await failed.textContent();
  await failingPage.waitForFunction((text) => [...document.querySelectorAll('#log li')]
    .some((item) => item.textContent.includes(text)), line);
  await failingPage.screenshot({ animations: 'disabled', path: path.join(shots, '03-copy-all-failed.png') });
});
