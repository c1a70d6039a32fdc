// A real browser on a profile that outlives it, for the tests of what a saved record survives:
// Debian's Chromium started as a process group of its own on a profile folder, driven over the
// DevTools protocol, then killed outright (SIGKILL of the whole group, as a power cut or End task
// leaves it) or closed as a user closes it, and started again on the same folder.
//
// Every browser started here is killed and every profile made here removed by cleanUp(), which
// the tests call after each test whatever happened; a worker that exits kills what is left.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const { chromium } = require('@playwright/test');

const BROWSER = '/usr/bin/chromium';

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// Browsers started and not yet seen gone (by process group id), and the folders made here: those
// of one test, and those kept across the tests of a file until removeProfile.
const running = new Map();
const folders = new Set();
const lasting = new Set();

function groupAlive(pgid) {
  try {
    process.kill(-pgid, 0);
    return true;
  } catch (e) {
    return e.code !== 'ESRCH';
  }
}

function killGroup(pgid) {
  try {
    process.kill(-pgid, 'SIGKILL');
  } catch (e) { /* already gone */ }
}

process.on('exit', () => {
  for (const pgid of running.keys()) killGroup(pgid);
  for (const root of [...folders, ...lasting]) fs.rmSync(root, { recursive: true, force: true });
});

/**
 * A new empty folder for a profile (and the logs of the browsers started on it), removed by the
 * next cleanUp; a `kept` one only by removeProfile.
 */
function newProfile({ kept = false } = {}) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'shopmora-profile-'));
  (kept ? lasting : folders).add(root);
  const dir = path.join(root, 'profile');
  fs.mkdirSync(dir);
  return dir;
}

/** A new profile holding a copy of the closed profile `dir`: what that browser left on disk. */
function copyProfile(dir) {
  const copy = newProfile();
  fs.cpSync(dir, copy, { recursive: true });
  return copy;
}

/**
 * Starts the browser on the profile `dir` and connects to it. Resolves with
 * { pid, browser, context }: `context` is the profile's own (its storage is the folder's).
 * The browser picks a free debugging port itself (port 0) and names it in the profile.
 */
async function start(dir) {
  const portFile = path.join(dir, 'DevToolsActivePort');
  fs.rmSync(portFile, { force: true });
  const args = [
    '--headless=new', `--user-data-dir=${dir}`, '--remote-debugging-port=0',
    '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic', '--no-default-browser-check', '--window-size=1280,800',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const log = fs.openSync(path.join(path.dirname(dir), 'browser.log'), 'a');
  const child = spawn(BROWSER, args, { detached: true, stdio: ['ignore', log, log], env: { ...process.env, TZ: 'UTC' } });
  fs.closeSync(log);
  const handle = { pid: child.pid, exited: false, browser: null, context: null };
  running.set(child.pid, handle);
  child.on('exit', () => { handle.exited = true; });
  child.unref();

  let port = 0;
  for (let i = 0; i < 300 && !port; i++) {
    if (handle.exited) throw new Error(`the browser exited at start; see ${path.dirname(dir)}/browser.log`);
    try {
      port = Number(fs.readFileSync(portFile, 'utf8').split('\n')[0]) || 0;
    } catch (e) { /* not yet written */ }
    if (!port) await pause(100);
  }
  if (!port) throw new Error('the browser named no debugging port within 30 s');
  // Now and then, on a loaded machine, the protocol's handshake with a browser just started
  // never completes although its socket is open; the browser is up, so the connection is asked
  // for again.
  for (let attempt = 1; ; attempt++) {
    try {
      handle.browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`, { timeout: 20000 });
      break;
    } catch (e) {
      if (attempt === 3 || handle.exited) throw e;
    }
  }
  handle.context = handle.browser.contexts()[0];
  return handle;
}

// Resolves once the browser's leader has been reaped and no process of its group is left.
async function gone(handle, seconds) {
  for (let i = 0; i < seconds * 20; i++) {
    if (handle.exited && !groupAlive(handle.pid)) {
      running.delete(handle.pid);
      return;
    }
    await pause(50);
  }
  throw new Error(`the browser's processes were still there ${seconds} s on`);
}

/** Kills the browser outright: SIGKILL to its whole process group, then waits until it is gone. */
async function kill(handle) {
  killGroup(handle.pid);
  await gone(handle, 30);
}

/**
 * Closes the browser as a user closes its last window (the protocol's Browser.close, which
 * writes what the browser keeps for the profile as a normal exit does), and waits until it is gone.
 */
async function closeNormally(handle) {
  const session = await handle.browser.newBrowserCDPSession();
  await session.send('Browser.close').catch(() => { /* the answer may be lost as it exits */ });
  await gone(handle, 120);
}

/**
 * Pauses the page's script at the first statement at or after `text` in the script `url` (the
 * text must stand there exactly once), and calls `onPause` the moment it stops there. Resolves
 * once the breakpoint is set.
 */
async function pauseAt(page, url, source, text, onPause) {
  const lines = source.split('\n');
  const at = lines.map((l, i) => [i, l.indexOf(text)]).filter(([, c]) => c >= 0);
  const copies = source.split(text).length - 1;
  if (copies !== 1) throw new Error(`${url} holds ${copies} copies of "${text}", not one`);
  const [lineNumber, columnNumber] = at[0];
  const session = await page.context().newCDPSession(page);
  session.on('Debugger.paused', () => onPause());
  await session.send('Debugger.enable');
  const set = await session.send('Debugger.setBreakpointByUrl', { url, lineNumber, columnNumber });
  if (!set.locations.length) throw new Error(`no script of ${url} is loaded to break in`);
  return session;
}

/** Kills every browser still running and removes every profile made here but the kept ones. */
async function cleanUp() {
  for (const handle of [...running.values()]) {
    killGroup(handle.pid);
    await gone(handle, 30).catch(() => {});
  }
  for (const root of folders) fs.rmSync(root, { recursive: true, force: true });
  folders.clear();
}

/** Removes a kept profile. */
function removeProfile(dir) {
  const root = path.dirname(dir);
  fs.rmSync(root, { recursive: true, force: true });
  lasting.delete(root);
}

module.exports = { newProfile, copyProfile, start, kill, closeNormally, pauseAt, cleanUp, removeProfile, pause };
