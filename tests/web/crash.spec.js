// What a saved record survives: a real browser, on a profile folder that outlives it, is killed
// outright (a power cut, a crash, End task) or closed as a user closes it at chosen moments of a
// shop's day, then started again on the same folder. Chromium writes local storage to disk late:
// a batch at the earliest 5 s after a write, and a year's record takes most of an hour's budget in
// one batch, so the sales after the first change of the day sit in the browser's memory for tens
// of minutes. Whatever the page showed as saved must be there after the restart, exactly once, and
// what had to be brought back is named in the bar at the top of the page.
//
// The stored text as the disk held it is read before the page runs, from another document of the
// origin (config.js), so that each test knows what the page had to bring back.
const { test, expect } = require('@playwright/test');
const real = require('./real-browser');
const {
  DBKEY, addRecord, fillRecord, saveButton, answerDialogs, goTo, fixClock, product, ARCHIVE_CUT, archiveShop,
} = require('./helpers');
const { BASE } = require('./global-setup');
const { heavyShopUnderQuota } = require('../../bench/heavy-shop');

const REVKEY = 'vantri_grocery_revision';
const FROMKEY = 'vantri_grocery_records_from';
const MEMBERS = ['products', 'sales', 'purchases', 'customers', 'suppliers', 'expenses', 'settings'];
// Long enough for the browser to write a batch of local storage to disk, which it does 5 s after
// the batch's first write at the earliest (and much later for a heavy shop's second batch).
const COMMITTED = 8000;
// Where the page's clock stands still after a restart, for the save that must not wait.
const NOON = '2026-06-01T10:00:00Z';

test.describe.configure({ timeout: 300000 });
// A trace would snapshot the heavy shop's 20,000-row table at every step.
test.use({ trace: 'off' });
test.afterEach(() => real.cleanUp());

// ---- Shops on disk ----------------------------------------------------------------------------

// A year of trading: 4.2 M characters stored.
const HEAVY = heavyShopUnderQuota().text;

// A small shop with records on both sides of CUT for the archive: one sale before it that still
// carries a due (it stays), an unknown member that travels. Like the heavy shop it is stored as
// the record alone, with no revision count beside it: a shop that no save of this page has
// counted yet. (The day of the heavy shop starts with a change that reaches the disk, count and
// all; a change cut short in the small shop is the first of its day.)
const CUT = ARCHIVE_CUT;
const small = archiveShop;
// What archiving before CUT moves out of small().
const ARCHIVED = ['S1', 'S3', 'P1', 'E1'];

/**
 * A closed profile whose local storage holds `text` on disk: written through a page of the origin,
 * left until the browser has committed it, then closed normally; checked by starting again.
 */
async function profileHolding(text, { kept = false } = {}) {
  const dir = real.newProfile({ kept });
  let browser = await real.start(dir);
  const page = await browser.context.newPage();
  await page.goto(`${BASE}config.js`);
  await page.evaluate(([k, t]) => localStorage.setItem(k, t), [DBKEY, text]);
  await real.pause(COMMITTED);
  await real.closeNormally(browser);
  browser = await real.start(dir);
  expect((await onDisk(browser.context, [], { whole: true })).text === text, 'the shop is on disk before the day starts').toBe(true);
  await real.closeNormally(browser);
  return dir;
}

// The profiles of the stored shops, each made once per worker and copied for each test.
const made = new Map();
test.afterAll(() => {
  for (const dir of made.values()) real.removeProfile(dir);
  made.clear();
});

async function copyOfProfileHolding(text) {
  if (!made.has(text)) made.set(text, await profileHolding(text, { kept: true }));
  return real.copyProfile(made.get(text));
}

// Each shop a day can start from: a profile of its own for each test.
const SHOPS = {
  // Nothing stored: the page shows the sample, and the first change of the day makes the record.
  sample: async () => real.newProfile(),
  heavy: () => copyOfProfileHolding(HEAVY),
  small: () => copyOfProfileHolding(JSON.stringify(small())),
};

// ---- Reading what is stored -------------------------------------------------------------------

/** The count of the journal's entries in IndexedDB; a page function. */
async function journalEntries() {
  if (!(await indexedDB.databases()).some((d) => d.name === 'vantri_grocery')) return 0;
  const idb = await new Promise((resolve, reject) => {
    const open = indexedDB.open('vantri_grocery');
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
  try {
    if (!idb.objectStoreNames.contains('meta')) return 0;
    return await new Promise((resolve, reject) => {
      const count = idb.transaction('meta').objectStore('meta').count(IDBKeyRange.bound(['journal', 0], ['journal', Infinity]));
      count.onsuccess = () => resolve(count.result);
      count.onerror = () => reject(count.error);
    });
  } finally {
    idb.close();
  }
}

/**
 * What the origin's storage holds in this browser, read from config.js, where the page script
 * does not run: the count of the stored sales of each customer in `names`, the revision count,
 * the records-from date and the journal's entries; the stored text itself (`text`) only when
 * asked for (`whole`).
 */
async function onDisk(context, names, { whole = false } = {}) {
  const page = await context.newPage();
  await page.goto(`${BASE}config.js`);
  const found = await page.evaluate(([keys, names, whole]) => {
    const text = localStorage.getItem(keys.db);
    let sales = [];
    try {
      sales = JSON.parse(text).sales;
    } catch (e) { /* nothing stored */ }
    return {
      text: whole ? text : undefined, counts: names.map((n) => sales.filter((s) => s.customer === n).length),
      revision: localStorage.getItem(keys.rev), from: localStorage.getItem(keys.from),
    };
  }, [{ db: DBKEY, rev: REVKEY, from: FROMKEY }, names, whole]);
  found.journal = await page.evaluate(journalEntries);
  await page.close();
  return found;
}

/** The count of the stored sales of each customer in `names`, as the page's storage gives it. */
function storedCounts(page, names) {
  return page.evaluate(([k, names]) => {
    const sales = JSON.parse(localStorage.getItem(k) || '{"sales":[]}').sales;
    return names.map((n) => sales.filter((s) => s.customer === n).length);
  }, [DBKEY, names]);
}

/** The count of the rows of the table on show that name each customer in `names`. */
function shownCounts(page, names) {
  return page.evaluate((names) => {
    const table = document.querySelector('#main table');
    const texts = table ? Array.from(table.tBodies, (b) => Array.from(b.rows, (r) => Array.from(r.cells, (c) => c.textContent))).flat() : [];
    return names.map((n) => texts.filter((cells) => cells.includes(n)).length);
  }, names);
}

// Whether no dialog is open. Checked in the page: a locator query walks every element of the
// heavy shop's 20,000-row table (a tenth of a second each), and a locator assertion retrying on
// that page went on for minutes after the dialog had closed.
function noDialog(page) {
  return page.evaluate(() => document.getElementById('modalRoot').childNodes.length === 0);
}

const once = (names) => names.map(() => 1);

/** What the disk held before the page ran, for the message of a failed check. */
function heldBefore(disk) {
  return `before the page ran the disk held revision ${disk.revision} and ${disk.journal} journal entries`;
}

// ---- A day at the shop ------------------------------------------------------------------------

/**
 * Opens the application in a new window of `browser`, its messages answered and recorded
 * (page.dialogs); with `clock`, the window's clock stands still at NOON; `init(page)` runs first.
 */
async function openShop(browser, { clock = false, init } = {}) {
  const page = await browser.context.newPage();
  if (clock) await fixClock(page, NOON);
  if (init) await init(page);
  page.dialogs = answerDialogs(page);
  await page.goto(BASE);
  await expect(page.locator('#nav .navbtn')).toHaveCount(13, { timeout: 60000 });
  return page;
}

/** Saves a sale to `customer` through the add form of the sales page, and waits until it is shown. */
async function sell(page, customer) {
  await addRecord(page, { customer, product: 'চা', qty: 1, total: 10, paid: 10 });
  await expect.poll(() => noDialog(page), { timeout: 60000 }).toBe(true);
  await expect.poll(() => shownCounts(page, [customer]), { timeout: 30000 }).toEqual([1]);
  expect(page.dialogs.messages).toEqual([]);
}

/**
 * The day's first change, left until the browser has written it to disk, then `more` sales. Resolves
 * with the names of every sale shown as saved.
 */
async function trade(page, tag, more) {
  await goTo(page, 'sales');
  const names = [`${tag}-first`];
  await sell(page, names[0]);
  await real.pause(COMMITTED);
  for (let i = 1; i <= more; i++) {
    names.push(`${tag}-sale${i}`);
    await sell(page, names[i]);
  }
  return names;
}

/**
 * Starts `dir` again after the end of a day whose sales `names` were shown as saved, and checks
 * that every one is stored once and shown once, and that the bar names exactly those that the
 * stored text lacked before the page ran, but for those an earlier start named already
 * (`named`). Resolves with the browser, the window, what the disk held and what it lacked.
 */
async function startAgain(dir, names, { named = [] } = {}) {
  const browser = await real.start(dir);
  const disk = await onDisk(browser.context, names);
  const lacking = names.filter((n, i) => disk.counts[i] === 0);
  const page = await openShop(browser);
  await expect.poll(() => storedCounts(page, names), { timeout: 30000, message: heldBefore(disk) }).toEqual(once(names));
  const told = lacking.filter((n) => !named.includes(n));
  const bar = page.locator('#recoveredBar');
  if (told.length) await expect(bar).toBeVisible();
  const said = (await bar.count()) ? await bar.textContent() : '';
  expect(names.filter((n) => said.includes(n)), `the bar names what came back: “${said}”`).toEqual(told);
  await goTo(page, 'sales');
  expect(await shownCounts(page, names)).toEqual(once(names));
  expect(await storedCounts(page, names)).toEqual(once(names));
  return { browser, page, disk, lacking };
}

// ---- The end of a day, by a kill or a close ---------------------------------------------------

test.describe('a browser killed outright after the sales of the day', () => {
  for (const shop of ['sample', 'heavy']) {
    for (const seconds of [2, 30, 90]) {
      test(`${shop} shop, killed ${seconds} s after the last sale: every sale shown as saved is there once`, async () => {
        const dir = await SHOPS[shop]();
        const browser = await real.start(dir);
        const names = await trade(await openShop(browser), `${shop}${seconds}`, 2);
        await real.pause(seconds * 1000);
        await real.kill(browser);
        await startAgain(dir, names);
      });
    }
  }
});

test.describe('a heavy shop closed normally after the sales of the day', () => {
  for (const seconds of [1, 60]) {
    test(`closed ${seconds} s after the last sale: every sale is there once`, async () => {
      const dir = await SHOPS.heavy();
      const browser = await real.start(dir);
      const names = await trade(await openShop(browser), `close${seconds}`, 2);
      await real.pause(seconds * 1000);
      await real.closeNormally(browser);
      await startAgain(dir, names);
    });
  }
});

test.describe('a browser killed the moment the last sale is shown', () => {
  for (const shop of ['sample', 'heavy']) {
    test(`${shop} shop: every sale is there once after the restart`, async () => {
      const dir = await SHOPS[shop]();
      const browser = await real.start(dir);
      const names = await trade(await openShop(browser), `shown-${shop}`, 2);
      await real.kill(browser);
      await startAgain(dir, names);
    });
  }
});

// ---- A kill in the middle of a change ---------------------------------------------------------

// The page script as served, to find where to pause it.
const SCRIPT = `${BASE}app.js`;
let scriptText = null;
async function script() {
  if (scriptText === null) scriptText = await (await fetch(SCRIPT)).text();
  return scriptText;
}

// The steps of a change where a kill is tried: each the text of the statement the page stops at.
const AT = {
  record: 'localStorage.setItem(DBKEY, made.text)',
  count: 'localStorage.setItem(REVKEY, revisionText(revision))',
  restored: 'if (saved) screen.undoFile = safety;',
  archived: 'const inFile = new Set();',
};

/**
 * Pauses `page` at the statement `AT[step]`, runs `go(page)` (without waiting for it, since the
 * page stops in the middle), and resolves once the page stands there.
 */
async function pausedIn(page, step, go) {
  let stopped;
  const there = new Promise((resolve) => { stopped = resolve; });
  await real.pauseAt(page, SCRIPT, await script(), AT[step], stopped);
  go(page).catch(() => { /* cut short by the kill */ });
  let limit;
  const late = new Promise((resolve, reject) => {
    limit = setTimeout(() => reject(new Error(`the page never reached ${AT[step]}`)), 60000);
  });
  await Promise.race([there, late]).finally(() => clearTimeout(limit));
}

/** Stands in for the save picker: a file of the origin-private file system, named as suggested. */
function standInPicker(page) {
  return page.addInitScript(() => {
    window.showSaveFilePicker = async (options) => {
      const dir = await navigator.storage.getDirectory();
      return dir.getFileHandle(options.suggestedName, { create: true });
    };
  });
}

// The file a restore reads: a shop unlike small() in every list.
function restoredShop() {
  const shop = small();
  return {
    ...shop,
    products: [product({ id: 'PR', nameEn: 'Tea' })],
    sales: [{ id: 'SR1', date: '2026-04-02', customer: 'restored-one', product: 'চা', qty: 2, total: 40, paid: 40 },
      { id: 'SR2', date: '2026-04-03', customer: 'restored-two', product: 'চা', qty: 1, total: 20, paid: 0 }],
    purchases: [], customers: [], expenses: [shop.expenses[1]],
    settings: { shop: 'ফেরত দোকান', phone: '', address: 'খুলনা' },
  };
}

/** The stored record as the page's storage gives it. */
function storedRecord(page) {
  return page.evaluate((k) => JSON.parse(localStorage.getItem(k)), DBKEY);
}

/** The members of `record` that a shop holds (lists, settings, and the unknown member of small()). */
function members(record) {
  return Object.fromEntries([...MEMBERS, 'ledger'].map((k) => [k, record[k]]));
}

/** A sale in a window whose clock stands still: it ends only if the save waited for nothing. */
async function sellAtOnce(page, customer) {
  await goTo(page, 'sales');
  await sell(page, customer);
  expect(await storedCounts(page, [customer])).toEqual([1]);
}

// A sale typed into the add form (`ready`) and saved (`go`).
const typedSale = (customer) => ({
  names: [customer],
  ready: async (page) => {
    await goTo(page, 'sales');
    await fillRecord(page, { customer, product: 'চা', qty: 1, total: 10, paid: 10 });
  },
  go: (page) => saveButton(page).click(),
});

const restore = (file) => (page) =>
  page.locator('#restoreFile').setInputFiles({ name: 'Backup.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(file)) });

// Each change cut short: where the page stops (`at`), how long it stands there before the kill
// (`hold`), what the window does first (`ready`) and what starts the change (`go`), and what the
// shop holds after the restart (`holds(page, disk, before)`: `disk` as onDisk read it before the
// page ran, with the counts of the sales `names`; `before` the revision count before the change).
const PAUSED = [
  {
    name: 'a sale stopped just before local storage takes the record is there once, and the bar names it',
    at: 'record',
    ...typedSale('paused-sale'),
    holds: async (page, disk) => {
      await expect.poll(() => storedCounts(page, ['paused-sale']), { message: heldBefore(disk) }).toEqual([1]);
      await expect(page.locator('#recoveredBar')).toContainText('paused-sale');
    },
  },
  {
    name: 'a bill of three items stopped just before local storage takes the record has each line there once, and the bar names them',
    at: 'record',
    names: ['paused-bill'],
    ready: async (page) => {
      await goTo(page, 'sales');
      await fillRecord(page, { customer: 'paused-bill', product: 'চা', qty: 1, total: 10 });
      for (const [product, total] of [['চিনি', 88], ['ডাল', 125]]) {
        await page.locator('#f_qty').press('Enter');
        for (const [key, text] of [['product', product], ['qty', 1], ['total', total]]) await page.locator(`#f_${key}`).fill(String(text));
      }
      await page.locator('#f_paid').fill('223');
    },
    go: (page) => saveButton(page).click(),
    holds: async (page, disk) => {
      await expect.poll(() => storedCounts(page, ['paused-bill']), { message: heldBefore(disk) }).toEqual([3]);
      await expect(page.locator('#recoveredBar')).toContainText('paused-bill');
      await expect(page.locator('#recoveredBar')).toContainText('৳ ১২৫');
    },
  },
  {
    name: 'a sale whose record reached the disk and whose count did not is there once, not twice',
    at: 'count',
    // Long enough for the browser to commit the record's write, the first of its session.
    hold: 7000,
    ...typedSale('counted-sale'),
    holds: async (page, disk, before) => {
      expect([disk.counts[0], disk.revision], 'the record reached the disk, its count did not').toEqual([1, before.revision]);
      await expect.poll(() => storedCounts(page, ['counted-sale'])).toEqual([1]);
    },
  },
  {
    name: 'a restore stopped after the safety copy and before the write leaves the restored shop whole',
    at: 'record',
    ready: (page) => goTo(page, 'backup'),
    go: restore(restoredShop()),
    holds: (page) => expect.poll(async () => members(await storedRecord(page))).toEqual(members(restoredShop())),
  },
  {
    name: 'a restore stopped right after the write leaves the restored shop whole',
    at: 'restored',
    ready: (page) => goTo(page, 'backup'),
    go: restore(restoredShop()),
    holds: (page) => expect.poll(async () => members(await storedRecord(page))).toEqual(members(restoredShop())),
  },
  {
    name: 'an archive stopped once its file is verified loses and doubles nothing, and never drops records without the date',
    at: 'archived',
    init: standInPicker,
    ready: async (page) => {
      await goTo(page, 'backup');
      await page.locator('#archiveBtn').click();
      await page.locator('#archiveDate').fill(CUT);
      await page.locator('#archiveDate').dispatchEvent('change');
    },
    go: (page) => page.locator('#archiveForm button[type="submit"]').click(),
    holds: async (page) => {
      const kept = { ...small() };
      for (const k of ['sales', 'purchases', 'expenses']) kept[k] = kept[k].filter((r) => !ARCHIVED.includes(r.id));
      const now = [members(await storedRecord(page)), await page.evaluate((k) => localStorage.getItem(k), FROMKEY)];
      expect([[members(small()), null], [members(kept), CUT]]).toContainEqual(now);
    },
  },
];

test.describe('a browser killed while a change stands still in one of its steps', () => {
  for (const step of PAUSED) {
    test(`${step.name}; the next save goes through at once`, async () => {
      const dir = await SHOPS.small();
      const browser = await real.start(dir);
      const page = await openShop(browser, { init: step.init });
      const before = { revision: await page.evaluate((k) => localStorage.getItem(k), REVKEY) };
      await step.ready(page);
      await pausedIn(page, step.at, step.go);
      await real.pause(step.hold || 0);
      await real.kill(browser);

      const again = await real.start(dir);
      const disk = await onDisk(again.context, step.names || []);
      const shop = await openShop(again, { clock: true });
      await step.holds(shop, disk, before);
      await sellAtOnce(shop, 'next-sale');
      expect(shop.dialogs.messages).toEqual([]);
    });
  }
});

test.describe('two windows of a browser killed in the middle of a save', () => {
  test('the sale shown in one window and the one stopped in the other are each there once, and both windows save at once', async () => {
    const dir = await SHOPS.small();
    const browser = await real.start(dir);
    const [a, b] = [await openShop(browser), await openShop(browser)];
    await goTo(a, 'sales');
    await goTo(b, 'sales');
    await sell(b, 'window-b');
    await fillRecord(a, { customer: 'window-a', product: 'চা', qty: 1, total: 10, paid: 10 });
    await pausedIn(a, 'record', (p) => saveButton(p).click());
    await real.kill(browser);

    const again = await real.start(dir);
    const names = ['window-a', 'window-b'];
    const disk = await onDisk(again.context, names);
    const first = await openShop(again, { clock: true });
    const second = await openShop(again, { clock: true });
    for (const p of [first, second]) {
      await expect.poll(() => storedCounts(p, names), { message: heldBefore(disk) }).toEqual(once(names));
    }
    await sellAtOnce(first, 'after-a');
    await sellAtOnce(second, 'after-b');
    expect(await storedCounts(first, [...names, 'after-a', 'after-b'])).toEqual([1, 1, 1, 1]);
    expect(first.dialogs.messages.concat(second.dialogs.messages)).toEqual([]);
  });
});

test.describe('starts in a row after a recovery', () => {
  test('a start killed right after it brought sales back, then a start and a normal close, apply nothing twice; the journal empties', async () => {
    const dir = await SHOPS.sample();
    const browser = await real.start(dir);
    const names = await trade(await openShop(browser), 'rows', 1);
    await real.kill(browser);
    const recovered = await startAgain(dir, names);
    expect(recovered.lacking.length, 'the kill left a sale to bring back').toBeGreaterThan(0);
    await real.kill(recovered.browser);
    const next = await startAgain(dir, names, { named: recovered.lacking });
    await real.pause(COMMITTED);
    await real.closeNormally(next.browser);

    // A fresh browser whose stored text holds every change: the journal is emptied, nothing named.
    const last = await startAgain(dir, names);
    expect(last.disk.journal, 'the journal held entries before this start').toBeGreaterThan(0);
    await expect(last.page.locator('#recoveredBar')).toHaveCount(0);
    await expect.poll(() => last.page.evaluate(journalEntries)).toBe(0);
    expect(await storedCounts(last.page, names)).toEqual(once(names));
  });
});

// A window the browser keeps in its back-forward cache (the shopkeeper went to another page and
// back) is no open window of the shop while it is away: the lock that says a window is open goes
// with it, so that a window alone is not taken for one of two and kept waiting on every save.
test.describe('a window kept in the back-forward cache', () => {
  test('lets go of the open window\'s lock while it is away, and takes it again when it comes back', async () => {
    const browser = await real.start(real.newProfile());
    const away = await openShop(browser);
    const stays = await openShop(browser);
    const windows = (page) => page.evaluate(async () =>
      (await navigator.locks.query()).held.filter((l) => l.name === 'vantri_grocery_window').length);
    await expect.poll(() => windows(stays)).toBe(2);
    await away.evaluate(() => { window.keptInCache = true; });
    await away.goto(`${BASE}config.js`);
    await expect.poll(() => windows(stays)).toBe(1);
    await away.goBack({ waitUntil: 'commit' });
    // The very page came back from the cache, not a new load of it.
    expect(await away.evaluate(() => window.keptInCache === true)).toBe(true);
    await expect.poll(() => windows(stays)).toBe(2);
  });
});
