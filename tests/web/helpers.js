// Shared helpers of the browser tests: storage seeded before the page boots and read back after,
// a fixed clock, and the table of hostile texts used across the text fields.
const { expect } = require('@playwright/test');

const DBKEY = 'vantri_grocery_db_v1';
const LANGKEY = 'vantri_grocery_lang';
const THEMEKEY = 'vantri_grocery_theme';

// Texts that break markup, attributes or scripts when a page forgets to escape them. Each must
// come back on screen exactly as typed, and none may run (window.__pwned stays unset).
const HOSTILE = [
  '<b>bold</b> & co',
  '<img src=x onerror="window.__pwned=1">',
  '" onmouseover="window.__pwned=1" x="',
  "' onfocus='window.__pwned=1' '",
  '<script>window.__pwned=1</script>',
  '&amp; &lt;tag&gt; &#39;',
];

/**
 * Opens the application at the root with local storage set as given before the page script runs.
 * `db` is stored as JSON, `raw` as the exact text under the data key; `lang` and `theme` as given.
 * Any other `extra` entries are written as they are. Nothing given, nothing written: a first start.
 * Storage is written from another document of the same origin, so the page boots only once.
 */
async function openApp(page, { db, raw, lang, theme, extra } = {}) {
  const entries = { ...(extra || {}) };
  if (db !== undefined) entries[DBKEY] = JSON.stringify(db);
  if (raw !== undefined) entries[DBKEY] = raw;
  if (lang !== undefined) entries[LANGKEY] = lang;
  if (theme !== undefined) entries[THEMEKEY] = theme;
  if (Object.keys(entries).length) {
    await page.goto('config.js');
    await page.evaluate((e) => {
      localStorage.clear();
      for (const [k, v] of Object.entries(e)) localStorage.setItem(k, v);
    }, entries);
  }
  await page.goto('./');
  await expect(page.locator('#nav .navbtn')).toHaveCount(13);
}

/** Every local-storage entry of the origin, as texts. */
async function readStorage(page) {
  return page.evaluate(() => Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)])));
}

/** The stored business data, parsed; null when nothing is stored. */
async function readDB(page) {
  const text = await page.evaluate((k) => localStorage.getItem(k), DBKEY);
  return text === null ? null : JSON.parse(text);
}

/**
 * Freezes the clock at `time` (a Date or ISO text) before the page loads. Timers still fire when
 * the test advances the clock (page.clock.runFor / fastForward).
 */
async function fixClock(page, time) {
  const at = new Date(time);
  // The installed clock runs until paused, so it starts a minute early and is paused at `time`.
  await page.clock.install({ time: new Date(at.getTime() - 60000) });
  await page.clock.pauseAt(at);
}

/** A local-storage record of the sample shape, built from parts; the page fills nothing in. */
function product(fields) {
  return {
    id: 'P900', category: 'grocery', nameBn: 'পণ্য', nameEn: 'Item', company: '', code: '', unit: 'পিস',
    qty: 50, min: 10, buy: 10, sell: 12, expiry: '', image: 'assets/biscuit.svg', note: '', ...fields,
  };
}

/** Clicks a navigation entry by its page key, and waits until its tables hold every row. */
async function goTo(page, key) {
  await page.locator(`#nav .navbtn[data-page="${key}"]`).click();
  await rowsDrawn(page);
}

/**
 * Waits until every table on show holds all its rows. A long table is written with its first rows
 * only and filled while the page is idle, marked aria-busy until then; under a paused clock
 * (fixClock) the clock is moved on for that.
 */
async function rowsDrawn(page) {
  for (let round = 0; round < 400; round++) {
    if (!(await page.locator('#main table[aria-busy="true"]').count())) return;
    if (await page.evaluate(() => Date.isFake === true)) await page.clock.runFor(50);
    else await page.waitForTimeout(25);
  }
  throw new Error('a table on show is still waiting for rows');
}

/** The rows of the first table in `scope`, each as the list of its cell texts. */
async function tableRows(scope) {
  return scope.locator('table').first().locator('tbody tr').evaluateAll((rows) =>
    rows.map((r) => Array.from(r.cells, (c) => c.textContent)));
}

/** The heading texts of the first table in `scope`. */
async function tableHeads(scope) {
  return scope.locator('table').first().locator('thead th').allTextContents();
}

/** Whether any hostile text managed to run as script. */
async function pwned(page) {
  return page.evaluate(() => window.__pwned !== undefined);
}

module.exports = {
  rowsDrawn,
  DBKEY, LANGKEY, THEMEKEY, HOSTILE,
  openApp, readStorage, readDB, fixClock, product, goTo, tableRows, tableHeads, pwned,
};

/**
 * Fills the origin's local-storage quota with one entry named 'filler', leaving room for less than
 * a hundred more characters: too little for the business data. Remove the entry to free the space.
 */
async function fillQuota(page) {
  await page.evaluate(() => {
    // The quota counts the UTF-16 units of keys and values: 5,242,880 per origin.
    let used = 'filler'.length;
    for (const k of Object.keys(localStorage)) used += k.length + localStorage.getItem(k).length;
    for (let n = 5242880 - used - 50; n > 0; n -= 1000) {
      try {
        localStorage.setItem('filler', 'x'.repeat(n));
        return;
      } catch (e) { /* try a little smaller */ }
    }
  });
}

/** The Save button of the dialog on show (the add form or the product editor), in either language. */
function saveButton(page) {
  return page.getByRole('dialog').getByRole('button', { name: /^(সেইভ|Save)$/ });
}

/**
 * Opens the add form of the page on show and types `values` into it (field key -> text typed),
 * without saving.
 */
async function fillRecord(page, values) {
  await page.locator('#main [data-addsimple]').click();
  const form = page.locator('#simpleForm');
  for (const [key, text] of Object.entries(values)) await form.locator(`#f_${key}`).fill(String(text));
}

/**
 * Opens the add form of the page on show and saves it with `values` (field key -> text typed).
 * Resolves once the form is sent; the caller checks what happened.
 */
async function addRecord(page, values) {
  await fillRecord(page, values);
  await saveButton(page).click();
}

/**
 * Opens the product editor and types `fields` into it (input id -> text: pbn, pen, pqty, pexp, ...),
 * without saving: the editor of the stored product `id`, from its Edit button on the page on show,
 * or with `id` null the editor of a new product, from the Add Product button (products page).
 */
async function fillProduct(page, id, fields) {
  if (id === null) await page.locator('#main').getByRole('button', { name: /পণ্য যোগ করুন|Add Product/ }).click();
  else await page.locator(`#main .editp[data-id="${id}"]`).click();
  const editor = page.getByRole('dialog');
  for (const [input, text] of Object.entries(fields)) await editor.locator(`#${input}`).fill(String(text));
}

/**
 * Opens the product editor as fillProduct does, types `fields` and saves. Resolves once Save is
 * clicked; the caller checks what happened.
 */
async function editProduct(page, id, fields) {
  await fillProduct(page, id, fields);
  await saveButton(page).click();
}

module.exports.fillQuota = fillQuota;
module.exports.saveButton = saveButton;
module.exports.fillRecord = fillRecord;
module.exports.addRecord = addRecord;
module.exports.fillProduct = fillProduct;
module.exports.editProduct = editProduct;

/** The figure cards of the page on show, each as [title, value, caption] (null without a caption). */
async function statCards(page) {
  return page.locator('#main .cards .stat').evaluateAll((cards) => cards.map((c) => [
    c.querySelector('small').textContent, c.querySelector('strong').textContent,
    c.querySelector('span') ? c.querySelector('span').textContent : null,
  ]));
}

// The dashboard's five cards for the sample set on the day it was built, in Bengali.
const SAMPLE_DAY_CARDS = [
  ['আজকের বিক্রি', '৳ ১,৪০০', '৩টি চালান'],
  ['আজকের ক্রয়', '৳ ৯,৭৩৬', '৩টি ক্রয়'],
  ['গ্রাহক বাকি', '৳ ২,৫৯০', 'গ্রাহক বকেয়া'],
  ['কম স্টক', '3', 'স্টক সতর্কতা'],
  ['মেয়াদ সতর্কতা', '0', '১২০ দিনের মধ্যে'],
];

module.exports.statCards = statCards;
module.exports.SAMPLE_DAY_CARDS = SAMPLE_DAY_CARDS;

/**
 * Answers every message and confirmation box of `page` from now on and records their texts: the
 * messages in `messages`, the questions (confirmations) in `questions`. Confirmations are
 * accepted while `accept` is true, declined once it is set false.
 */
function answerDialogs(page) {
  const dialogs = { messages: [], questions: [], accept: true };
  page.on('dialog', (d) => {
    if (d.type() === 'confirm') dialogs.questions.push(d.message());
    else dialogs.messages.push(d.message());
    return dialogs.accept ? d.accept() : d.dismiss();
  });
  return dialogs;
}

module.exports.answerDialogs = answerDialogs;

/** The day the archive tests archive before. */
const ARCHIVE_CUT = '2026-03-01';

/**
 * A shop with records on both sides of ARCHIVE_CUT: a sale before it that still carries a due, one
 * on the cut day, an unknown member and field that must travel. Archiving before the cut moves
 * out S1, S3, P1 and E1.
 */
function archiveShop() {
  const sale = (id, date, total, paid) => ({ id, date, customer: 'করিম', product: 'চাল', qty: 1, total, paid });
  return {
    products: [product({ id: 'PA', nameEn: 'Rice', category: 'rice' }), product({ id: 'PB', nameEn: 'Dal' })],
    sales: [sale('S1', '2026-01-10', 100, 100), sale('S2', '2026-01-15', 300, 50), sale('S3', '2026-02-10', 200, 200),
      sale('S4', ARCHIVE_CUT, 400, 400), sale('S5', '2026-05-30', 500, 500)],
    purchases: [{ id: 'P1', date: '2026-01-05', supplier: 'ডিলার', product: 'চাল', qty: 10, total: 680 },
      { id: 'P2', date: '2026-04-01', supplier: 'ডিলার', product: 'ডাল', qty: 5, total: 590, lot: 'L7' }],
    customers: [{ id: 'C1', name: 'করিম', phone: '017', area: 'হাট', due: 250 }],
    suppliers: [{ id: 'U1', name: 'ডিলার', phone: '018', due: 0 }],
    expenses: [{ id: 'E1', date: '2026-02-28', category: 'ভাড়া', note: '', amount: 5000 },
      { id: 'E2', date: '2026-05-01', category: 'বিদ্যুৎ', note: '', amount: 900 }],
    settings: { shop: 'আমার দোকান', phone: '01700000000', address: 'ঢাকা' },
    ledger: { opened: '2020-01-01' },
  };
}

module.exports.ARCHIVE_CUT = ARCHIVE_CUT;
module.exports.archiveShop = archiveShop;

/**
 * Stands in for the save picker before the page loads. `mode`: 'file' (a file of the origin-private
 * file system named as suggested), 'missing' (no picker), 'cancel', 'failwrite' (the write throws),
 * 'differs' (the file reads back one character short), 'wait' (a file, handed over once
 * window.__go() is called).
 */
async function standInPicker(page, mode) {
  await page.addInitScript((mode) => {
    if (mode === 'missing') {
      delete window.showSaveFilePicker;
      return;
    }
    window.__picked = [];
    let go;
    const gate = new Promise((r) => { go = r; });
    window.__go = go;
    window.showSaveFilePicker = async (options) => {
      window.__picked.push(options.suggestedName);
      if (mode === 'cancel') throw new DOMException('The user aborted a request.', 'AbortError');
      if (mode === 'wait') await gate;
      const dir = await navigator.storage.getDirectory();
      const handle = await dir.getFileHandle(options.suggestedName, { create: true });
      if (mode === 'failwrite') {
        return {
          name: handle.name,
          getFile: () => handle.getFile(),
          createWritable: async () => {
            const w = await handle.createWritable();
            return { write: async () => { throw new DOMException('No room', 'QuotaExceededError'); }, close: () => w.close(), abort: () => w.abort() };
          },
        };
      }
      if (mode === 'differs') {
        return {
          name: handle.name,
          createWritable: () => handle.createWritable(),
          getFile: async () => new File([(await (await handle.getFile()).text()).slice(0, -1)], handle.name),
        };
      }
      return handle;
    };
  }, mode);
}

/** The text of a file in the origin-private file system, or null. */
async function privateFile(page, name) {
  return page.evaluate(async (name) => {
    try {
      const dir = await navigator.storage.getDirectory();
      return await (await (await dir.getFileHandle(name)).getFile()).text();
    } catch (e) {
      return null;
    }
  }, name);
}

/** Archives, from the backup page, the records dated before `cut` (the picker stood in first). */
async function archiveBefore(page, cut) {
  await goTo(page, 'backup');
  await page.getByRole('button', { name: 'Archive old records' }).click();
  await page.getByLabel('Records dated before').fill(cut);
  await page.getByLabel('Records dated before').dispatchEvent('change');
}

module.exports.standInPicker = standInPicker;
module.exports.privateFile = privateFile;
module.exports.archiveBefore = archiveBefore;

/**
 * A printed text without its white space: pdftotext breaks lines where the paper does and may set
 * a space inside a Bengali word, so texts are compared as their letters, in one Unicode form.
 */
const letters = (text) => text.normalize('NFC').replace(/\s+/g, '');

/** The text of a PDF as pdftotext lays it out, and its pages' sizes in points. */
function readPdf(file) {
  const { execFileSync } = require('child_process');
  const text = execFileSync('pdftotext', ['-layout', '-enc', 'UTF-8', file, '-'], { encoding: 'utf8' });
  const info = execFileSync('pdfinfo', ['-f', '1', '-l', '99', file], { encoding: 'utf8' });
  const sizes = [...info.matchAll(/Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/g)].map((m) => [Number(m[1]), Number(m[2])]);
  return { text, sizes };
}

const MM = 72 / 25.4; // points in a millimetre

/** Replaces the browser's print dialog with a counter: the memo stays in place for page.pdf. */
async function countPrints(page) {
  await page.addInitScript(() => {
    window.__prints = 0;
    window.print = () => { window.__prints += 1; };
  });
}

module.exports.letters = letters;
module.exports.readPdf = readPdf;
module.exports.MM = MM;
module.exports.countPrints = countPrints;
