// The whole program in a real browser, as a person uses it: starts velmora on a fresh
// temporary device root, opens the address it prints in Debian's Chromium, dismisses the
// two first-launch warnings, makes a date-stamped and a named backup by tapping and typing,
// restores one (and checks the live files and the safety backup on disk), renames and
// deletes a backup, and leaves screenshots in the folder it is given.
//
//   node screen_flow.mjs VELMORA_BINARY SCREENSHOT_FOLDER

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { accessSync, constants, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync,
  rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const [velmora, shots] = process.argv.slice(2);
if (!velmora || !shots) {
  console.error('usage: node screen_flow.mjs VELMORA_BINARY SCREENSHOT_FOLDER');
  process.exit(2);
}

const PREFERENCES = 'var/mobile/Library/Preferences';
const BACKUPS = 'var/mobile/Library/Velmora';
const LAYOUT = 'com.apple.springboard.plist';
const STACK = 'com.quillfen.stack.entries.plist';
const STAMP = /^[A-Z][a-z]{2} \d{2}th \d{2}:\d{2}\.\d{2}$/;
const STARTUP_LINE = /^Velmora is running at (http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64})$/m;

// Debian's browser, found as a shell would find it; the test never downloads one.
function browserOnPath() {
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(folder || '.', 'chromium');
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  throw new Error('no chromium on PATH (scripts/setup installs it)');
}

const root = mkdtempSync(path.join(tmpdir(), 'velmora-browser-'));
const device = (...parts) => path.join(root, ...parts);
const read = (...parts) => readFileSync(device(...parts), 'utf8');
mkdirSync(device(PREFERENCES), { recursive: true });
writeFileSync(device(PREFERENCES, LAYOUT), '<plist>layout as it was</plist>\n');
writeFileSync(device(PREFERENCES, STACK), '<plist>stacks as they were</plist>\n');
mkdirSync(shots, { recursive: true });

const server = spawn(velmora, ['--root', root, '--restart-command', 'true'],
  { stdio: ['ignore', 'pipe', 'pipe'] });
let serverOutput = '';
server.stderr.on('data', (chunk) => { serverOutput += chunk; });
// Whatever happens to this script, the server it started goes with it.
process.on('exit', () => server.kill('SIGKILL'));
const exited = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));

function startupAddress() {
  return new Promise((resolve, reject) => {
    let printed = '';
    const timer = setTimeout(() => reject(new Error(`no start-up line; stderr:\n${serverOutput}`)), 20000);
    server.stdout.on('data', (chunk) => {
      printed += chunk;
      const match = printed.match(STARTUP_LINE);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    });
    server.on('exit', () => reject(new Error(`velmora ended early:\n${serverOutput}`)));
  });
}

let browser;
let step = 0;

async function main() {
  const address = await startupAddress();
  browser = await chromium.launch({ executablePath: browserOnPath() });
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  context.setDefaultTimeout(15000);
  const page = await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error));

  const version = () => page.locator('#screen').getAttribute('data-version').then(Number);
  // Finite animations (a deleted row sliding out) are shown at their end.
  const shot = (name) => page.screenshot({ animations: 'disabled',
    path: path.join(shots, `${String(++step).padStart(2, '0')}-${name}.png`) });
  const element = (text) => page.locator(`.touchable[data-tap-text="${text}"]`);
  const rows = () => page.locator('.kind-cell.touchable').evaluateAll(
    (cells) => cells.map((cell) => cell.dataset.tapText));
  // A tap with the mouse on what shows the text, then the screen that answers it.
  async function tap(text) {
    const before = await version();
    await element(text).click();
    await page.waitForFunction((seen) => Number(document.getElementById('screen').dataset.version) > seen, before);
  }
  async function typeInto(text) {
    await page.locator('input.view').click();
    await page.keyboard.type(text);
  }

  await page.goto(address);
  assert.equal(new URL(page.url()).search, '', 'the token leaves the address bar');
  await element('Got it').waitFor();
  await shot('first-launch-warning');
  await tap('Got it');
  // The backup root was missing too, so the warning comes once more.
  await tap('Got it');
  assert.equal(await element('Got it').count(), 0);

  // A second tab on the same session follows what the first one does.
  const other = await context.newPage();
  await other.goto(new URL('/', address).href);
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
  assert.deepEqual(readdirSync(device(BACKUPS, `${stamped}.vlmr`)), [LAYOUT]);
  await other.locator(`.touchable[data-tap-text="${stamped}"]`).waitFor();

  // A named backup of both files.
  await tap('Backup');
  await tap('Backup All');
  await tap('Yes');
  await typeInto('Before update');
  await shot('name-prompt');
  await tap('Done');
  assert.deepEqual((await rows()).sort(), [stamped, 'Before update'].sort());
  assert.equal(read(BACKUPS, 'Before update.vlmr', STACK), '<plist>stacks as they were</plist>\n');

  // The live files change; restoring the named backup brings them back.
  writeFileSync(device(PREFERENCES, LAYOUT), '<plist>layout changed since</plist>\n');
  writeFileSync(device(PREFERENCES, STACK), '<plist>stacks changed since</plist>\n');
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
  for (const file of [LAYOUT, STACK]) {
    assert.equal(read(PREFERENCES, file), read(BACKUPS, 'Before update.vlmr', file), file);
  }
  const safety = (await rows()).filter((name) => name.startsWith('BACKUP_'));
  assert.equal(safety.length, 1, 'one safety backup row');
  assert.equal(read(BACKUPS, `${safety[0]}.vlmr`, LAYOUT), '<plist>layout changed since</plist>\n');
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
  assert.ok(existsSync(device(BACKUPS, 'Nightly.vlmr', LAYOUT)));
  assert.ok(!existsSync(device(BACKUPS, `${stamped}.vlmr`)));

  // Delete it.
  await tap('Edit');
  await tap('Delete Nightly');
  await shot('delete-confirmation');
  await tap('Delete');
  assert.deepEqual((await rows()).sort(), ['Before update', safety[0]].sort());
  assert.ok(!existsSync(device(BACKUPS, 'Nightly.vlmr')));
  await shot('list');
  await other.locator('.touchable[data-tap-text="Nightly"]').waitFor({ state: 'detached' });

  assert.deepEqual(pageErrors, [], 'the page runs without errors');
  await browser.close();
  browser = undefined;
  const stopping = Date.now();
  server.kill('SIGINT');
  const { code } = await exited;
  console.log(`velmora stopped ${Date.now() - stopping} ms after SIGINT`);
  assert.equal(code, 0, 'velmora stops cleanly on SIGINT');
  assert.ok(Date.now() - stopping < 5000, 'velmora stops promptly');
}

try {
  await main();
  console.log(`browser test passed; screenshots in ${shots}`);
} catch (error) {
  console.error(error);
  console.error(`velmora's log:\n${serverOutput}`);
  process.exitCode = 1;
} finally {
  if (browser) await browser.close();
  if (server.exitCode === null && server.signalCode === null) server.kill('SIGKILL');
  rmSync(root, { recursive: true, force: true });
}
