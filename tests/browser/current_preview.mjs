// The current sample handset in the page: its generation and files beside the handset, the
// restore preview of a backup whose IconState.plist holds a widget, a web clip and a folder,
// a layout the home screen would reset said so in red, and a restore that held. Leaves
// screenshots.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, runTest, screenHelpers, startVelmora } from './harness.mjs';

await runTest('current_preview', async ({ shots, atEnd }) => {
  const data = mkdtempSync(path.join(tmpdir(), 'velmora-current-'));
  atEnd(() => rmSync(data, { recursive: true, force: true }));
  // The server finds the sample device by its path, and runs its simulated home screen.
  process.env.XDG_DATA_HOME = data;
  const made = spawnSync(process.argv[2], ['--demo', 'current', 'list'], { encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);

  const velmora = await startVelmora(path.join(data, 'velmora/demo-device-current'));
  atEnd(() => velmora.server.kill('SIGINT'));
  const browser = await launchBrowser();
  atEnd(() => browser.close());
  const page = await browser.newPage({ viewport: { width: 1100, height: 860 } });
  const { element, tap, shot } = screenHelpers(page, shots);
  const preview = page.locator('#preview');

  await page.goto(velmora.address);
  await page.locator('#screen[data-version]').waitFor();
  while (await element('Got it').count() > 0) await tap('Got it');
  await element('Before theme').waitFor();
  assert.equal(await page.locator('#generation').textContent(), 'A current handset');
  assert.deepEqual(await page.locator('#files .name').allTextContents(),
    ['IconState.plist', 'DesiredIconState.plist', 'com.apple.springboard.plist',
      'com.quillfen.stack.entries.plist']);

  await tap('Before theme', { modal: true });
  await preview.locator('.preview-name', { hasText: 'Before theme' }).waitFor();
  const pages = preview.locator('.preview-pages figure');
  assert.equal(await pages.count(), 2);
  assert.deepEqual(await pages.nth(0).locator('.label').allTextContents(),
    ['Weather', 'web clip', 'Calendar', 'Photos', 'Maps', 'Clock', 'Camera', 'Notes']);
  assert.equal(await pages.nth(0).locator('.icon.kind').count(), 2);
  // Tiles of their kind are never apps that are not installed.
  assert.equal(await preview.locator('.missing').count(), 0);
  assert.equal(await preview.locator('.preview-problem').count(), 0);
  await shot('current-backup-preview');
  await tap('Cancel', { modal: false });

  await tap('Chess twice', { modal: true });
  await preview.locator('.preview-name', { hasText: 'Chess twice' }).waitFor();
  const problem = preview.locator('.preview-problem');
  assert.equal(await problem.textContent(), 'the home screen resets a layout that places '
    + 'org.velmora.demo.chess twice (folder "Games" on page 2 and page 2)');
  assert.equal(await problem.evaluate((p) => getComputedStyle(p).color), 'rgb(255, 107, 94)');
  await shot('reset-layout-preview');
  await tap('Cancel', { modal: false });

  await tap('Before theme', { modal: true });
  await tap('Restore');
  await page.locator('#restored', { hasText: 'Restored Before theme; the home screen is showing it' })
    .waitFor();
  await shot('restore-held');
});
