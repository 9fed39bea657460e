// A handset over SSH whose session is cut: the page keeps the last list, greyed, under
// "Connection to USER@HOST:PORT lost — Reconnect"; a Backup then fails and says so in the
// result line; Reconnect opens a new session and the list is read again. Run through
// tests/ssh/browser_over_ssh.sh, which serves the device over a throw-away sshd and names it
// in SSHD_PID. Leaves screenshots.
//
//   SSHD_PID=PID node reconnect.mjs VELMORA_WRAPPER SCREENSHOT_FOLDER

import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { BACKUPS, LAYOUT, MODAL_SETTLE_MS, launchBrowser, makeDevice, newScreenContext, runTest,
  screenHelpers, sleep, startVelmora } from './harness.mjs';

// Every process below the sshd that listens: the sessions it serves, the listener spared.
function sessionsOf(listener) {
  const children = new Map();
  for (const name of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(Number(name), parent);
    } catch {
      // gone meanwhile
    }
  }
  const below = [];
  const walk = (pid) => {
    for (const [child, parent] of children) {
      if (parent === pid) {
        below.push(child);
        walk(child);
      }
    }
  };
  walk(listener);
  return below;
}

await runTest('reconnect', async ({ shots, atEnd }) => {
  const listener = Number(process.env.SSHD_PID);
  assert.ok(listener > 0, 'SSHD_PID names the throw-away sshd');
  const device = makeDevice({ [`${BACKUPS}/Work.vlmr/${LAYOUT}`]: '<plist>work</plist>\n' });
  atEnd(device.remove);
  const velmora = await startVelmora(device.root);
  atEnd(() => velmora.server.kill('SIGKILL'));
  const browser = await launchBrowser();
  atEnd(() => browser.close());
  const page = await (await newScreenContext(browser)).newPage();
  const { element, rows, shot, tap } = screenHelpers(page, shots);
  const result = page.locator('#result');
  const connection = page.locator('#connection');

  await page.goto(velmora.address);
  await page.locator('#screen[data-version]').waitFor();
  await sleep(MODAL_SETTLE_MS);
  while (await element('Got it').count() > 0) await tap('Got it');
  await element('Work').waitFor();
  const listed = await rows();

  const sessions = sessionsOf(listener);
  assert.ok(sessions.length > 0, 'velmora holds a session');
  for (const pid of sessions) process.kill(pid, 'SIGKILL');

  await tap('Backup', { modal: true });
  await tap('Backup All', { modal: true });
  await tap('No Thanks', { modal: false });
  await page.waitForFunction(() => document.getElementById('result').textContent.startsWith('Backup failed: '));
  assert.equal(await result.evaluate((line) => line.classList.contains('failed')), true);
  await connection.waitFor();
  assert.match(await connection.locator('.connection-text').textContent(), /^Connection to \S+@127\.0\.0\.1:\d+ lost —$/);
  assert.deepEqual(await rows(), listed, 'the last list stays drawn');
  assert.match(await page.locator('#screen-box').evaluate((box) => getComputedStyle(box).filter), /grayscale/);
  assert.ok((await page.locator('#log li span').allTextContents()).some((line) => line.startsWith('Backup failed: ')),
    `the failure is logged: ${await page.locator('#log li span').allTextContents()}`);
  await shot('connection-lost');

  await page.locator('#reconnect').click();
  await connection.waitFor({ state: 'hidden' });
  await page.waitForFunction(() => document.getElementById('result').textContent === 'Connected again');
  assert.deepEqual(await rows(), listed, 'the list is read again');
  await tap('Backup', { modal: true });
  await tap('Backup All', { modal: true });
  await tap('No Thanks', { modal: false });
  await page.waitForFunction(() => document.getElementById('result').textContent.startsWith('Backed up as '));
  assert.equal((await rows()).length, listed.length + 1, 'a backup works again');
  await shot('connected-again');
});
