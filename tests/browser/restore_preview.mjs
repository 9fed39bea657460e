// The restore confirmation on the sample device, with the backup it would restore drawn
// beside the handset: its pages, its dock, its folder, the app it places that is no longer
// installed, and a layout that is no property list said so in red. Leaves screenshots.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { BACKUPS, LAYOUT, launchBrowser, runTest, screenHelpers, startVelmora } from './harness.mjs';

await runTest('restore_preview', async ({ shots, atEnd }) => {
  // The sample device as --demo makes it, in a data folder of the test's own.
  const data = mkdtempSync(path.join(tmpdir(), 'velmora-preview-'));
  atEnd(() => rmSync(data, { recursive: true, force: true }));
  const made = spawnSync(process.argv[2], ['--demo', 'list'], {
    env: { ...process.env, XDG_DATA_HOME: data }, encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  const root = path.join(data, 'velmora/demo-device');
  mkdirSync(path.join(root, BACKUPS, 'Damaged.vlmr'));
  writeFileSync(path.join(root, BACKUPS, 'Damaged.vlmr', LAYOUT), 'no property list');

  const velmora = await startVelmora(root);
  atEnd(() => velmora.server.kill('SIGINT'));
  const browser = await launchBrowser();
  atEnd(() => browser.close());
  const page = await browser.newPage({ viewport: { width: 1100, height: 860 } });
  const { element, tap, shot, rows } = screenHelpers(page, shots);
  const preview = page.locator('#preview');

  await page.goto(velmora.address);
  await page.locator('#screen[data-version]').waitFor();
  while (await element('Got it').count() > 0) await tap('Got it');
  await element('Old handset').waitFor();
  assert.equal(await preview.isHidden(), true);
  const rowsBefore = await rows();

  await tap('Old handset', { modal: true });
  await page.getByText('Are you sure you want to restore to backup?').waitFor();
  await preview.waitFor();
  assert.equal(await preview.locator('.preview-name').textContent(), 'Old handset');
  const pages = preview.locator('.preview-pages figure');
  assert.equal(await pages.count(), 2);
  assert.deepEqual(await pages.nth(0).locator('.label').allTextContents(),
    ['Calendar', 'Photos', 'Camera', 'Clock', 'Maps', 'Weather', 'radio']);
  assert.deepEqual(await pages.nth(1).locator('.label').allTextContents(),
    ['Notes', 'Calculator', 'Chess', 'Puzzle']);
  assert.deepEqual(await preview.locator('figure.dock .label').allTextContents(),
    ['Phone', 'Mail', 'Browser']);
  assert.deepEqual(await preview.locator('.tile.missing .label').allTextContents(), ['radio']);
  const outline = await preview.locator('.tile.missing .icon').evaluate(
    (icon) => getComputedStyle(icon).outlineColor);
  assert.equal(outline, 'rgb(255, 74, 61)');
  assert.deepEqual(await preview.locator('.preview-missing li').allTextContents(),
    ['org.velmora.demo.radio']);
  assert.equal(await preview.locator('.preview-differences').textContent(),
    '4 apps in other places, 1 only in this backup, 2 only in the current layout, 1 not installed');
  // The icon shows the initial of the app's name.
  assert.equal(await pages.nth(1).locator('.icon').first().textContent(), 'N');
  await shot('restore-confirmation-with-preview');

  await tap('Cancel', { modal: false });
  await preview.waitFor({ state: 'hidden' });
  // The handset's own screen draws nothing of it.
  assert.deepEqual(await rows(), rowsBefore);
  assert.equal(await page.locator('#screen .tile, #screen .preview-name').count(), 0);

  await tap('Games folder', { modal: true });
  await preview.locator('.preview-name', { hasText: 'Games folder' }).waitFor();
  const folder = preview.locator('.icon.folder');
  assert.equal(await folder.count(), 1);
  assert.equal(await folder.locator('.mini').count(), 2);
  assert.equal(await preview.locator('.tile:has(.folder) .label').textContent(), 'Games');
  assert.equal(await preview.locator('.missing').count(), 0);
  await shot('games-folder-preview');
  await tap('Cancel', { modal: false });

  await tap('Damaged', { modal: true });
  await preview.locator('.preview-name', { hasText: 'Damaged' }).waitFor();
  const problem = preview.locator('.preview-problem');
  assert.match(await problem.textContent(), /^not a property list: /);
  assert.equal(await problem.evaluate((p) => getComputedStyle(p).color), 'rgb(255, 107, 94)');
  assert.equal(await preview.locator('.tile').count(), 0);
  await shot('damaged-preview');
  await tap('Cancel', { modal: false });
  await preview.waitFor({ state: 'hidden' });
});
