// Taps land on the row drawn under the pointer, whatever the page did before: Tab walks
// past the rows the table shows only in part, a wheel scroll moves the table, the window
// changes size; no element of the page ever scrolls, and Tab and the arrow keys reach every
// row of a list longer than the screen.
//
//   node row_reach.mjs VELMORA_BINARY SCREENSHOT_FOLDER

import assert from 'node:assert/strict';
import { BACKUPS, LAYOUT, MODAL_SETTLE_MS, launchBrowser, makeDevice, newScreenContext, runTest,
  screenHelpers, sleep, startVelmora } from './harness.mjs';

const names = (count) => Array.from({ length: count }, (_, i) => `Row ${String(i + 1).padStart(2, '0')}`);

async function openScreen(browser, count, atEnd) {
  const files = {};
  for (const name of names(count)) files[`${BACKUPS}/${name}.vlmr/${LAYOUT}`] = `<plist>${name}</plist>\n`;
  const device = makeDevice(files);
  atEnd(device.remove);
  const velmora = await startVelmora(device.root);
  atEnd(() => velmora.server.kill('SIGKILL'));
  const context = await newScreenContext(browser);
  atEnd(() => context.close());
  const page = await context.newPage();
  await page.goto(velmora.address);
  await page.locator('.touchable[data-tap-text="Got it"]').waitFor();
  await sleep(MODAL_SETTLE_MS);
  return { page, velmora };
}

// Every element whose scrollTop or scrollLeft is not 0.
const scrolledElements = (page) => page.evaluate(() => [document.scrollingElement,
  ...document.querySelectorAll('*')].filter((element) => element.scrollTop !== 0 || element.scrollLeft !== 0)
  .map((element) => `${element.tagName}#${element.id}: ${element.scrollTop}`));

// The centre of the part of each row that shows inside the table, in page pixels.
const visibleRowCentres = (page) => page.evaluate(() => {
  const table = document.querySelector('.kind-table').getBoundingClientRect();
  return [...document.querySelectorAll('.kind-cell.touchable')].map((cell) => {
    const box = cell.getBoundingClientRect();
    const top = Math.max(box.top, table.top);
    const bottom = Math.min(box.bottom, table.bottom);
    return { text: cell.dataset.tapText, x: (box.left + box.right) / 2, y: (top + bottom) / 2,
      shown: bottom - top };
  }).filter((row) => row.shown >= 8);
});

// Clicks the centre of every row drawn and checks, through the log, that it selected that
// row; Escape closes each confirmation.
async function clickEveryRow(page, helpers, when) {
  const logLines = () => page.locator('#log li span').allTextContents();
  const rows = await visibleRowCentres(page);
  assert.ok(rows.length >= 3, `${when}: rows are drawn`);
  for (const row of rows) {
    const before = (await logLines()).length;
    let seen = await helpers.version();
    await page.mouse.click(row.x, row.y);
    await page.locator('#screen[data-modal="true"]').waitFor();
    await page.waitForFunction((count) => document.querySelectorAll('#log li').length > count, before);
    const said = (await logLines()).slice(before);
    assert.ok(said.includes(`Selected SpringBoard Backup: /var/mobile/Library/Velmora/${row.text}.vlmr`),
      `${when}: a click on ${row.text} selected it, the log said ${JSON.stringify(said)}`);
    await sleep(MODAL_SETTLE_MS);
    seen = await helpers.version();
    await page.keyboard.press('Escape');
    await helpers.waitForVersion(seen);
    await page.locator('#screen[data-modal="false"]').waitFor();
  }
}

// Tab, or the arrow key, until the focus comes back to a row it saw; the rows it met. A row
// that waited for the table to scroll is focused once that screen is drawn, so each press
// waits a while for the focus to move.
async function walkRows(page, key, limit) {
  const focused = () => page.evaluate(() => document.activeElement.dataset.tapText || null);
  const met = [];
  let last = await focused();
  for (let i = 0; i < limit; i += 1) {
    await page.keyboard.press(key);
    await page.waitForFunction((before) => (document.activeElement.dataset.tapText || null) !== before,
      last, { timeout: 2000 }).catch(() => {});
    last = await focused();
    if (!last) continue;
    if (met.includes(last)) break;
    met.push(last);
  }
  return met;
}

await runTest('row_reach', async ({ shots, atEnd }) => {
  const browser = await launchBrowser();
  atEnd(() => browser.close());
  for (const count of [8, 40]) {
    const { page } = await openScreen(browser, count, atEnd);
    const helpers = screenHelpers(page, shots);
    await helpers.tap('Got it');

    // Twenty Tabs from before the screen: the focus passes rows at the table's edge.
    await page.mouse.click(5, 5);
    for (let i = 0; i < 20; i += 1) await page.keyboard.press('Tab');
    await sleep(300);
    assert.deepEqual(await scrolledElements(page), [], `${count} rows: nothing scrolled after Tab`);
    await helpers.shot(`${count}-rows-after-20-tabs`);
    await clickEveryRow(page, helpers, `${count} rows after 20 Tabs`);

    const { x, y } = (await visibleRowCentres(page))[1];
    await page.mouse.move(x, y);
    await page.mouse.wheel(0, 130);
    await sleep(400);
    assert.deepEqual(await scrolledElements(page), [], `${count} rows: nothing scrolled after the wheel`);
    await clickEveryRow(page, helpers, `${count} rows after a wheel scroll`);

    await page.setViewportSize({ width: 900, height: 700 });
    await sleep(300);
    await helpers.shot(`${count}-rows-900x700`);
    await clickEveryRow(page, helpers, `${count} rows after a resize`);
    await page.setViewportSize({ width: 1200, height: 800 });

    // From the top of the list, Tab meets every row once; from the last, the arrow keys go
    // up to the first row and down again.
    await page.mouse.move(x, y);
    await page.mouse.wheel(0, -5000);
    await sleep(400);
    await page.mouse.click(5, 5);
    // The list is in the file system's order: Tab gives it, every row once.
    const listed = (await walkRows(page, 'Tab', count + 10)).filter((text) => text.startsWith('Row '));
    assert.deepEqual([...listed].sort(), names(count), `${count} rows: Tab reaches every row`);
    await page.locator(`.touchable[data-tap-text="${listed[count - 1]}"]`).focus();
    const up = await walkRows(page, 'ArrowUp', count + 2);
    assert.deepEqual(up, listed.slice(0, -1).reverse(), `${count} rows: ArrowUp walks to the first row`);
    const down = await walkRows(page, 'ArrowDown', count + 2);
    assert.deepEqual(down, listed.slice(1), `${count} rows: ArrowDown walks to the last row`);
    assert.deepEqual(await scrolledElements(page), [], `${count} rows: nothing scrolled by the walks`);
    await helpers.shot(`${count}-rows-after-the-walks`);
  }
});
