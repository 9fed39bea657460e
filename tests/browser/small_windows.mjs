// What happened is shown where a person looks, on a phone-size window held upright and
// sideways: the result line after a backup and after a failed rename, the side panel as a
// "Details" drawer when the window is narrow, the preview beside the Restore button when it
// is sideways, bar-button text at least 11 CSS pixels, and a restore confirmation that
// Enter cancels. Leaves screenshots.
//
//   node small_windows.mjs VELMORA_BINARY SCREENSHOT_FOLDER

import assert from 'node:assert/strict';
import { BACKUPS, LAYOUT, MODAL_SETTLE_MS, PREFERENCES, STACK, launchBrowser, makeDevice, runTest,
  screenHelpers, sleep, startVelmora } from './harness.mjs';

const SIZES = [[390, 844], [844, 390], [1280, 800]];
// Cut short by its row: the page must give it whole elsewhere.
const LONG_NAME = 'BACKUP_Dec 18th 23:04.11 before the theme';

async function inViewport(locator, page) {
  const box = await locator.boundingBox();
  const { width, height } = page.viewportSize();
  return box !== null && box.x >= 0 && box.y >= 0 && box.x + box.width <= width + 0.5 &&
    box.y + box.height <= height + 0.5;
}

await runTest('small_windows', async ({ shots, atEnd }) => {
  const device = makeDevice({
    [`${BACKUPS}/Work.vlmr/${LAYOUT}`]: '<plist>work</plist>\n',
    [`${BACKUPS}/${LONG_NAME}.vlmr/${STACK}`]: '<plist>long</plist>\n',
  });
  atEnd(device.remove);
  const liveFiles = () => [LAYOUT, STACK].map((file) => device.read(PREFERENCES, file));
  const velmora = await startVelmora(device.root);
  atEnd(() => velmora.server.kill('SIGKILL'));
  const browser = await launchBrowser();
  atEnd(() => browser.close());

  for (const [width, height] of SIZES) {
    const size = `${width}x${height}`;
    const page = await browser.newPage({ viewport: { width, height } });
    const { element, shot, tap } = screenHelpers(page, shots);
    const result = page.locator('#result');
    await page.goto(velmora.address);
    await page.locator('#screen[data-version]').waitFor();
    await sleep(MODAL_SETTLE_MS);
    while (await element('Got it').count() > 0) await tap('Got it');

    const barText = await element('Backup').evaluate((button) => {
      const label = [...document.querySelectorAll('.kind-label')].find((candidate) =>
        candidate.textContent === 'Backup' && button.contains(candidate)) || button;
      const zoom = document.getElementById('handset').getBoundingClientRect().width / 360;
      return parseFloat(getComputedStyle(label).fontSize) * zoom;
    });
    assert.ok(barText >= 11 - 0.01, `${size}: bar-button text is ${barText} px`);

    await tap('Backup', { modal: true });
    await tap('Backup Home Screen', { modal: true });
    await tap('No Thanks');
    await page.waitForFunction(() => /^Backed up as /.test(document.getElementById('result').textContent));
    assert.ok(await inViewport(result, page), `${size}: the result of the backup is in sight`);
    assert.equal(await result.evaluate((line) => line.classList.contains('failed')), false);
    await shot(`${size}-after-a-backup`);

    await tap('Edit');
    await tap('Rename');
    await tap('Work', { modal: true });
    await page.locator('input.view').fill('x/y');
    await tap('Rename', { modal: false });
    await page.waitForFunction(() => document.getElementById('result').textContent ===
      'Rename failed: a backup name cannot hold "/"');
    assert.ok(await inViewport(result, page), `${size}: the failed rename is in sight`);
    assert.equal(await result.evaluate((line) => line.classList.contains('failed')), true);
    await shot(`${size}-after-a-failed-rename`);
    await tap('Done');

    // The long name whole: the row's accessible name and tooltip, and the side panel's
    // details of the row in focus (in the drawer on a narrow window).
    const row = element(LONG_NAME);
    assert.equal(await row.getAttribute('aria-label'), LONG_NAME);
    assert.equal(await row.getAttribute('title'), LONG_NAME);
    if (width >= 700) {
      await row.focus();
      await page.locator('#row-details .row-name').waitFor();
      assert.equal(await page.locator('#row-details .row-name').textContent(), LONG_NAME);
      assert.deepEqual(await page.locator('#row-details .row-files li').allTextContents(), [STACK]);
      await shot(`${size}-full-name-of-the-row-in-focus`);
      await page.mouse.click(2, 2);
    }

    // Narrow: the side panel is a drawer that "Details" opens; the log is in it.
    const toggle = page.locator('#details-toggle');
    if (width < 700) {
      assert.equal(await page.locator('#log').isVisible(), false, `${size}: the drawer starts shut`);
      await toggle.click();
      assert.equal(await page.locator('#log').isVisible(), true, `${size}: Details opens the drawer`);
      await toggle.click();
    } else {
      assert.equal(await toggle.isVisible(), false, `${size}: no drawer on a wide window`);
    }

    // A fresh restore confirmation: the preview is in sight with its Restore button, and
    // Enter, pressed by habit, cancels.
    const before = liveFiles();
    await tap('Work', { modal: true });
    await page.locator('#preview .preview-name').waitFor();
    if (height < width) {
      assert.ok(await inViewport(page.locator('#preview'), page), `${size}: the preview is in sight`);
      assert.ok(await inViewport(element('Restore'), page), `${size}: the Restore button is in sight`);
    }
    await shot(`${size}-restore-confirmation`);
    assert.equal(await page.evaluate(() => document.activeElement.dataset.tapText), 'Cancel');
    await page.keyboard.press('Enter');
    await page.locator('#screen[data-modal="false"]').waitFor();
    assert.deepEqual(liveFiles(), before, `${size}: Enter on the confirmation restored nothing`);
    await page.close();
  }
});
