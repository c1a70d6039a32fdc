#!/usr/bin/env node
// Where an item of the page benchmark spends its time: the same heavy shop, launcher and browser as
// bench/pages.js, one action taken with a trace and a sampling profile running, at the page's CPU
// slowed BENCH_PAGE_THROTTLE times over (default 4). Prints the main thread's own time by kind of
// work (script, style, layout, paint, parsing...) and the page script's functions by their own
// time, and saves the trace (bench/results/trace-<action>-<time>.json, which DevTools opens) and the
// sampling profile beside it (.cpuprofile).
//
//   node bench/profile.js ACTION...     (under flock /tmp/shopmora-19743.lock, as make bench-pages)
//
// BENCH_PROFILE_VISIT=1 opens every page first, BENCH_PROFILE_SCROLL=1 scrolls the sales table to
// its end and back first, as the benchmark's earlier groups leave the page. BENCH_PROFILE_CATEGORIES
// names more trace categories (comma between), as fonts.
//
// ACTION: daily | daily:floor | startup | page:KEY | again (the sales page a second time) | search:products |
// search:sales | whole (the sales table opened until every row is in) | save:sale | save:purchase | save:product (save:KIND:N for N in a row) | scroll (two screens a frame) |
// wheel (a mouse wheel's pace) | restore
'use strict';
const fs = require('fs');
const path = require('path');
const { chromium } = require('@playwright/test');
const { heavyShopUnderQuota } = require('./heavy-shop');
const bench = require('./pages');

const ROOT = path.resolve(__dirname, '..');
const RATE = Number(process.env.BENCH_PAGE_THROTTLE) || 4;
const DBKEY = 'vantri_grocery_db_v1';
const CATEGORIES = [
  'devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8.execute', 'blink', 'loading',
  ...(process.env.BENCH_PROFILE_CATEGORIES || '').split(',').filter(Boolean),
];

// Own time of each complete event on the renderer's main thread, by name.
function mainThreadTime(trace) {
  const events = JSON.parse(trace).traceEvents || [];
  const mains = events.filter((e) => e.name === 'thread_name' && e.args && e.args.name === 'CrRendererMain');
  const complete = events.filter((e) => e.ph === 'X' && e.dur !== undefined);
  // The page's renderer is the one with the most work.
  let best = null;
  let most = -1;
  for (const m of mains) {
    const n = complete.filter((e) => e.pid === m.pid && e.tid === m.tid).length;
    if (n > most) {
      most = n;
      best = m;
    }
  }
  const own = new Map();
  if (!best) return own;
  const xs = complete.filter((e) => e.pid === best.pid && e.tid === best.tid).sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const stack = [];
  const add = (name, us) => own.set(name, (own.get(name) || 0) + us);
  for (const e of xs) {
    while (stack.length && stack[stack.length - 1].end <= e.ts) stack.pop();
    const parent = stack[stack.length - 1];
    if (parent) add(parent.name, -e.dur);
    add(e.name, e.dur);
    stack.push({ name: e.name, end: e.ts + e.dur });
  }
  return own;
}

// Own time of each function of the sampling profile.
function functionTime(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const own = new Map();
  for (let i = 0; i < profile.samples.length; i++) {
    const node = byId.get(profile.samples[i]);
    const f = node.callFrame;
    const file = f.url ? path.basename(new URL(f.url, 'http://x/').pathname) : '';
    const name = `${f.functionName || '(anonymous)'}${file ? ` ${file}:${f.lineNumber + 1}` : ''}`;
    own.set(name, (own.get(name) || 0) + (profile.timeDeltas[i] || 0));
  }
  // Where inside the page script's top level (its lines), from the samples' line ticks.
  if (process.env.BENCH_PROFILE_LINES) {
    const lines = new Map();
    for (const n of profile.nodes) {
      if (!n.positionTicks || !/app\.js$/.test(n.callFrame.url)) continue;
      for (const t of n.positionTicks) lines.set(`${n.callFrame.functionName || '(anonymous)'} app.js:${t.line}`, (lines.get(`${n.callFrame.functionName || '(anonymous)'} app.js:${t.line}`) || 0) + t.ticks);
    }
    process.stdout.write(`sample ticks by line:\n${[...lines].sort((a, b) => b[1] - a[1]).slice(0, 15).map(([k, v]) => `  ${String(v).padStart(6)}  ${k}`).join('\n')}\n`);
  }
  return own;
}

function top(map, n, scale) {
  const total = [...map.values()].reduce((a, b) => a + Math.max(0, b), 0);
  const lines = [...map.entries()].filter(([, v]) => v > 0).sort((a, b) => b[1] - a[1]).slice(0, n)
    .map(([k, v]) => `  ${(v / scale).toFixed(1).padStart(8)} ms  ${k}`);
  return [`  ${(total / scale).toFixed(1).padStart(8)} ms  (all)`, ...lines].join('\n');
}

async function profiled(page, browser, action, label) {
  const session = await page.context().newCDPSession(page);
  await session.send('Profiler.enable');
  await session.send('Profiler.setSamplingInterval', { interval: 200 });
  await browser.startTracing(page, { categories: CATEGORIES });
  await session.send('Profiler.start');
  const t0 = Date.now();
  const result = await action();
  const wall = Date.now() - t0;
  const { profile } = await session.send('Profiler.stop');
  const trace = (await browser.stopTracing()).toString();
  const dir = path.join(ROOT, 'bench', 'results');
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, `trace-${label.replace(/[^a-z0-9]+/gi, '-')}-${new Date().toISOString().replace(/[-:]/g, '').slice(0, 15)}Z.json`);
  fs.writeFileSync(file, trace);
  fs.writeFileSync(file.replace(/\.json$/, '.cpuprofile'), JSON.stringify(profile));
  const own = mainThreadTime(trace);
  process.stdout.write(`\n== ${label} at ${RATE}×: ${result !== undefined ? `${Math.round(result)} ms measured in the page, ` : ''}` +
    `${wall} ms wall; trace ${path.relative(ROOT, file)}\n`);
  process.stdout.write(`main thread, own time by event:\n${top(own, 14, 1000)}\n`);
  process.stdout.write(`script, own time by function:\n${top(functionTime(profile), 22, 1000)}\n`);
}

// The daily start (see bench/pages.js), or its floor with daily:floor: the browser started on the
// prepared profile with a trace from its own start (a persistent profile has no browser to trace
// through), the page's main thread summed as for the other actions, its script by the trace's
// function calls and compilations.
async function daily(text, arg) {
  const os = require('os');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'shopmora-daily-'));
  try {
    const browserFile = await bench.prepareDaily(dir, text);
    const out = path.join(dir, 'trace.json');
    const { context, page } = await bench.dailyBrowser(dir, RATE, browserFile, [
      `--trace-startup=${[...CATEGORIES, 'v8', 'disabled-by-default-v8.compile', 'disabled-by-default-v8.cpu_profiler'].join(',')}`, `--trace-startup-file=${out}`, '--trace-startup-format=json', '--trace-startup-duration=6',
    ]);
    const floor = arg === 'floor';
    await bench.started(page, () => page.goto(floor ? `${bench.BASE}${bench.FLOOR_DOCUMENT}` : bench.BASE, { waitUntil: 'commit' }),
      floor ? bench.FLOORED : bench.STARTED);
    const ms = await page.waitForFunction((f) => (f ? window.__floor && window.__floor.done : window.__bench.startupDone), floor, { timeout: 60000 });
    const result = await ms.jsonValue();
    await page.waitForTimeout(8000);
    await context.close();
    const trace = fs.readFileSync(out, 'utf8');
    const dest = path.join(ROOT, 'bench', 'results', `trace-daily${floor ? '-floor' : ''}-${new Date().toISOString().replace(/[-:]/g, '').slice(0, 15)}Z.json`);
    fs.mkdirSync(path.dirname(dest), { recursive: true });
    fs.writeFileSync(dest, trace);
    process.stdout.write(`\n== daily${floor ? ' floor' : ''} at ${RATE}×: ${Math.round(result)} ms measured in the page; trace ${path.relative(ROOT, dest)}\n`);
    process.stdout.write(`main thread, own time by event:\n${top(mainThreadTime(trace), 24, 1000)}\n`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function run(browser, text, db, backupFile, action) {
  const [kind, arg] = action.split(':');
  if (kind === 'daily') return daily(text, arg);
  if (kind === 'startup') {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US', timezoneId: 'UTC', serviceWorkers: 'block' });
    const page = await context.newPage();
    const session = await context.newCDPSession(page);
    await session.send('Emulation.setCPUThrottlingRate', { rate: RATE });
    await page.goto('http://127.0.0.1:19743/config.js');
    await page.evaluate(([k, t]) => { localStorage.clear(); localStorage.setItem(k, t); }, [DBKEY, text]);
    await profiled(page, browser, async () => {
      await page.goto('http://127.0.0.1:19743/');
      await page.waitForFunction(() => document.getElementById('main') && document.getElementById('main').firstChild);
      await page.waitForTimeout(1500);
    }, 'startup');
    await context.close();
    return;
  }
  const { context, page } = await bench.newShopPage(browser, text, RATE);
  // BENCH_PROFILE_VISIT=1: every page opened once first, as the benchmark's groups before the
  // scroll and the saves find the page (every record page's table kept).
  if (process.env.BENCH_PROFILE_VISIT) {
    const keys = await page.$$eval(bench.light('#nav .navbtn'), (b) => b.map((x) => x.getAttribute('data-page')));
    for (const key of keys) await bench.goTo(page, key);
    await bench.goTo(page, 'dashboard');
  }
  // BENCH_PROFILE_SCROLL=1: the sales table scrolled to its end and back first, as the benchmark's
  // scroll group leaves it before the saves.
  if (process.env.BENCH_PROFILE_SCROLL) {
    await bench.goTo(page, 'sales');
    await page.waitForTimeout(3000);
    await page.evaluate(async () => {
      const wrap = document.getElementById('main');
      while (wrap.scrollTop < wrap.scrollHeight - wrap.clientHeight - 1) {
        wrap.scrollTop += 2 * wrap.clientHeight;
        await window.__bench.afterFrame();
      }
      wrap.scrollTop = 0;
      await window.__bench.afterFrame();
    });
  }
  const click = async (sel) => (await bench.timeClick(page, sel)).ms;
  if (kind === 'page') {
    await profiled(page, browser, () => click(`#nav .navbtn[data-page="${arg}"]`), action);
  } else if (kind === 'again') {
    await bench.goTo(page, 'sales');
    await bench.goTo(page, 'dashboard');
    await profiled(page, browser, () => click('#nav .navbtn[data-page="sales"]'), action);
  } else if (kind === 'search') {
    const [key, box, ch] = arg === 'sales' ? ['sales', 'recordSearch', 'চ'] : ['products', 'productSearch', 'a'];
    await bench.goTo(page, key);
    await page.focus(`#${box}`);
    // As the page benchmark does: the box emptied first (untimed), which makes the search's index.
    await page.evaluate((id) => window.__bench.type(document.getElementById(id), null), box);
    await page.waitForTimeout(1500);
    await profiled(page, browser, () => page.evaluate(async ([id, c]) => {
      await window.__bench.afterFrame();
      const t0 = performance.now();
      window.__bench.type(document.getElementById(id), c);
      return (await window.__bench.afterFrame()) - t0;
    }, [box, ch]), action);
  } else if (kind === 'save') {
    const forms = {
      sale: ['sales', '[data-addsimple="sales"]', 'simpleForm', { '#f_customer': 'বেঞ্চ', '#f_product': db.products[0].nameBn, '#f_qty': 2, '#f_total': 150, '#f_paid': 100 }],
      purchase: ['purchase', '[data-addsimple="purchases"]', 'simpleForm', { '#f_supplier': 'বেঞ্চ', '#f_product': db.products[1].nameBn, '#f_qty': 10, '#f_total': 900 }],
      product: ['products', '#addProduct', 'productForm', { '#pbn': 'বেঞ্চ পণ্য', '#pen': 'Bench Product' }],
    };
    const [key, opener, form, values] = forms[arg];
    const fillForm = async () => {
      await page.click(bench.light(opener));
      for (const [sel, v] of Object.entries(values)) await page.fill(bench.light(sel), String(v));
    };
    await bench.goTo(page, key);
    await bench.settledPage(page);
    // One save first, untimed, as the benchmark's later runs find the shop: counted, its journal open.
    await fillForm();
    await bench.timeSubmit(page, form);
    await page.waitForTimeout(1500);
    await fillForm();
    // save:KIND:N: N saves in a row under one trace (the figure is the last one's).
    const times = Number(action.split(':')[2]) || 1;
    await profiled(page, browser, async () => {
      let ms;
      for (let i = 0; i < times; i++) {
        if (i) await fillForm();
        ms = (await bench.timeSubmit(page, form)).ms;
        process.stdout.write(`save ${i + 1}: ${Math.round(ms)} ms\n`);
      }
      return ms;
    }, action);
  } else if (kind === 'whole') {
    // The sales table opened afresh until every row is in (as the benchmark's "sales table whole").
    await bench.goTo(page, 'sales');
    await bench.goTo(page, 'dashboard');
    await bench.dropKept(page);
    await page.waitForTimeout(1500);
    await profiled(page, browser, async () => (await page.evaluate(() => window.__bench.salesWhole())).ms, action);
  } else if (kind === 'scroll' || kind === 'wheel') {
    await bench.goTo(page, 'sales');
    await bench.settledPage(page);
    await profiled(page, browser, () => page.evaluate(async (px) => {
      const wrap = document.getElementById('main');
      let longest = 0;
      let last = performance.now();
      for (let i = 0; i < (px ? 400 : 120) && wrap.scrollTop < wrap.scrollHeight - wrap.clientHeight - 1; i++) {
        wrap.scrollTop += px || 2 * wrap.clientHeight;
        const t = await window.__bench.afterFrame();
        longest = Math.max(longest, t - last);
        last = t;
      }
      return longest;
    }, kind === 'wheel' ? bench.WHEEL_PX : 0), action);
  } else if (kind === 'restore') {
    await bench.goTo(page, 'backup');
    page.on('dialog', (d) => d.accept());
    // One restore first, untimed, as the benchmark's later runs find the page.
    await page.setInputFiles(bench.light('#restoreFile'), bench.onDisk(backupFile));
    await page.waitForEvent('dialog', { predicate: (d) => d.type() === 'alert', timeout: 60000 });
    await page.waitForTimeout(1500);
    await profiled(page, browser, async () => {
      await page.setInputFiles(bench.light('#restoreFile'), bench.onDisk(backupFile));
      await page.waitForEvent('dialog', { predicate: (d) => d.type() === 'alert', timeout: 60000 });
      await page.waitForTimeout(500);
    }, action);
  } else {
    throw new Error(`unknown action ${action}`);
  }
  await context.close();
}

async function main() {
  const actions = process.argv.slice(2);
  if (!actions.length) throw new Error('name at least one action (see the head of bench/profile.js)');
  const { db, text } = heavyShopUnderQuota({ end: new Date().toISOString().slice(0, 10) });
  const backupFile = Buffer.from(JSON.stringify(db, null, 2));
  const stop = await bench.startLauncher();
  let browser;
  try {
    browser = await chromium.launch({ executablePath: bench.CHROMIUM, args: bench.CHROMIUM_ARGS });
    for (const a of actions) await run(browser, text, db, backupFile, a);
  } finally {
    if (browser) await browser.close();
    await stop();
  }
}

main().catch((e) => {
  process.stderr.write(`profile: ${e.stack || e}\n`);
  process.exit(1);
});
