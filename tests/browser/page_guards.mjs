// What guards a person's intent on the page: a double-click on a row does not also press
// the Restore button that comes up over it, Escape cancels a sheet or an alert, Tab walks
// the screen in reading order, a name cut by its row ends in an ellipsis, a short window
// scrolls rather than shrinking the handset, and the notice of a vanished server stays clear of it.
//
//   node page_guards.mjs VELMORA_BINARY SCREENSHOT_FOLDER

import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { BACKUPS, LAYOUT, PREFERENCES, STACK, MODAL_SETTLE_MS, launchBrowser, makeDevice,
  newScreenContext, runTest, screenHelpers, sleep, startVelmora } from './harness.mjs';

const LONG_NAME = 'A name of sixty characters that no row of the list can hold!';
const NAMES = ['Alpha', 'Bravo', 'Charlie', 'Delta', LONG_NAME];

await runTest('page_guards', async ({ shots, atEnd }) => {
  assert.equal(LONG_NAME.length, 60);
  const files = {};
  for (const name of NAMES) files[`${BACKUPS}/${name}.vlmr/${LAYOUT}`] = `<plist>${name}</plist>\n`;
  const device = makeDevice(files);
  atEnd(device.remove);
  const liveFiles = () => [LAYOUT, STACK].map((file) => device.read(PREFERENCES, file));
  const backups = () => readdirSync(device.path(BACKUPS)).sort();
  const velmora = await startVelmora(device.root);
  atEnd(() => velmora.server.kill('SIGKILL'));
  const browser = await launchBrowser();
  atEnd(() => browser.close());
  const context = await newScreenContext(browser);
  const page = await context.newPage();
  const { element, rows, shot, tap, version, waitForVersion } = screenHelpers(page, shots);
  const logLines = () => page.locator('#log li span').allTextContents();

  await page.goto(velmora.address);
  await element('Got it').waitFor();
  await sleep(MODAL_SETTLE_MS);
  await tap('Got it');
  assert.deepEqual((await rows()).sort(), [...NAMES].sort());
  const liveBefore = liveFiles();
  const backupsBefore = backups();

  // Escape on the backup-kind sheet, then on the name prompt.
  await tap('Backup');
  let logBefore = await logLines();
  await page.keyboard.press('Escape');
  await element('Backup All').waitFor({ state: 'detached' });
  assert.deepEqual(await logLines(), logBefore, 'cancelling the sheet logs nothing');
  await tap('Backup');
  await tap('Backup All');
  await tap('Yes');
  await page.keyboard.type('Not wanted');
  await page.locator('input.view').waitFor();
  await sleep(MODAL_SETTLE_MS);
  logBefore = await logLines();
  await page.keyboard.press('Escape');
  await page.locator('input.view').waitFor({ state: 'detached' });
  assert.deepEqual((await logLines()).slice(logBefore.length), ['Canceled Name File']);
  assert.deepEqual(backups(), backupsBefore, 'nothing is made');

  let seen;
  // Tab walks the bar buttons, then the rows, top to bottom and left to right.
  const focusable = await page.locator('.touchable').count();
  // A click beside the handset puts the start of the Tab walk before the screen.
  await page.mouse.click(5, 5);
  const walked = [];
  for (let i = 0; i < focusable; i += 1) {
    await page.keyboard.press('Tab');
    walked.push(await page.evaluate(() => {
      const box = document.activeElement.getBoundingClientRect();
      return { text: document.activeElement.dataset.tapText, top: box.top, left: box.left };
    }));
  }
  assert.deepEqual(walked.map((stop) => stop.text).sort(), ['Backup', 'Edit', ...NAMES].sort());
  for (let i = 1; i < walked.length; i += 1) {
    const [a, b] = [walked[i - 1], walked[i]];
    const sameLine = Math.abs(a.top - b.top) < 2;
    assert.ok(sameLine ? a.left < b.left : a.top < b.top, `Tab from ${a.text} to ${b.text}`);
  }
  assert.ok(NAMES.includes(walked[walked.length - 1].text), 'the rows come after the bar');

  // Where the restore confirmation's Restore button lies, and the row under it.
  await tap(NAMES[0]);
  const restore = await element('Restore').boundingBox();
  const point = { x: restore.x + restore.width / 2, y: restore.y + restore.height / 2 };
  seen = await version();
  await page.keyboard.press('Escape');
  await waitForVersion(seen);
  const under = await page.evaluate(({ x, y }) => document.elementsFromPoint(x, y)
    .map((element) => element.dataset.tapText).find((text) => text), point);
  assert.ok(NAMES.includes(under), `a row lies under the Restore button, not ${under}`);

  // A double-click there, as the browser makes it and as two clicks 150 ms apart: the first
  // click selects the row, the second must not press Restore.
  for (const [how, clickTwice] of [
    ['double-click', () => page.mouse.dblclick(point.x, point.y)],
    ['two clicks 150 ms apart', async () => {
      await page.mouse.click(point.x, point.y);
      await sleep(150);
      await page.mouse.click(point.x, point.y);
    }],
  ]) {
    seen = await version();
    await clickTwice();
    await waitForVersion(seen + 1);
    await sleep(MODAL_SETTLE_MS);
    assert.equal(await element('Restore').count(), 1, `${how}: the confirmation is still up`);
    assert.deepEqual(liveFiles(), liveBefore, `${how}: the live files are untouched`);
    assert.deepEqual(backups(), backupsBefore, `${how}: no safety backup is made`);
    assert.ok(!(await logLines()).some((line) => line.startsWith('Replacing')), how);
    await shot(`after-${how.replace(/ /g, '-')}`);
    seen = await version();
    await page.keyboard.press('Escape');
    await waitForVersion(seen);
  }

  // In edit mode the long name is cut where its row ends, with an ellipsis.
  await tap('Edit');
  const label = page.locator('.kind-label', { hasText: LONG_NAME });
  const cut = await label.evaluate((element) => {
    const style = getComputedStyle(element);
    const box = element.getBoundingClientRect();
    const screen = document.getElementById('screen').getBoundingClientRect();
    return { overflow: style.textOverflow, clipped: element.scrollWidth > element.clientWidth,
      right: box.right, screenRight: screen.right };
  });
  assert.equal(cut.overflow, 'ellipsis');
  assert.ok(cut.clipped, 'the name is wider than what shows of it');
  assert.ok(cut.right <= cut.screenRight + 0.5, 'the label ends where the row is cut');
  await page.locator('#screen').screenshot({ path: `${shots}/long-name-in-edit-mode.png`,
    animations: 'disabled' });
  await tap('Done');

  // Log times stay on one line.
  for (const when of await page.locator('#log time').all()) {
    assert.equal(await when.evaluate((element) => element.getClientRects().length), 1);
  }

  // A phone held sideways: the handset stays large enough to read and the page scrolls,
  // with the side panel beside it.
  await page.setViewportSize({ width: 844, height: 390 });
  await page.waitForFunction(() => document.getElementById('stage').scrollHeight > 390);
  const handset = await page.locator('#handset').boundingBox();
  const side = await page.locator('#side').boundingBox();
  assert.ok(side.x >= handset.x + handset.width - 1, 'the side panel lies beside the handset');
  await shot('sideways-844x390');

  // velmora goes away: the notice comes up above the handset, not over it.
  velmora.server.kill('SIGKILL');
  await page.locator('#notice').waitFor();
  await page.setViewportSize({ width: 1200, height: 800 });
  const notice = await page.locator('#notice').boundingBox();
  const moved = await page.locator('#handset').boundingBox();
  assert.ok(notice.y + notice.height <= moved.y, 'the notice sits above the handset');
  await shot('not-answering');
});
