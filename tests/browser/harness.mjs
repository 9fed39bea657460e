// What the browser tests share: a fresh device root, the real velmora binary started on it
// with the address it prints, Debian's Chromium, and small helpers over the page.

import { spawn } from 'node:child_process';
import { accessSync, constants, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const PREFERENCES = 'var/mobile/Library/Preferences';
export const BACKUPS = 'var/mobile/Library/Velmora';
export const LAYOUT = 'com.apple.springboard.plist';
export const STACK = 'com.quillfen.stack.entries.plist';
// An alert or sheet takes no tap for this long after it comes up; tests wait it out.
export const MODAL_SETTLE_MS = 350;
const STARTUP_LINE = /^Velmora is running at (http:\/\/127\.0\.0\.1:(\d+)\/#token=([0-9a-f]{64}))$/m;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Debian's browser, found as a shell would find it; the tests never download one.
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

// A device root with both live files; `files` adds more, by path under the root.
export function makeDevice(files = {}) {
  const root = mkdtempSync(path.join(tmpdir(), 'velmora-browser-'));
  const device = (...parts) => path.join(root, ...parts);
  mkdirSync(device(PREFERENCES), { recursive: true });
  writeFileSync(device(PREFERENCES, LAYOUT), '<plist>layout as it was</plist>\n');
  writeFileSync(device(PREFERENCES, STACK), '<plist>stacks as they were</plist>\n');
  for (const [name, contents] of Object.entries(files)) {
    mkdirSync(path.dirname(device(name)), { recursive: true });
    writeFileSync(device(name), contents);
  }
  return {
    root,
    path: device,
    read: (...parts) => readFileSync(device(...parts), 'utf8'),
    remove: () => rmSync(root, { recursive: true, force: true }),
  };
}

// Starts velmora on the device (on what `extra` names when `root` is null) and waits for the
// address it prints; with `descriptorLimit`, under that hard limit on open descriptors.
export async function startVelmora(root, extra = [], { descriptorLimit } = {}) {
  const device = root === null ? [] : ['--root', root];
  const command = [process.argv[2], ...device, '--restart-command', 'true', ...extra];
  // The shell sets the soft and the hard limit, then becomes velmora.
  if (descriptorLimit) {
    command.unshift('sh', '-c', 'ulimit -n "$0" && exec "$@"', String(descriptorLimit));
  }
  const server = spawn(command[0], command.slice(1), { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  server.stderr.on('data', (chunk) => { output += chunk; });
  // Whatever happens to the test, the server it started goes with it.
  process.on('exit', () => server.kill('SIGKILL'));
  const exited = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));
  const match = await new Promise((resolve, reject) => {
    let printed = '';
    const timer = setTimeout(() => reject(new Error(`no start-up line; stderr:\n${output}`)), 20000);
    server.stdout.on('data', (chunk) => {
      printed += chunk;
      const found = printed.match(STARTUP_LINE);
      if (found) {
        clearTimeout(timer);
        resolve(found);
      }
    });
    server.on('exit', () => reject(new Error(`velmora ended early:\n${output}`)));
  });
  return { server, exited, address: match[1], port: Number(match[2]), token: match[3], log: () => output };
}

export async function launchBrowser() {
  return chromium.launch({ executablePath: browserOnPath() });
}

// A desktop-sized window on the browser, ready to open the address velmora printed.
export async function newScreenContext(browser) {
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  context.setDefaultTimeout(15000);
  return context;
}

// Helpers over one page that shows the screen.
export function screenHelpers(page, shots) {
  let step = 0;
  const version = () => page.locator('#screen').getAttribute('data-version').then(Number);
  const modalUp = () => page.locator('#screen').getAttribute('data-modal').then((v) => v === 'true');
  const waitForVersion = (above) => page.waitForFunction(
    (seen) => Number(document.getElementById('screen').dataset.version) > seen, above);
  const element = (text) => page.locator(`.touchable[data-tap-text="${text}"]`);
  // A tap with the mouse on what shows the text, then the screen that answers it; an alert
  // or sheet that it brings up is given time to settle. Another publication (a refresh after
  // the backup root changed) may come first, so a caller that knows whether the tap brings
  // up an alert or sheet says so in `modal`, and the tap waits for that screen. Gives the
  // milliseconds from the click to that screen.
  async function tap(text, { modal } = {}) {
    const before = await version();
    const clicked = Date.now();
    await element(text).click();
    await waitForVersion(before);
    if (modal !== undefined) await page.locator(`#screen[data-modal="${modal}"]`).waitFor();
    const answeredIn = Date.now() - clicked;
    if (await modalUp()) await sleep(MODAL_SETTLE_MS);
    return answeredIn;
  }
  return {
    version,
    waitForVersion,
    element,
    tap,
    rows: () => page.locator('.kind-cell.touchable').evaluateAll(
      (cells) => cells.map((cell) => cell.dataset.tapText)),
    // Finite animations (a deleted row sliding out) are shown at their end.
    shot: (name) => page.screenshot({ animations: 'disabled',
      path: path.join(shots, `${String(++step).padStart(2, '0')}-${name}.png`) }),
  };
}

// Runs a test's body with a device and a server, and stops both however it ends.
export async function runTest(name, body) {
  const [velmora, shots] = process.argv.slice(2);
  if (!velmora || !shots) {
    console.error(`usage: node ${name}.mjs VELMORA_BINARY SCREENSHOT_FOLDER`);
    process.exit(2);
  }
  mkdirSync(shots, { recursive: true });
  const cleanups = [];
  try {
    await body({ shots, atEnd: (cleanup) => cleanups.push(cleanup) });
    console.log(`${name} passed; screenshots in ${shots}`);
  } catch (error) {
    console.error(error);
    process.exitCode = 1;
  } finally {
    for (const cleanup of cleanups.reverse()) await cleanup();
  }
}
