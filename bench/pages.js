#!/usr/bin/env node
// Page benchmark: the real launcher (build/shopmora) serves the page to Debian's Chromium, driven
// by Playwright, with a heavy shop (bench/heavy-shop.js: a year of trading, just under the storage
// limit) in local storage. Prints one table, the quiet machine's column and the 4× column side by
// side: for each, the median and range of the runs and the target beside it; the quiet column also
// has the floor and the ratio to it. Writes it to bench/results/pages-<time>.txt.
//
// How a time is taken. All times are read in the page (performance.now()) unless said otherwise.
// "Frame done" is the moment a message posted from the first requestAnimationFrame callback after
// an action arrives: the browser has then run that frame's style, layout and paint on the main
// thread, so what the action drew is on screen, including whatever content-visibility lets the
// browser lay out only in that frame. Each timed action starts just after a frame was done, so
// that a cheap action costs about one frame interval (16.7 ms) and a costly one its own time.
//
//   start-up      fresh browser context per run, storage seeded before the page loads; from the
//                 responseEnd of app.js (Resource Timing) to frame done after #main first holds
//                 markup (a MutationObserver added before the page's own scripts run)
//   page KEY      from the dashboard: click on #nav .navbtn[data-page=KEY] to frame done; a page
//                 done within two frame intervals (33 ms) meets its ratio to the floor whatever it is
//   floor KEY     the page's final markup (#main's innerHTML once drawn), from the dashboard:
//                 assigned to a detached element, its nodes put in place of #main's content,
//                 to frame done; the same document and stylesheet as the page itself
//                 (the first opening: the language is switched over and back before each run,
//                 untimed, which drops any table the page keeps)
//   sales again   the sales page opened a second time: sales, then the dashboard (untimed), then
//                 the click on sales timed as above
//   search        products page, box emptied first (untimed): one character put in
//                 #productSearch and an input event sent, to frame done
//   sales search  the same on the sales page's #recordSearch (SALES_SEARCH_CHARACTER)
//   first search  the sales page opened afresh, a second of quiet (FIRST_SEARCH_AFTER), then the
//                 box focused and SALES_SEARCH_CHARACTER put in, to frame done
//   suggest       the sales page's add form, fields emptied first (untimed): one character put in
//                 #f_product and an input event sent, to frame done with the suggestions drawn;
//                 then the same in #f_customer (SUGGEST_CHARACTER); a run counts the slower
//   closing       reports page: a day put in the closing's date field (#closingDay) and a change
//                 event sent, to frame done; each run a day further back from today
//   save ...      add form filled (untimed), click on its submit button until the second frame
//                 done after the form is gone: the frame that follows the save is counted
//   save a bill   the same for a sale of BILL_LINES items: each line but the last put on the bill
//                 with Enter in its quantity (untimed), then the save of all of them in one change
//   scroll        sales page: the element that scrolls the table is moved two client heights per
//                 animation frame from top to bottom (at most BENCH_SCROLL_SECONDS, default 15);
//                 the median, 90th percentile and longest interval between frames, and every long
//                 task (PerformanceObserver 'longtask', over 50 ms) on the way
//
// Every figure is taken twice: as the machine runs, and with the page's CPU slowed 4 times over
// (DevTools protocol Emulation.setCPUThrottlingRate), standing in for a shop's low-end PC; the
// second shows in the 4× columns, held against the targets of the old PC (SLOW_TARGETS), which are
// the quiet machine's. BENCH_PAGE_THROTTLE lists the rates (default "1,4"; the first is held
// against the quiet machine's targets, a rate of 4 against SLOW_TARGETS).
//   backup        click on #backupBtn to the download saved by the browser (page and Node clocks)
//   restore       the heavy shop as an indented backup file given to #restoreFile: from the
//                 input's change event to the "Backup restored" message (page and Node clocks),
//                 less the time the question before it stayed open (answered at once)
//   JSON.*        parse and stringify of the stored text, in the page
//   archive       a fresh page per run: the records dated before the median sale date (about
//                 half the shop) archived to a file, the save picker stood in by a file of the
//                 origin-private file system: from the click on the dialog's submit button to
//                 the "Archived" message (page and Node clocks), write, read-back and removal
//   view          the heavy shop as an indented backup file given to #viewFile: from the input's
//                 change event to frame done after the view's bar is in place; closed untimed
//
// Runs: BENCH_PAGE_RUNS (default 5) of each item, or 3 when its first run takes over a second
// (the scroll always 3). BENCH_PAGE_ONLY picks groups: daily,startup,json,pages,search,suggest,closing,scroll,saves,
// backup,archive,view; BENCH_PAGE_KEYS the pages of the group "pages".
// Needs build/shopmora (SHOPMORA_BIN overrides) and nothing else on 127.0.0.1:19743: run it under
// `flock /tmp/shopmora-19743.lock`. The service worker is blocked so that its caching does not
// compete with the measured work. SHOPMORA_CHROMIUM overrides the browser.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const { spawn } = require('child_process');
const { chromium } = require('@playwright/test');
const { heavyShopUnderQuota } = require('./heavy-shop');

const ROOT = path.resolve(__dirname, '..');
const BASE = 'http://127.0.0.1:19743/';
const DBKEY = 'vantri_grocery_db_v1';
const RUNS = Math.max(3, Number(process.env.BENCH_PAGE_RUNS) || 5);
const SLOW_RUNS = 3;
const SLOW_MS = 1000;
const SEARCH_CHARACTER = 'a'; // occurs in most of the heavy catalogue's search keys
const SALES_SEARCH_CHARACTER = 'চ'; // the first letter of চাল, চা, চিনি: in many sales' product texts
const SUGGEST_CHARACTER = 'ম'; // in many product names and people's names alike
const FIRST_SEARCH_AFTER = 1000; // ms between the sales page's opening and its first search
const RATES = (process.env.BENCH_PAGE_THROTTLE || '1,4').split(',').map(Number).filter((r) => r >= 1);
// The scroll moves this many client heights per frame, and gives up after this many seconds.
const SCROLL_STEP = 2;
// A mouse wheel's pace, in pixels a frame: the scroll that an old PC must keep smooth.
const WHEEL_PX = 100;
const SCROLL_SECONDS = Number(process.env.BENCH_SCROLL_SECONDS) || 15;
// Which groups of items to measure (BENCH_PAGE_ONLY=pages,search for instance); all by default.
const GROUPS = ['daily', 'startup', 'json', 'pages', 'search', 'suggest', 'closing', 'scroll', 'saves', 'backup', 'archive', 'view'];
const ONLY = new Set((process.env.BENCH_PAGE_ONLY || GROUPS.join(',')).split(',').map((g) => g.trim()));
// Which pages the group "pages" opens (BENCH_PAGE_KEYS=sales,stock for instance); all by default.
const PAGE_KEYS = process.env.BENCH_PAGE_KEYS ? new Set(process.env.BENCH_PAGE_KEYS.split(',').map((k) => k.trim())) : null;

// Targets, in ms, and the largest ratio to the page's floor. Pages not named here get OTHER_PAGE.
const PAGE_TARGETS = {
  sales: { ms: 400, ratio: 1.5 },
  products: { ms: 150, ratio: 1.5 },
  stock: { ms: 150, ratio: 1.5 },
  purchase: { ms: 150, ratio: 1.5 },
  reports: { ms: 100 },
};
const OTHER_PAGE = { ms: 150, ratio: 1.5 };
const TWO_FRAMES_MS = 33.4;
// At 4×, a save may take this much beyond its floors (local storage's write and the journal's flush).
const SAVE_WORK_MS = 100;
// A save and its floor are timed to the frame after the last task that held the window up (a frame
// more than SETTLE_GAP_MS after the one before it) within SETTLE_SPAN_MS of the first frame shown.
// What local storage sends back after a write of the heavy shop arrives within some 60 ms of the
// write's end and holds the window up for some 100 ms at 4× (25 ms quiet, which the gap lets
// pass). At 4× a page with the heavy shop's sales table often takes two frame intervals (33 ms),
// and sometimes three, for a frame that does nothing, so the gap has to be longer than that; the
// span is short, so that a garbage collection of the young objects that comes later (up to 80 ms
// at 4×) is seldom taken for part of the save.
const SETTLE_SPAN_MS = 200;
const SETTLE_GAP_MS = 60;
// At 4×, a restore may take this many times the sum of its floors (see measureRestoreFloors).
const RESTORE_RATIO = 1.3;
// The lines of the bill whose save is timed beside a sale's.
const BILL_LINES = 10;
// With the page's CPU slowed 4 times over, a shop's old PC: the targets of a quiet machine. Items
// not named here have none at 4×; pages have no ratio to their floor there.
const SLOW_TARGETS = {
  startup: { ms: 250 },
  sales: { ms: 400 },
  salesAgain: { ms: 150 },
  page: { ms: 150 },
  search: { ms: 50 },
  suggest: { ms: 50 },
  frame: { ms: 50 },
  fling: { ms: 200 },
  whole: { ms: 1000 },
};
const TARGETS = {
  startup: { ms: 250 },
  search: { ms: 50 },
  suggest: { ms: 50 },
  closing: { ms: 30 },
  salesAgain: { ms: 100 },
  save: { ms: 250 },
  frame: { ms: 100 },
  medianFrame: { ms: 20 },
  longtasks: { count: 0 },
};

const CHROMIUM = process.env.SHOPMORA_CHROMIUM ||
  ['/usr/bin/chromium-headless-shell', '/usr/bin/chromium'].find((p) => fs.existsSync(p));
const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', '--disable-quic',
];

// The share of time in which some runnable task waited for a CPU, over the last minute (Linux).
function cpuPressure() {
  try {
    const m = /some avg10=[\d.]+ avg60=([\d.]+)/.exec(fs.readFileSync('/proc/pressure/cpu', 'utf8'));
    return m ? `${m[1]}%` : '?';
  } catch (e) {
    return '?';
  }
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const log = (text) => process.stderr.write(`bench: ${text}\n`);

// ---- The launcher ------------------------------------------------------------------------------

function answers(url) {
  return new Promise((resolve) => {
    const req = http.get(url, (res) => {
      res.resume();
      resolve(res.statusCode > 0);
    });
    req.on('error', () => resolve(false));
    req.setTimeout(1000, () => {
      req.destroy();
      resolve(false);
    });
  });
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (e) {
    return false;
  }
}

// The real launcher with a fresh Program Files and LOCALAPPDATA, and a fake browser planted where
// it looks first (a script that records its pid and sleeps). Closing that "browser" ends the
// launcher, as when the user closes the window.
async function startLauncher() {
  const bin = path.resolve(process.env.SHOPMORA_BIN || path.join(ROOT, 'build/shopmora'));
  if (!fs.existsSync(bin)) throw new Error(`launcher not found at ${bin}: build it first`);
  if (await answers(BASE)) throw new Error(`something already answers on ${BASE}; run under flock /tmp/shopmora-19743.lock`);
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'shopmora-pagebench-'));
  const pf86 = path.join(root, 'Program Files (x86)');
  const edgeDir = path.join(pf86, 'Microsoft', 'Edge', 'Application');
  fs.mkdirSync(edgeDir, { recursive: true });
  fs.mkdirSync(path.join(root, 'Program Files'));
  fs.mkdirSync(path.join(root, 'LocalAppData'));
  const browserPid = path.join(root, 'browser.pid');
  fs.writeFileSync(path.join(edgeDir, 'msedge.exe'),
    `#!/bin/sh\necho $$ > '${browserPid}'\nexec sleep 100000\n`, { mode: 0o755 });
  const env = { ...process.env, ProgramFiles: path.join(root, 'Program Files'), LOCALAPPDATA: path.join(root, 'LocalAppData') };
  env['ProgramFiles(x86)'] = pf86;
  const out = fs.openSync(path.join(root, 'launcher.log'), 'w');
  const launcher = spawn(bin, [], { env, cwd: root, stdio: ['ignore', out, out] });
  let exited = null;
  launcher.on('exit', (code, signal) => { exited = { code, signal }; });

  const stop = async () => {
    const fake = fs.existsSync(browserPid) ? Number(fs.readFileSync(browserPid, 'utf8')) : 0;
    if (fake) {
      try { process.kill(fake, 'SIGTERM'); } catch (e) { /* already gone */ }
    }
    for (let i = 0; i < 100 && !exited && alive(launcher.pid); i++) await pause(100);
    if (!exited && alive(launcher.pid)) launcher.kill('SIGKILL');
    fs.rmSync(root, { recursive: true, force: true });
  };
  for (let i = 0; i < 200; i++) {
    if (exited) throw new Error(`launcher exited early (${JSON.stringify(exited)})`);
    if (fs.existsSync(browserPid) && fs.readFileSync(browserPid, 'utf8').trim() && (await answers(BASE))) return stop;
    await pause(100);
  }
  await stop();
  throw new Error(`launcher did not serve ${BASE} within 20 s`);
}

// ---- In the page -------------------------------------------------------------------------------

// Runs before the page's own scripts in every document of the context.
function pageProbe() {
  const bench = {};
  window.__bench = bench;
  // Resolves with the time at which the frame after this call has been rendered: a task posted
  // from an animation frame callback runs once that frame's update (style, layout, paint) is
  // over. At the highest priority, so that it does not wait behind loading or timer tasks.
  const post = window.scheduler && scheduler.postTask
    ? (fn) => scheduler.postTask(fn, { priority: 'user-blocking' })
    : (fn) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = fn;
      channel.port2.postMessage(0);
    };
  bench.afterFrame = () => new Promise((resolve) => {
    requestAnimationFrame(() => post(() => resolve(performance.now())));
  });
  // Opens the sales page with a click, starting just after a frame, and resolves once its table
  // holds every row (no longer marked busy): ms from the click, and the rows. Watched, not polled:
  // a timer every few milliseconds would cut every idle period the page fills its table in down to
  // the timer's interval.
  bench.salesWhole = async () => {
    await bench.afterFrame();
    const main = document.getElementById('main');
    const done = new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        const table = main.querySelector('table');
        if (!table || table.hasAttribute('aria-busy')) return;
        observer.disconnect();
        resolve({ ms: performance.now() - t0, rows: table.querySelectorAll('tbody tr').length });
      });
      observer.observe(main, { subtree: true, childList: true, attributes: true, attributeFilter: ['aria-busy'] });
    });
    const t0 = performance.now();
    document.querySelector('#nav .navbtn[data-page="sales"]').click();
    return done;
  };
  // A strict write of `puts` ([key, value] pairs) to the journal's database, as the page writes its
  // journal: ms from the transaction's start to its completion (the flush to disk). The pairs are
  // taken out again afterwards, untimed.
  bench.strictWrite = (puts) => new Promise((resolve, reject) => {
    const open = indexedDB.open('vantri_grocery', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('meta');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const idb = open.result;
      const t0 = performance.now();
      const t = idb.transaction('meta', 'readwrite', { durability: 'strict' });
      puts.forEach(([key, value]) => t.objectStore('meta').put(value, key));
      t.onabort = () => reject(t.error);
      t.oncomplete = () => {
        const ms = performance.now() - t0;
        const clean = idb.transaction('meta', 'readwrite');
        puts.forEach(([key]) => clean.objectStore('meta').delete(key));
        clean.oncomplete = () => {
          idb.close();
          resolve(ms);
        };
      };
    };
  });
  // Frames for `span` ms from `from` (a frame's time): the time of the last frame that came more
  // than `gap` ms after the one before it (a task held the window up between them), or `from` when
  // none did. A write to local storage is followed, some tens of milliseconds later, by a task
  // that takes in what the browser sends back: the key's new and old values. No script sees it,
  // but the window takes no key or click while it runs, so a write is timed to its end.
  bench.settled = async (from, span, gap) => {
    let end = from;
    let last = from;
    while (last - from < span) {
      const t = await bench.afterFrame();
      if (t - last > gap) end = t;
      last = t;
    }
    return end;
  };
  // Puts `data` into the field as typed (null empties it), with the input event a keystroke sends.
  bench.type = (box, data) => {
    box.value = data || '';
    box.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: data ? 'insertText' : 'deleteContentBackward', data }));
  };
  // The field focused and emptied (untimed), then `ch` typed: ms to frame done.
  bench.timeKeystroke = async (box, ch) => {
    box.focus();
    bench.type(box, null);
    await bench.afterFrame();
    const t0 = performance.now();
    bench.type(box, ch);
    return (await bench.afterFrame()) - t0;
  };
  if (location.pathname !== '/') return;
  const observer = new MutationObserver(() => {
    const main = document.getElementById('main');
    if (!main || !main.firstChild) return;
    observer.disconnect();
    bench.drawnAt = performance.now();
    bench.afterFrame().then((t) => {
      bench.startupDone = t;
      console.debug('__bench:started');
    });
  });
  observer.observe(document, { childList: true, subtree: true });
}

// What the page probe and the floor's probe say on the console once they are done. A start is
// awaited that way and not with waitForFunction, whose script (the test driver's own, a few
// hundred kilobytes) would otherwise be compiled and run in the page while it starts: 40 ms at 4×.
const STARTED = '__bench:started';
const FLOORED = '__bench:floor';
async function started(page, navigate, said = STARTED) {
  const heard = page.waitForEvent('console', { predicate: (m) => m.text() === said, timeout: 60000 });
  await navigate();
  await heard;
}

// Slows the page's CPU `rate` times over (1: as the machine runs).
async function throttle(page, rate) {
  if (rate === 1) return;
  const session = await page.context().newCDPSession(page);
  await session.send('Emulation.setCPUThrottlingRate', { rate });
}

// A selector the driver resolves in the document alone. Its plain CSS selectors also look into
// every shadow root, and to find them it lists every element of the document, each given a script
// object of its own: some two hundred thousand with the heavy shop's sales table. The page's young
// garbage collections, which then sort out those objects, took up to 80 ms at 4× and fell inside
// the timings that followed. The page has no shadow root.
const light = (selector) => `css:light=${selector}`;

// The backup file, chosen from disk as a shopkeeper chooses it. Handed over as bytes instead, the
// driver builds the file in the page's script heap from some ten million characters of base64, and
// the garbage collections that this calls for fell inside the restore that followed.
const filesOnDisk = new Map();
function onDisk(buffer) {
  let file = filesOnDisk.get(buffer);
  if (!file) {
    file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'shopmora-bench-')), 'heavy-shop-backup.json');
    fs.writeFileSync(file, buffer);
    filesOnDisk.set(buffer, file);
    process.on('exit', () => fs.rmSync(path.dirname(file), { recursive: true, force: true }));
  }
  return file;
}

async function newShopPage(browser, stored, rate = 1, init = null) {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
    locale: 'en-US',
    timezoneId: 'UTC',
    serviceWorkers: 'block',
    acceptDownloads: true,
  });
  await context.addInitScript(pageProbe);
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  await throttle(page, rate);
  // Storage is written from another document of the origin, so the page boots once, with it.
  await page.goto(`${BASE}config.js`);
  await page.evaluate(([key, text]) => {
    localStorage.clear();
    localStorage.setItem(key, text);
  }, [DBKEY, stored]);
  await started(page, () => page.goto(BASE, { waitUntil: 'commit' }));
  const count = await page.locator(light('#nav .navbtn')).count();
  if (count !== 13) throw new Error(`expected 13 navigation entries, found ${count}`);
  return { context, page };
}

// Clicks the element and waits for the frame after it; not timed.
async function press(page, selector) {
  await page.evaluate(async (sel) => {
    document.querySelector(sel).click();
    await window.__bench.afterFrame();
  }, selector);
}

async function goTo(page, key) {
  await press(page, `#nav .navbtn[data-page="${key}"]`);
}

// Until the page on show has every row of its tables in (none marked busy). A page opened afresh
// writes its rows far from the view in idle slices, which give way to a key or a click but run for
// up to a slice (50 ms) at a time, and the sales page's 20,000 rows take over a second at 4×, longer
// while the driver types. The saves are timed on a page that has settled, as a shopkeeper finds the
// page some seconds after opening it; how soon the rows are in is a figure of its own.
async function settledPage(page) {
  await page.waitForFunction(() => !document.querySelector('#main table[aria-busy]'), null, { polling: 100, timeout: 60000 });
}

// Click to frame done, starting just after a frame. Keeps #main's markup for the floor.
async function timeClick(page, selector) {
  return page.evaluate(async (sel) => {
    const el = document.querySelector(sel);
    if (!el) throw new Error(`nothing matches ${sel}`);
    await window.__bench.afterFrame();
    const t0 = performance.now();
    el.click();
    const t1 = await window.__bench.afterFrame();
    const main = document.getElementById('main');
    window.__bench.markup = main.innerHTML;
    return { ms: t1 - t0, rows: main.querySelectorAll('tr').length };
  }, selector);
}

async function timeFloor(page) {
  return page.evaluate(async () => {
    const main = document.getElementById('main');
    await window.__bench.afterFrame();
    const t0 = performance.now();
    const holder = document.createElement('div');
    holder.innerHTML = window.__bench.markup;
    main.replaceChildren(...holder.childNodes);
    const t1 = await window.__bench.afterFrame();
    return { ms: t1 - t0 };
  });
}

// ---- Measurements ------------------------------------------------------------------------------

// Runs `once(i)` (which returns { ms, ... }) RUNS times, or SLOW_RUNS when the first run is slow
// or `runs` says so.
async function repeat(once, runs = RUNS) {
  const results = [await once(0)];
  const n = results[0].ms > SLOW_MS ? SLOW_RUNS : runs;
  for (let i = 1; i < n; i++) results.push(await once(i));
  return results;
}

function stats(results) {
  const ms = results.map((r) => r.ms).sort((a, b) => a - b);
  const mid = ms.length >> 1;
  return {
    runs: ms.length,
    median: ms.length % 2 ? ms[mid] : (ms[mid - 1] + ms[mid]) / 2,
    min: ms[0],
    max: ms[ms.length - 1],
  };
}

async function measureStartup(browser, stored, rate) {
  return repeat(async () => {
    const { context, page } = await newShopPage(browser, stored, rate);
    const ms = await page.evaluate(() => {
      const script = performance.getEntriesByType('resource').find((e) => new URL(e.name).pathname.endsWith('/app.js'));
      if (!script) throw new Error('no resource timing for app.js');
      return window.__bench.startupDone - script.responseEnd;
    });
    await context.close();
    return { ms };
  });
}

// The start a shopkeeper makes every morning: a browser started afresh on the shop's own profile,
// the record on disk (the browser closed normally after it was stored), the offline worker
// installed and in control. From the navigation (the document's time origin) to frame done after
// #main first holds markup. Beside it, its floor: a document of the same origin, in the same
// state, served the same way (the worker's cache), that only reads the stored text and parses it
// (an init script in a picture of the application, at the start of its document): from the
// navigation to the end of the parse. One profile per rate, prepared once, untimed; the start and
// the floor are taken in turn, so that the machine's state weighs on both alike.
const FLOOR_DOCUMENT = 'assets/rice.svg';
// The daily start's aim: no more than this many times its floor, quiet and at 4×, held on two
// cores as a shop's PC has (BENCH_DAILY_CORES; 0 for every core): on more, the floor falls faster
// than the start does. The browser is started through taskset for that.
const DAILY_RATIO = 2;
const DAILY_CORES = process.env.BENCH_DAILY_CORES === undefined ? 2 : Number(process.env.BENCH_DAILY_CORES);

// The browser to start for the daily start: Chromium itself, or a script that starts it on the
// first DAILY_CORES cores.
function dailyChromium(dir) {
  if (!DAILY_CORES || DAILY_CORES >= os.cpus().length) return CHROMIUM;
  const taskset = ['/usr/bin/taskset', '/bin/taskset'].find((p) => fs.existsSync(p));
  if (!taskset) return CHROMIUM;
  const file = path.join(dir, 'chromium-on-cores');
  fs.writeFileSync(file, `#!/bin/sh\nexec ${taskset} -c 0-${DAILY_CORES - 1} ${CHROMIUM} "$@"\n`, { mode: 0o755 });
  return file;
}

function floorProbe([key, floorPath]) {
  if (location.pathname !== floorPath) return;
  const t0 = performance.now();
  const text = localStorage.getItem(key);
  const t1 = performance.now();
  JSON.parse(text);
  window.__floor = { at: t0, read: t1 - t0, parse: performance.now() - t1, done: performance.now() };
  console.debug('__bench:floor');
}

async function dailyBrowser(dir, rate, executablePath, args = []) {
  const context = await chromium.launchPersistentContext(path.join(dir, 'profile'), {
    executablePath, args: [...CHROMIUM_ARGS, ...args], viewport: { width: 1280, height: 800 }, locale: 'en-US', timezoneId: 'UTC',
  });
  await context.addInitScript(pageProbe);
  await context.addInitScript(floorProbe, [DBKEY, `/${FLOOR_DOCUMENT}`]);
  const page = context.pages()[0] || await context.newPage();
  await throttle(page, rate);
  return { context, page };
}

// The shop as it stands at the end of a day, in a profile in `dir`: stored, opened with the worker
// in control, the browser closed. Returns the browser to start (see dailyChromium).
async function prepareDaily(dir, stored) {
  const browserFile = dailyChromium(dir);
  const first = await dailyBrowser(dir, 1, browserFile);
  await first.page.goto(`${BASE}config.js`);
  await first.page.evaluate(([key, text]) => { localStorage.clear(); localStorage.setItem(key, text); }, [DBKEY, stored]);
  await first.page.goto(BASE);
  await first.page.waitForFunction(() => window.__bench.startupDone !== undefined, null, { timeout: 60000 });
  await first.page.evaluate(() => navigator.serviceWorker.ready);
  await first.page.reload();
  await first.page.waitForFunction(() => navigator.serviceWorker.controller !== null && window.__bench.startupDone !== undefined,
    null, { timeout: 60000 });
  await first.context.close();
  return browserFile;
}

async function measureDailyStart(stored, rate) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'shopmora-daily-'));
  try {
    const browserFile = await prepareDaily(dir, stored);

    const once = async (where) => {
      const { context, page } = await dailyBrowser(dir, rate, browserFile);
      await started(page, () => page.goto(where === 'floor' ? `${BASE}${FLOOR_DOCUMENT}` : BASE, { waitUntil: 'commit' }),
        where === 'floor' ? FLOORED : STARTED);
      const handle = where === 'floor'
        ? await page.waitForFunction(() => window.__floor && {
          ms: window.__floor.done, at: window.__floor.at, read: window.__floor.read, parse: window.__floor.parse, controlled: navigator.serviceWorker.controller !== null,
        }, null, { timeout: 60000 })
        : await page.waitForFunction(() => window.__bench.startupDone !== undefined && {
          ms: window.__bench.startupDone, controlled: navigator.serviceWorker.controller !== null,
          script: (performance.getEntriesByType('resource').find((e) => new URL(e.name).pathname.endsWith('/app.js')) || {}).responseEnd,
          interactive: performance.getEntriesByType('navigation')[0].domInteractive,
          marks: Object.fromEntries(performance.getEntriesByType('mark').filter((m) => m.name.startsWith('shop:')).map((m) => [m.name.slice(5), m.startTime])),
        }, null, { timeout: 60000 });
      const out = await handle.jsonValue();
      await context.close();
      if (!out.controlled) throw new Error(`the daily start's ${where} was not served by the worker`);
      return out;
    };
    const start = [];
    const floor = [];
    for (let i = 0; i < SLOW_RUNS; i++) {
      start.push(await once('start'));
      floor.push(await once('floor'));
    }
    return { start, floor };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Switches the language over and back (untimed), which drops every table the page keeps.
async function dropKept(page) {
  await press(page, '[data-lang="en"]');
  await press(page, '[data-lang="bn"]');
}

async function measurePages(page, keys) {
  const out = [];
  for (const key of keys) {
    const selector = `#nav .navbtn[data-page="${key}"]`;
    const runs = await repeat(async () => {
      await goTo(page, 'dashboard');
      await dropKept(page);
      return timeClick(page, selector);
    });
    const floors = [];
    for (let i = 0; i < runs.length; i++) {
      await goTo(page, 'dashboard');
      floors.push(await timeFloor(page));
    }
    out.push({ key, runs, floors, rows: runs[0].rows });
    log(`page ${key}: ${stats(runs).median.toFixed(0)} ms, floor ${stats(floors).median.toFixed(0)} ms`);
  }
  await goTo(page, 'dashboard');
  return out;
}

// The sales page opened a second time, its first opening untimed.
async function measureSalesAgain(page) {
  return repeat(async () => {
    await goTo(page, 'sales');
    await goTo(page, 'dashboard');
    return timeClick(page, '#nav .navbtn[data-page="sales"]');
  });
}

async function measureSearch(page, key = 'products', box = 'productSearch', ch = SEARCH_CHARACTER) {
  await goTo(page, key);
  if (!(await page.locator(light(`#${box}`)).count())) return null;
  return repeat(() => page.evaluate(async ([ch, id]) => {
    const ms = await window.__bench.timeKeystroke(document.getElementById(id), ch);
    // Rows far from the view take the search's states in idle time: counted once they have.
    while (document.querySelector('#main table[aria-busy]')) await new Promise((r) => setTimeout(r, 20));
    return { ms, rows: document.querySelectorAll('#main tbody tr:not([hidden])').length };
  }, [ch, box]));
}

// The first search on the sales page, a second after it opened afresh: the box focused and one
// character put in, to frame done. The search then has only what the page made of its texts and
// rows while it stood idle for that second.
async function measureFirstSearch(page) {
  return repeat(async () => {
    await goTo(page, 'dashboard');
    await dropKept(page);
    await goTo(page, 'sales');
    await pause(FIRST_SEARCH_AFTER);
    return page.evaluate(async (ch) => {
      const box = document.getElementById('recordSearch');
      await window.__bench.afterFrame();
      const written = document.querySelectorAll('#main tbody tr').length;
      const t0 = performance.now();
      box.focus();
      window.__bench.type(box, ch);
      const t1 = await window.__bench.afterFrame();
      window.__bench.type(box, null);
      return { ms: t1 - t0, written };
    }, SALES_SEARCH_CHARACTER);
  });
}

// The add form's suggestions: a keystroke in the product field, then one in the customer field,
// each to frame done with the list drawn; a run is the slower of the two.
async function measureSuggest(page) {
  await goTo(page, 'sales');
  await press(page, '[data-addsimple="sales"]');
  const keystroke = (id) => page.evaluate(async ([id, ch]) => {
    const ms = await window.__bench.timeKeystroke(document.getElementById(id), ch);
    return { ms, shown: document.querySelectorAll(`#${id}_list [role="option"]`).length };
  }, [id, SUGGEST_CHARACTER]);
  const runs = await repeat(async () => {
    const product = await keystroke('f_product');
    const customer = await keystroke('f_customer');
    if (!product.shown || !customer.shown) throw new Error('no suggestions were drawn');
    return { ms: Math.max(product.ms, customer.ms), product: product.ms, customer: customer.ms };
  });
  await press(page, '#modalRoot .close');
  return runs;
}

// Reports page: a day chosen in the closing's date field, to frame done.
async function measureClosing(page, today) {
  await goTo(page, 'reports');
  return repeat((i) => page.evaluate(async (day) => {
    const field = document.getElementById('closingDay');
    await window.__bench.afterFrame();
    const t0 = performance.now();
    field.value = day;
    field.dispatchEvent(new Event('change', { bubbles: true }));
    const t1 = await window.__bench.afterFrame();
    const shown = document.querySelector('#main .closingdate').textContent;
    if (shown !== day) throw new Error(`the closing shows ${shown}, not ${day}`);
    return { ms: t1 - t0 };
  }, new Date(Date.parse(today) - (i + 1) * 86400000).toISOString().slice(0, 10)));
}

// The click on form `formId`'s submit button, to the second frame done after the form is gone
// (`shown`), or to the frame after the last task that held the window up soon after it (`ms`: what
// local storage sends back after the write, see bench.settled), whichever is later.
async function timeSubmit(page, formId) {
  return page.evaluate(async ([form, span, gap]) => {
    const button = document.querySelector(`#${form} button[type=submit], #${form} button:not([type])`);
    await window.__bench.afterFrame();
    const t0 = performance.now();
    button.click();
    // Frames until the one in which the form is gone, then the frame after it.
    let frames = 0;
    do {
      await window.__bench.afterFrame();
      frames++;
    } while (document.getElementById(form) && frames < 600);
    const shown = await window.__bench.afterFrame();
    const t1 = await window.__bench.settled(shown, span, gap);
    return { ms: t1 - t0, shown: shown - t0, closed: !document.getElementById(form) };
  }, [formId, SETTLE_SPAN_MS, SETTLE_GAP_MS]);
}

// The floors of a durable save, in the page: the stored text written whole to local storage (with
// a space more, then put back untimed), and a strict IndexedDB transaction of what the journal
// keeps of a sale (its entry, the mark of a change not yet shown and a count), to its completion:
// the flush to disk. And the journal's reading at a start: a new connection and the one read
// transaction (entries after the stored text's count, the marks, the newest named), to complete.
// The local-storage write of the stored text, two ways: the call alone (`ms`), and what the write
// costs the window (`window`): the browser sends every window of the origin the key's new and old
// values after a write, the writer's own included, and taking in a message of twice four million
// characters is a task of its own, some tens of milliseconds after the call. That is the window's
// time from the call to the frame after that task (as a save is timed, see timeSubmit), less the
// same frames without a write.
async function measureSaveFloors(page) {
  const local = await repeat(() => page.evaluate(async ([key, span, gap]) => {
    const b = window.__bench;
    const text = localStorage.getItem(key);
    await b.settled(await b.afterFrame(), span, gap);
    let t0 = performance.now();
    const idle = (await b.settled(await b.afterFrame(), span, gap)) - t0;
    t0 = performance.now();
    localStorage.setItem(key, text + ' ');
    const ms = performance.now() - t0;
    const written = (await b.settled(await b.afterFrame(), span, gap)) - t0;
    localStorage.setItem(key, text);
    await b.settled(await b.afterFrame(), span, gap);
    return { ms, window: Math.max(ms, written - idle) };
  }, [DBKEY, SETTLE_SPAN_MS, SETTLE_GAP_MS]));
  const journal = await repeat((i) => page.evaluate(async (i) => {
    const entry = {
      revision: 1, time: Date.now(), length: 4500000, prefs: null, op: 'append', list: 'sales',
      item: { id: `S${Date.now()}`, date: '2027-01-02', customer: `বেঞ্চ ক্রেতা ${i}`, product: 'মিনিকেট চাল', qty: 2, total: 150, paid: 100 },
    };
    return { ms: await window.__bench.strictWrite([[['bench', i], entry], [['bench-news', i], true], ['bench-count', i]]) };
  }, i));
  const read = await repeat(() => page.evaluate(() => new Promise((resolve, reject) => {
    const t0 = performance.now();
    const open = indexedDB.open('vantri_grocery', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('meta');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const idb = open.result;
      const counted = parseInt(localStorage.getItem('vantri_grocery_revision'), 10) || 0;
      const t = idb.transaction('meta');
      const meta = t.objectStore('meta');
      meta.getAll(IDBKeyRange.bound(['journal', counted], ['journal', Infinity], true, false));
      meta.get('announced');
      meta.getAllKeys(IDBKeyRange.bound(['news', -Infinity], ['news', Infinity]));
      t.oncomplete = () => {
        idb.close();
        resolve({ ms: performance.now() - t0 });
      };
    };
  })));
  return { local, journal, read };
}

// Opens the add form with `opener`, types `values` (selector -> text) and times the submit click.
async function measureSave(page, pageKey, opener, formId, values) {
  await goTo(page, pageKey);
  await settledPage(page);
  return repeat(async (i) => {
    await page.click(light(opener));
    for (const [selector, text] of Object.entries(values)) await page.fill(light(selector), String(text).replace('#', String(i + 1)));
    const result = await timeSubmit(page, formId);
    if (!result.closed) throw new Error(`${formId} is still open after saving`);
    return result;
  });
}

// A bill of `lines` items on the sales page: each line but the last typed in (untimed) and put on
// the bill with Enter in its quantity, the last left in the fields, and the paid amount; then the
// save, timed as measureSave times one.
async function measureBill(page, products, lines) {
  await goTo(page, 'sales');
  await settledPage(page);
  return repeat(async (i) => {
    await page.click(light('[data-addsimple="sales"]'));
    await page.fill(light('#f_customer'), `বেঞ্চ বিল ${i + 1}`);
    for (let n = 0; n < lines; n++) {
      await page.fill(light('#f_product'), products[n % products.length].nameBn);
      await page.fill(light('#f_qty'), String(n + 1));
      await page.fill(light('#f_total'), String(100 * (n + 1)));
      if (n < lines - 1) await page.press(light('#f_qty'), 'Enter');
    }
    await page.fill(light('#f_paid'), '1000');
    const result = await timeSubmit(page, 'simpleForm');
    if (!result.closed) throw new Error('the bill is still open after saving');
    return result;
  });
}

// The sales table whole: from the click that opens the sales page (its kept table dropped first)
// to the moment the table holds every row (bench.salesWhole).
async function measureSalesWhole(page) {
  return repeat(async () => {
    await goTo(page, 'dashboard');
    await dropKept(page);
    return page.evaluate(() => window.__bench.salesWhole());
  }, SLOW_RUNS);
}

// `px`: pixels a frame (a mouse wheel's pace), else SCROLL_STEP client heights (a fling).
async function measureScroll(page, px) {
  await goTo(page, 'sales');
  // The page's idle slices give way to a wheel's input, which a scroll made by script is not.
  await settledPage(page);
  return repeat(() => page.evaluate(async ([step, budget, px]) => {
    const table = document.querySelector('#main table');
    const scrolls = (el) => el.scrollHeight > el.clientHeight + 1 && /(auto|scroll)/.test(getComputedStyle(el).overflowY);
    let scroller = table.parentElement;
    while (scroller && !scrolls(scroller)) scroller = scroller.parentElement;
    scroller = scroller || document.scrollingElement;
    scroller.scrollTop = 0;
    await window.__bench.afterFrame();
    const longTasks = [];
    const observer = new PerformanceObserver((list) => list.getEntries().forEach((e) => longTasks.push(e.duration)));
    observer.observe({ type: 'longtask' });
    let longest = 0;
    let frames = 0;
    const intervals = [];
    const first = performance.now();
    await new Promise((resolve) => {
      let last;
      let settled = 0;
      const tick = (time) => {
        if (last !== undefined) {
          longest = Math.max(longest, time - last);
          intervals.push(time - last);
        }
        last = time;
        frames++;
        const end = scroller.scrollHeight - scroller.clientHeight;
        // Done once the end has been shown for two frames (row heights may still settle).
        if (scroller.scrollTop >= end - 1) settled++;
        if (settled >= 2 || time - first > budget) {
          resolve();
          return;
        }
        scroller.scrollTop = Math.min(end, scroller.scrollTop + (px || step * scroller.clientHeight));
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    await window.__bench.afterFrame();
    observer.takeRecords().forEach((e) => longTasks.push(e.duration));
    observer.disconnect();
    const where = scroller.id ? `#${scroller.id}` : scroller.tagName.toLowerCase();
    const reached = scroller.scrollTop >= scroller.scrollHeight - scroller.clientHeight - 1;
    intervals.sort((a, b) => a - b);
    const at = (q) => (intervals.length ? intervals[Math.min(intervals.length - 1, Math.floor(q * intervals.length))] : 0);
    return {
      ms: longest, median: at(0.5), p90: at(0.9), frames, longTasks, where, height: scroller.scrollHeight, reached, at: scroller.scrollTop,
    };
  }, [SCROLL_STEP, SCROLL_SECONDS * 1000, px]), SLOW_RUNS);
}

async function measureJson(page) {
  return page.evaluate((key) => {
    const text = localStorage.getItem(key);
    const parse = [];
    const stringify = [];
    for (let i = 0; i < 5; i++) {
      const t0 = performance.now();
      const value = JSON.parse(text);
      const t1 = performance.now();
      JSON.stringify(value);
      const t2 = performance.now();
      parse.push({ ms: t1 - t0 });
      stringify.push({ ms: t2 - t1 });
    }
    return { parse, stringify };
  }, DBKEY);
}

async function measureBackup(page, sales) {
  await goTo(page, 'backup');
  return repeat(async () => {
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.evaluate(() => {
        window.__bench.clickAt = Date.now();
        document.getElementById('backupBtn').click();
      }),
    ]);
    const file = await download.path();
    const done = Date.now();
    const start = await page.evaluate(() => window.__bench.clickAt);
    const saved = JSON.parse(fs.readFileSync(file, 'utf8'));
    if (!Array.isArray(saved.sales) || saved.sales.length < sales) throw new Error('the backup file lacks the sales');
    await download.delete();
    return { ms: done - start };
  });
}

// The floors of a restore, in the page, from the same file chosen in an input of the bench's own:
// the file read (`read`, its text decoded), parsed (`parse`), the safety copy encoded (`encode`:
// the stored text made into a file to download, as the restore hands it to the browser), and the
// journal's strict write of a whole text (`journal`: a restore's entry holds the text, as a
// save's holds its records). The last, the write of the restored record's text, is local
// storage's write (see measureSaveFloors): the call alone, as a restore is timed to its message,
// which the page shows in the task of the write.
async function measureRestoreFloors(page, file) {
  await page.evaluate(() => {
    const input = document.createElement('input');
    input.type = 'file';
    input.id = 'benchRestoreFile';
    input.hidden = true;
    document.body.appendChild(input);
  });
  await page.setInputFiles(light('#benchRestoreFile'), onDisk(file));
  const runs = await repeat(() => page.evaluate(async (key) => {
    const chosen = document.getElementById('benchRestoreFile').files[0];
    let t0 = performance.now();
    const text = await chosen.text();
    const read = performance.now() - t0;
    t0 = performance.now();
    JSON.parse(text);
    const parse = performance.now() - t0;
    const stored = localStorage.getItem(key);
    t0 = performance.now();
    const copy = new Blob([stored], { type: 'application/json' });
    const encode = performance.now() - t0;
    if (!copy.size) throw new Error('the safety copy came out empty');
    const journal = await window.__bench.strictWrite([
      [['bench', 0], { revision: 1, time: Date.now(), length: stored.length, op: 'whole', kind: 'restore', text: stored }],
    ]);
    return { read, parse, encode, journal, ms: read + parse + encode + journal };
  }, DBKEY));
  await page.evaluate(() => document.getElementById('benchRestoreFile').remove());
  return runs;
}

async function measureRestore(page, file) {
  await goTo(page, 'backup');
  return repeat(async () => {
    await page.evaluate(() => {
      document.addEventListener('change', () => { window.__bench.changeAt = Date.now(); }, { capture: true, once: true });
    });
    // The question before the restore is answered at once; the time it stays open is the
    // shopkeeper's, not the page's, and is left out.
    const dialogs = new Promise((resolve) => {
      let asked = null;
      const on = (dialog) => {
        const at = Date.now();
        const text = dialog.message();
        const question = dialog.type() === 'confirm';
        dialog.accept().then(() => {
          if (question) {
            asked = { at, answered: Date.now() };
            return;
          }
          page.off('dialog', on);
          resolve({ asked, at, text });
        });
      };
      page.on('dialog', on);
    });
    await page.setInputFiles(light('#restoreFile'), onDisk(file));
    const { asked, at, text } = await dialogs;
    if (text !== 'Backup restored' || !asked) throw new Error(`restore answered "${text}"`);
    const start = await page.evaluate(async () => {
      await window.__bench.afterFrame();
      return window.__bench.changeAt;
    });
    return { ms: at - start - (asked.answered - asked.at) };
  });
}

// The save picker stood in by a file of the origin-private file system (same handle interface).
function privatePicker() {
  window.showSaveFilePicker = async (options) => {
    const dir = await navigator.storage.getDirectory();
    return dir.getFileHandle(options.suggestedName, { create: true });
  };
}

async function measureArchive(browser, stored, cut, rate = 1) {
  return repeat(async () => {
    const { context, page } = await newShopPage(browser, stored, rate, privatePicker);
    await goTo(page, 'backup');
    await press(page, '#archiveBtn');
    await page.fill(light('#archiveDate'), cut);
    await page.dispatchEvent(light('#archiveDate'), 'change');
    const message = new Promise((resolve) => {
      page.once('dialog', (dialog) => {
        const at = Date.now();
        const text = dialog.message();
        dialog.accept().then(() => resolve({ at, text }));
      });
    });
    const start = await page.evaluate(async () => {
      await window.__bench.afterFrame();
      const at = Date.now();
      document.querySelector('#archiveForm button[type=submit]').click();
      return at;
    });
    const { at, text } = await message;
    if (!/^(Archived|আর্কাইভ হয়েছে): /.test(text)) throw new Error(`archiving answered "${text}"`);
    const left = await page.evaluate((key) => JSON.parse(localStorage.getItem(key)).sales.length, DBKEY);
    await context.close();
    return { ms: at - start, left, text };
  });
}

async function measureView(page, file) {
  await goTo(page, 'backup');
  return repeat(async () => {
    await page.evaluate(() => {
      const bench = window.__bench;
      bench.viewDone = undefined;
      document.addEventListener('change', () => {
        bench.changeAt = performance.now();
        const shell = document.querySelector('.app-shell');
        const observer = new MutationObserver(() => {
          if (!document.getElementById('viewBar')) return;
          observer.disconnect();
          bench.afterFrame().then((t) => { bench.viewDone = t; });
        });
        observer.observe(shell, { childList: true });
      }, { capture: true, once: true });
    });
    await page.setInputFiles(light('#viewFile'), onDisk(file));
    await page.waitForFunction(() => window.__bench.viewDone !== undefined, null, { timeout: 60000 });
    const ms = await page.evaluate(() => window.__bench.viewDone - window.__bench.changeAt);
    await press(page, '#closeView');
    return { ms };
  });
}

// ---- The table ---------------------------------------------------------------------------------

function ms(v) {
  if (v === undefined || v === null) return '';
  return v >= 10 ? v.toFixed(0) : v.toFixed(1);
}

// One row: a label, the runs, and optionally floor runs, a target and a note.
function row(what, results, { floors, target, note } = {}) {
  const s = stats(results);
  const f = floors ? stats(floors).median : undefined;
  const ratio = f ? s.median / f : undefined;
  let targetText = '';
  let meets = '';
  if (target && target.ms !== undefined) {
    targetText = [target.ratio ? `≤${target.ratio}×floor` : '', Number.isFinite(target.ms) ? `≤${target.ms}` : ''].filter(Boolean).join(', ');
    // Within two frame intervals the frame rate, not the work, sets both the page's time and its
    // floor's, so their ratio says nothing there.
    const ratioHolds = !target.ratio || ratio <= target.ratio || s.median <= TWO_FRAMES_MS;
    meets = s.median <= target.ms && ratioHolds ? 'yes' : 'NO';
  } else if (target === null) {
    targetText = 'none given';
  }
  return [what, String(s.runs), ms(s.median), ms(s.min), ms(s.max), ms(f), ratio ? ratio.toFixed(2) : '', targetText, meets, note || ''];
}

// The rows of every rate side by side, matched by the row's label: for each rate the median, the
// range of the runs, the target and whether the median meets it; the floor and its ratio are the
// first rate's.
function table(byRate) {
  const [base, ...others] = byRate;
  const name = (rate) => (rate === 1 ? 'quiet' : `${rate}×`);
  const head = ['what', 'runs', `${name(base.rate)} median`, 'min–max', 'floor', 'ratio', 'target', 'meets',
    ...others.flatMap((o) => [`${name(o.rate)} median`, 'min–max', 'target', 'meets']), 'note'];
  const range = (r) => (r[3] ? `${r[3]}–${r[4]}` : '');
  const body = base.rows.map((r) => {
    const more = others.flatMap((o) => {
      const m = o.rows.find((x) => x[0] === r[0]);
      return m ? [m[2], range(m), m[7], m[8]] : ['', '', '', ''];
    });
    return [r[0], r[1], r[2], range(r), r[5], r[6], r[7], r[8], ...more, r[9]];
  });
  const all = [head, ...body];
  const width = head.map((_, i) => Math.max(...all.map((r) => r[i].length)));
  const left = new Set([0, head.length - 1, ...head.map((h, i) => (h === 'target' || h === 'meets' ? i : -1))]);
  return all.map((r) => r.map((c, i) => (left.has(i) ? c.padEnd(width[i]) : c.padStart(width[i]))).join('  ').trimEnd()).join('\n');
}

// ---- Main --------------------------------------------------------------------------------------

// Every group asked for, with the page's CPU slowed `rate` times over; returns the table's rows.
async function measureAll(browser, db, text, backupFile, rate) {
  const rows = [];
  // The target of an item at this rate: the quiet machine's at the first rate, the old PC's at 4×.
  const aim = (quiet, slow) => (rate === RATES[0] ? quiet : rate === 4 ? slow : undefined);
  const pageAim = (key) => aim(PAGE_TARGETS[key] || OTHER_PAGE, key === 'reports' ? undefined : SLOW_TARGETS[key] || SLOW_TARGETS.page);
  const tag = rate === 1 ? '' : ` (${rate}×)`;
  if (ONLY.has('daily')) {
    const daily = await measureDailyStart(text, rate);
    const part = (key) => stats(daily.start.map((d) => ({ ms: key.startsWith('mark ') ? d.marks[key.slice(5)] : d[key] }))).median.toFixed(0);
    const ratio = stats(daily.start).median / stats(daily.floor).median;
    rows.push(row('daily start (navigation → dashboard)', daily.start, {
      floors: daily.floor, target: { ms: Infinity, ratio: DAILY_RATIO },
      note: `app.js in at ${part('script')}, the journal's answer at ${part('mark journal')}, the record read at ` +
        `${part('mark loaded')}, drawn at ${part('mark drawn')}` + (DAILY_CORES ? `; on ${DAILY_CORES} cores` : ''),
    }));
    rows.push(row('daily start\'s floor: read and parse', daily.floor, {
      note: `read ${stats(daily.floor.map((d) => ({ ms: d.read }))).median.toFixed(0)}, ` +
        `parse ${stats(daily.floor.map((d) => ({ ms: d.parse }))).median.toFixed(0)}`,
    }));
    log(`daily start${tag}: ${stats(daily.start).median.toFixed(0)} ms, floor ${stats(daily.floor).median.toFixed(0)} ms, ` +
      `${ratio.toFixed(1)}× (app.js ${part('script')}, run ${part('mark script')}, storage ${part('mark storage')}, ` +
      `interactive ${part('interactive')}, journal ${part('mark journal')}, read ${part('mark loaded')}, drawn ${part('mark drawn')}; ` +
      `floor from ${stats(daily.floor.map((d) => ({ ms: d.at }))).median.toFixed(0)}, read ${stats(daily.floor.map((d) => ({ ms: d.read }))).median.toFixed(0)}, ` +
      `parse ${stats(daily.floor.map((d) => ({ ms: d.parse }))).median.toFixed(0)})`);
  }
  if (ONLY.has('startup')) {
    const startup = await measureStartup(browser, text, rate);
    rows.push(row('start-up (app.js → dashboard)', startup, { target: aim(TARGETS.startup, SLOW_TARGETS.startup) }));
    log(`start-up${tag}: ${stats(startup).median.toFixed(0)} ms`);
  }

  const { context, page } = await newShopPage(browser, text, rate);
  const keys = await page.locator(light('#nav .navbtn')).evaluateAll((bs) => bs.map((b) => b.getAttribute('data-page')));
  if (ONLY.has('json')) {
    const json = await measureJson(page);
    rows.push(row('JSON.parse of the stored text', json.parse, { note: 'floor' }));
    rows.push(row('JSON.stringify of the record', json.stringify, { note: 'floor' }));
  }

  if (ONLY.has('pages')) {
    for (const p of await measurePages(page, PAGE_KEYS ? keys.filter((k) => PAGE_KEYS.has(k)) : keys)) {
      rows.push(row(`page ${p.key}`, p.runs, { floors: p.floors, target: pageAim(p.key), note: p.rows ? `${p.rows} rows` : '' }));
    }
    const again = await measureSalesAgain(page);
    rows.push(row('page sales, second opening', again, { target: aim(TARGETS.salesAgain, SLOW_TARGETS.salesAgain), note: `${again[0].rows} rows` }));
    log(`sales again${tag}: ${stats(again).median.toFixed(0)} ms`);
    await goTo(page, 'dashboard');
  }

  if (ONLY.has('search')) {
    const search = await measureSearch(page);
    rows.push(row(`search keystroke "${SEARCH_CHARACTER}"`, search, { target: aim(TARGETS.search, SLOW_TARGETS.search), note: `${search[0].rows} rows shown` }));
    log(`search${tag}: ${stats(search).median.toFixed(0)} ms`);
    const sales = await measureSearch(page, 'sales', 'recordSearch', SALES_SEARCH_CHARACTER);
    if (sales) {
      rows.push(row(`sales search keystroke "${SALES_SEARCH_CHARACTER}"`, sales, { target: aim(TARGETS.search, SLOW_TARGETS.search), note: `${sales[0].rows} rows shown` }));
      log(`sales search${tag}: ${stats(sales).median.toFixed(0)} ms`);
      const first = await measureFirstSearch(page);
      rows.push(row('sales search, 1 s after opening', first, { target: aim(TARGETS.search, SLOW_TARGETS.search), note: `${first[0].written} rows written before` }));
      log(`sales first search${tag}: ${stats(first).median.toFixed(0)} ms`);
    } else {
      rows.push(['sales search keystroke', '0', '', '', '', '', '', `≤${TARGETS.search.ms}`, '', 'the sales page has no search box']);
    }
    await goTo(page, 'dashboard');
  }

  if (ONLY.has('suggest')) {
    const suggest = await measureSuggest(page);
    const median = (k) => stats(suggest.map((r) => ({ ms: r[k] }))).median.toFixed(0);
    rows.push(row(`suggestions on a keystroke "${SUGGEST_CHARACTER}"`, suggest, {
      target: aim(TARGETS.suggest, SLOW_TARGETS.suggest), note: `${db.products.length} products: ${median('product')} ms, ${db.customers.length} customers: ${median('customer')} ms`,
    }));
    log(`suggest${tag}: ${stats(suggest).median.toFixed(0)} ms`);
    await goTo(page, 'dashboard');
  }

  if (ONLY.has('closing')) {
    const closing = await measureClosing(page, new Date().toISOString().slice(0, 10));
    rows.push(row('change the closing day', closing, { target: aim(TARGETS.closing) }));
    log(`closing day${tag}: ${stats(closing).median.toFixed(0)} ms`);
  }

  if (ONLY.has('scroll')) {
    const whole = await measureSalesWhole(page);
    rows.push(row('sales table whole (click → every row in)', whole, {
      target: aim(null, SLOW_TARGETS.whole), note: `${whole[0].rows} rows`,
    }));
    log(`sales table whole${tag}: ${stats(whole).median.toFixed(0)} ms`);
    const wheel = await measureScroll(page, WHEEL_PX);
    rows.push(row(`sales scroll at ${WHEEL_PX} px a frame: longest frame`, wheel, {
      target: aim(null, SLOW_TARGETS.frame), note: `${wheel[0].frames} frames in ${SCROLL_SECONDS} s at most`,
    }));
    log(`wheel scroll${tag}: longest ${stats(wheel).median.toFixed(0)} ms (runs ${wheel.map((r) => r.ms.toFixed(0)).join(', ')})`);
    const scroll = await measureScroll(page);
    const longTasks = scroll.map((r) => ({ ms: r.longTasks.length }));
    const longest = Math.max(0, ...scroll.flatMap((r) => r.longTasks));
    const s0 = scroll[0];
    const covered = s0.reached ? 'to the end' : `stopped at ${((100 * s0.at) / s0.height).toFixed(0)}% after ${SCROLL_SECONDS} s`;
    rows.push(row('sales scroll: median frame', scroll.map((r) => ({ ms: r.median })), { target: aim(TARGETS.medianFrame) }));
    rows.push(row('sales scroll: 90th percentile frame', scroll.map((r) => ({ ms: r.p90 }))));
    rows.push(row('sales scroll: longest frame', scroll, {
      target: aim(TARGETS.frame, SLOW_TARGETS.fling), note: `${s0.frames} frames, ${s0.height} px of ${s0.where}, ${covered}`,
    }));
    const lt = row('sales scroll: long tasks (count)', longTasks, { note: longest ? `longest ${longest.toFixed(0)} ms` : '' });
    lt[7] = '0';
    lt[8] = longTasks.every((r) => r.ms === 0) ? 'yes' : 'NO';
    rows.push(lt);
    log(`scroll${tag}: median frame ${stats(scroll.map((r) => ({ ms: r.median }))).median.toFixed(0)} ms, longest ${stats(scroll).median.toFixed(0)} ms`);
  }

  let localWrite = null;
  if (ONLY.has('saves')) {
    const floors = await measureSaveFloors(page);
    localWrite = floors.local;
    rows.push(row('local storage: the stored text written', floors.local, { note: 'the call alone' }));
    const localWindow = floors.local.map((f) => ({ ms: f.window }));
    rows.push(row('local storage: the write, to the second frame', localWindow, {
      note: 'floor of a save: the call and the values sent back to the window',
    }));
    rows.push(row('journal: a sale\'s entry, strict (flushed)', floors.journal, { note: 'floor of a save' }));
    rows.push(row('journal: read at a start', floors.read, { note: 'adds to every start' }));
    log(`floors${tag}: local storage ${stats(floors.local).median.toFixed(0)} ms, journal ${stats(floors.journal).median.toFixed(0)} ms, ` +
      `journal read ${stats(floors.read).median.toFixed(0)} ms`);
    // On the old PC a durable save is held against its own floors, measured just now in the same
    // run: local storage's write, the journal's flush, and 100 ms for the page's work.
    const slowSave = { ms: Math.round(stats(localWindow).median + stats(floors.journal).median + SAVE_WORK_MS) };
    const sale = await measureSave(page, 'sales', '[data-addsimple="sales"]', 'simpleForm', {
      '#f_customer': 'বেঞ্চ ক্রেতা #', '#f_product': db.products[0].nameBn, '#f_qty': 2, '#f_total': 150, '#f_paid': 100,
    });
    rows.push(row('save one sale (durable)', sale, { target: aim(TARGETS.save, slowSave), note: rate === 4 ? 'floors + 100 at 4×' : '' }));
    log(`save sale${tag}: ${stats(sale).median.toFixed(0)} ms (${sale.map((r) => `${r.ms.toFixed(0)}, shown ${r.shown.toFixed(0)}`).join('; ')})`);
    const bill = await measureBill(page, db.products, BILL_LINES);
    rows.push(row(`save a bill of ${BILL_LINES} items`, bill, { target: aim(TARGETS.save, slowSave), note: `${BILL_LINES} sales in one change` }));
    log(`save bill${tag}: ${stats(bill).median.toFixed(0)} ms`);
    const purchase = await measureSave(page, 'purchase', '[data-addsimple="purchases"]', 'simpleForm', {
      '#f_supplier': 'বেঞ্চ ডিলার #', '#f_product': db.products[1].nameBn, '#f_qty': 10, '#f_total': 900,
    });
    rows.push(row('save one purchase', purchase, { target: aim(TARGETS.save, slowSave) }));
    log(`save purchase${tag}: ${stats(purchase).median.toFixed(0)} ms`);
    const product = await measureSave(page, 'products', '#addProduct', 'productForm', {
      '#pbn': 'বেঞ্চ পণ্য #', '#pen': 'Bench Product #',
    });
    rows.push(row('save one product', product, { target: aim(TARGETS.save, slowSave) }));
    log(`save product${tag}: ${stats(product).median.toFixed(0)} ms`);
  }

  if (ONLY.has('backup')) {
    const backup = await measureBackup(page, db.sales.length);
    rows.push(row('backup download', backup, { target: null, note: `${(backupFile.length / 1e6).toFixed(1)} MB file` }));
    log(`backup${tag}: ${stats(backup).median.toFixed(0)} ms`);
    const written = localWrite || (await measureSaveFloors(page)).local;
    const floors = await measureRestoreFloors(page, backupFile);
    const part = (key) => stats(floors.map((f) => ({ ms: f[key] }))).median;
    const sum = part('read') + part('parse') + part('encode') + part('journal') + stats(written).median;
    rows.push(row('restore\'s floors: file read and parsed, copy encoded, journal', floors, {
      note: `read ${part('read').toFixed(0)}, parse ${part('parse').toFixed(0)}, encode ${part('encode').toFixed(0)}, ` +
        `journal ${part('journal').toFixed(0)}; with local storage's write (${stats(written).median.toFixed(0)}) ${sum.toFixed(0)}`,
    }));
    const restore = await measureRestore(page, backupFile);
    rows.push(row('restore of the heavy shop', restore, {
      target: aim(null, { ms: Math.round(RESTORE_RATIO * sum) }), note: rate === 4 ? `${RESTORE_RATIO} × its floors at 4×` : '',
    }));
    log(`restore${tag}: ${stats(restore).median.toFixed(0)} ms, floors ${sum.toFixed(0)} ms (read ${part('read').toFixed(0)}, ` +
      `parse ${part('parse').toFixed(0)}, encode ${part('encode').toFixed(0)}, journal ${part('journal').toFixed(0)}, write ${stats(written).median.toFixed(0)})`);
  }
  if (ONLY.has('view')) {
    const view = await measureView(page, backupFile);
    rows.push(row('open the heavy shop as a view', view, { target: null }));
    log(`view${tag}: ${stats(view).median.toFixed(0)} ms`);
  }
  await context.close();

  if (ONLY.has('archive')) {
    const dates = db.sales.map((s) => s.date).sort();
    const cut = dates[dates.length >> 1];
    const archive = await measureArchive(browser, text, cut, rate);
    rows.push(row(`archive before ${cut} to a file`, archive, { target: null, note: `${db.sales.length - archive[0].left} sales out` }));
    log(`archive${tag}: ${stats(archive).median.toFixed(0)} ms`);
  }
  return rows;
}

async function main() {
  const today = new Date().toISOString().slice(0, 10);
  const { db, text, scale } = heavyShopUnderQuota({ end: today });
  const backupFile = Buffer.from(JSON.stringify(db, null, 2));
  const sizes = ['products', 'sales', 'purchases', 'customers', 'suppliers', 'expenses'].map((k) => `${db[k].length} ${k}`).join(', ');
  const loadBefore = `${os.loadavg().map((l) => l.toFixed(2)).join(' ')} (CPU wait ${cpuPressure()})`;
  if (!CHROMIUM) throw new Error('no Chromium found (install chromium-headless-shell or chromium)');
  if (!RATES.length) throw new Error('BENCH_PAGE_THROTTLE names no rate of 1 or more');

  const stop = await startLauncher();
  let browser;
  const interrupted = () => { stop().finally(() => process.exit(130)); };
  process.once('SIGINT', interrupted);
  process.once('SIGTERM', interrupted);
  try {
    browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS });
    log(`heavy shop: ${sizes}; ${text.length} characters stored`);
    const byRate = [];
    for (const rate of RATES) byRate.push({ rate, rows: await measureAll(browser, db, text, backupFile, rate) });

    const version = browser.version();
    const report = [
      `shopmora page bench, ${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC, ${os.cpus().length} cores, ` +
        `load ${loadBefore} before, ${os.loadavg().map((l) => l.toFixed(2)).join(' ')} (CPU wait ${cpuPressure()}) after`,
      `${path.basename(CHROMIUM)} ${version}, 1280x800, Bengali interface; heavy shop at scale ${scale.toFixed(3)}: ${sizes}; ` +
        `${text.length} characters stored`,
      'times in ms: action to the next frame rendered (see bench/pages.js); floor = the page\'s final markup parsed, ' +
        'attached and rendered; backup, restore, view and archive have no target; ' +
        (RATES.length > 1 ? `the ${RATES.slice(1).map((r) => `${r}×`).join(', ')} columns: the page's CPU slowed that many times over` : 'no slowed CPU column'),
      '',
      table(byRate),
      '',
    ].join('\n');
    process.stdout.write(report);
    const dir = path.join(ROOT, 'bench', 'results');
    fs.mkdirSync(dir, { recursive: true });
    const file = path.join(dir, `pages-${new Date().toISOString().replace(/[-:]/g, '').slice(0, 15)}Z.txt`);
    fs.writeFileSync(file, report);
    log(`saved ${path.relative(ROOT, file)}`);
  } finally {
    if (browser) await browser.close();
    await stop();
  }
}

module.exports = {
  startLauncher, newShopPage, goTo, press, timeClick, timeFloor, timeSubmit, prepareDaily, dailyBrowser, started, BASE, FLOOR_DOCUMENT,
  STARTED, FLOORED, CHROMIUM, CHROMIUM_ARGS, WHEEL_PX, light, onDisk, dropKept, settledPage,
};

if (require.main === module) {
  main().catch((e) => {
    process.stderr.write(`bench: ${e.stack || e}\n`);
    process.exit(1);
  });
}
