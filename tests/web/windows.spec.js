// Several windows of one profile saving at the same moment. Each window's local storage is a copy
// that another window's write reaches late (over a second for a large record), so these tests use
// a record large enough to make that gap wide, and check that no window's save is lost, undone or
// applied twice.
const fs = require('fs');
const path = require('path');
const { test, expect } = require('@playwright/test');
const {
  openApp, readDB, goTo, answerDialogs, product, addRecord, fillRecord, fillProduct, saveButton, fixClock,
} = require('./helpers');
const { heavyShop } = require('../../bench/heavy-shop');

// About 850,000 characters stored: the size at which the loss was first seen. Most of it is
// purchases, so that the sales page the windows show stays quick to draw.
const BIG = (() => {
  const shop = heavyShop({ scale: 0.2 });
  const moved = shop.sales.slice(100).map((s) => ({
    id: `P${s.id}`, date: s.date, supplier: s.customer, product: s.product, qty: s.qty, total: s.total,
  }));
  return { ...shop, sales: shop.sales.slice(0, 100), purchases: shop.purchases.concat(moved) };
})();

/** `count` pages of one context on the same stored shop, each on `key`'s page. */
async function windows(context, page, count, { db = BIG, key = 'sales' } = {}) {
  await openApp(page, { lang: 'en', db });
  const pages = [page];
  for (let i = 1; i < count; i++) {
    const p = await context.newPage();
    await p.goto('./');
    await expect(p.locator('#nav .navbtn')).toHaveCount(13);
    pages.push(p);
  }
  for (const p of pages) {
    p.dialogs = answerDialogs(p);
    await goTo(p, key);
  }
  return pages;
}

/** Opens the sale form and types a sale for `customer`, without saving it. */
async function typeSale(page, customer) {
  await fillRecord(page, { customer, product: 'চা', qty: 1, total: 10, paid: 10 });
}

const save = (page) => saveButton(page).click();
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

/** The stored sales whose customer is one of `names`, as customer texts in stored order. */
async function storedOf(page, names) {
  return (await readDB(page)).sales.map((s) => s.customer).filter((c) => names.includes(c));
}

test.describe('saves from two windows at the same moment', () => {
  test.setTimeout(240000);

  test('every sale is stored exactly once, in 20 rounds of both orders and gaps of 0 to 300 ms', async ({ context, page }) => {
    const [a, b] = await windows(context, page, 2);
    const names = [];
    for (let round = 0; round < 20; round++) {
      const first = round % 2 ? b : a;
      const second = round % 2 ? a : b;
      const gap = (round * 37) % 301;
      const n1 = `first-${round}`;
      const n2 = `second-${round}`;
      names.push(n1, n2);
      await typeSale(first, n1);
      await typeSale(second, n2);
      await Promise.all([save(first), pause(gap).then(() => save(second))]);
      await expect(first.locator('#modalRoot')).toBeEmpty({ timeout: 30000 });
      await expect(second.locator('#modalRoot')).toBeEmpty({ timeout: 30000 });
    }
    expect(a.dialogs.messages.concat(b.dialogs.messages)).toEqual([]);
    const stored = await storedOf(a, names);
    expect(stored.slice().sort()).toEqual(names.slice().sort());
    // Both windows end up showing every one of them.
    for (const p of [a, b]) {
      await expect.poll(() => p.locator('#main tbody tr').count(), { timeout: 30000 }).toBe(BIG.sales.length + names.length);
    }
  });

  test('three windows saving at once keep all three sales', async ({ context, page }) => {
    const pages = await windows(context, page, 3);
    const names = [];
    for (let round = 0; round < 3; round++) {
      const batch = pages.map((p, i) => `w${i}-r${round}`);
      names.push(...batch);
      for (let i = 0; i < pages.length; i++) await typeSale(pages[i], batch[i]);
      await Promise.all(pages.map((p, i) => pause(i * 40).then(() => save(p))));
      for (const p of pages) await expect(p.locator('#modalRoot')).toBeEmpty({ timeout: 30000 });
    }
    expect((await storedOf(page, names)).sort()).toEqual(names.slice().sort());
  });

  test('a window closed in the middle of its save leaves the others saving, and the record whole', async ({ context, page }) => {
    const [a, b] = await windows(context, page, 2);
    await typeSale(a, 'closed');
    await typeSale(b, 'stays');
    await Promise.all([save(a).then(() => a.close()), pause(20).then(() => save(b))]);
    await expect(b.locator('#modalRoot')).toBeEmpty({ timeout: 30000 });
    // A later save still goes through, with no window left waiting on the closed one.
    await typeSale(b, 'after');
    await save(b);
    await expect(b.locator('#modalRoot')).toBeEmpty({ timeout: 30000 });
    expect(b.dialogs.messages).toEqual([]);
    const stored = await storedOf(b, ['closed', 'stays', 'after']);
    expect(stored.filter((c) => c !== 'closed')).toEqual(['stays', 'after']);
    expect(stored.filter((c) => c === 'closed').length).toBeLessThanOrEqual(1);
    expect((await readDB(b)).sales.length).toBe(BIG.sales.length + stored.length);
  });

  test('a second click on Save while the save runs stores the sale once', async ({ context, page }) => {
    const [a] = await windows(context, page, 1);
    await typeSale(a, 'twice');
    const button = saveButton(a);
    await a.evaluate(() => {
      const b = document.querySelector('#simpleForm button.primary');
      b.click();
      b.click();
    });
    await expect(a.locator('#modalRoot')).toBeEmpty({ timeout: 30000 });
    await expect(button).toHaveCount(0);
    expect(await storedOf(a, ['twice'])).toEqual(['twice']);
  });
});

// A small shop for the tests of one kind of change racing another: every change is cheap to see.
const small = () => ({
  products: [
    product({ id: 'A', nameBn: 'পেঁয়াজ', nameEn: 'Onion', sell: 70, note: '' }),
    product({ id: 'B', nameBn: 'রসুন', nameEn: 'Garlic', sell: 120 }),
  ],
  sales: BIG.sales.slice(0, 3000), purchases: [], customers: [], suppliers: [], expenses: [],
  settings: { shop: 'দোকান', phone: '', address: '' },
});

// Each kind of change, started in one window: what it does (without waiting), and what the stored
// record shows once it is saved.
const KINDS = {
  sale: {
    page: 'sales',
    prepare: (p) => typeSale(p, 'racing sale'),
    go: (p) => save(p),
    stored: (db) => db.sales.filter((s) => s.customer === 'racing sale').length === 1,
  },
  'product save': {
    page: 'products',
    prepare: (p) => fillProduct(p, 'A', { pnote: 'racing note' }),
    go: (p) => saveButton(p).click(),
    stored: (db) => db.products.find((x) => x.id === 'A').note === 'racing note',
  },
  'product delete': {
    page: 'stock',
    prepare: async () => {},
    go: (p) => p.locator('#main .delp[data-id="B"]').click(),
    stored: (db) => !db.products.some((x) => x.id === 'B'),
  },
  settings: {
    page: 'settings',
    prepare: (p) => p.locator('#setAddress').fill('racing address'),
    go: (p) => p.locator('#saveSettings').click(),
    stored: (db) => db.settings.address === 'racing address',
  },
};

test.describe('each kind of change racing another kind', () => {
  test.setTimeout(120000);
  const kinds = Object.keys(KINDS);
  for (const first of kinds) {
    for (const second of kinds) {
      if (first === second) continue;
      test(`a ${first} and a ${second} in two windows both stay`, async ({ context, page }) => {
        const [a, b] = await windows(context, page, 2, { db: small() });
        await goTo(a, KINDS[first].page);
        await goTo(b, KINDS[second].page);
        await KINDS[first].prepare(a);
        await KINDS[second].prepare(b);
        await Promise.all([KINDS[first].go(a), pause(10).then(() => KINDS[second].go(b))]);
        await expect.poll(async () => {
          const db = await readDB(a);
          return KINDS[first].stored(db) && KINDS[second].stored(db);
        }, { timeout: 30000 }).toBe(true);
        await expect(a.locator('#modalRoot')).toBeEmpty();
        await expect(b.locator('#modalRoot')).toBeEmpty();
      });
    }
  }

  test('a restore racing a sale: the sale is either saved before the restore replaced it, or after on the restored shop', async ({ context, page }) => {
    const [a, b] = await windows(context, page, 2, { db: small() });
    await goTo(a, 'backup');
    const restored = { ...small(), sales: [], settings: { shop: 'ফেরত', phone: '', address: '' } };
    await typeSale(b, 'racing sale');
    await Promise.all([
      a.locator('#restoreFile').setInputFiles({ name: 'b.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(restored)) }),
      pause(10).then(() => save(b)),
    ]);
    await expect(b.locator('#modalRoot')).toBeEmpty({ timeout: 30000 });
    await expect.poll(async () => (await readDB(a)).settings.shop, { timeout: 30000 }).toBe('ফেরত');
    await expect.poll(() => a.dialogs.messages).toContain('Backup restored');
    const db = await readDB(a);
    // Whichever came second was made on the record the first one left.
    expect(db.sales.length === 0 || (db.sales.length === 1 && db.sales[0].customer === 'racing sale')).toBe(true);
    // Both windows show what is stored.
    await goTo(b, 'sales');
    await expect(b.locator('#main tbody tr')).toHaveCount(db.sales.length);
  });
});

test.describe('an editor or a field left open in the other window', () => {
  test('a stale product editor saves only its own change, onto the price the other window stored', async ({ context, page }) => {
    const [a, b] = await windows(context, page, 2, { db: small(), key: 'products' });
    await fillProduct(b, 'A', {}); // B opens the onion at 70
    await fillProduct(a, 'A', { psell: '80' });
    await saveButton(a).click();
    await expect(a.locator('#modalRoot')).toBeEmpty();
    await b.locator('#pnote').fill('fresh stock');
    await saveButton(b).click();
    await expect(b.locator('#modalRoot')).toBeEmpty();
    const onion = (await readDB(a)).products.find((p) => p.id === 'A');
    expect(onion.sell).toBe(80);
    expect(onion.note).toBe('fresh stock');
    expect(a.dialogs.messages.concat(b.dialogs.messages)).toEqual([]);
  });

  test('the same field changed in both windows is not saved over: both values are shown and the choice stays', async ({ context, page }) => {
    const [a, b] = await windows(context, page, 2, { db: small(), key: 'products' });
    await fillProduct(b, 'A', { psell: '75' });
    await fillProduct(a, 'A', { psell: '80', pnote: 'from A' });
    await saveButton(a).click();
    await expect(a.locator('#modalRoot')).toBeEmpty();
    await saveButton(b).click();
    // Still open, nothing saved over A's price; both values shown.
    const choice = b.getByRole('alert');
    await expect(choice).toContainText('another window changed');
    await expect(choice.getByRole('group', { name: 'Price' })).toContainText('80');
    await expect(choice.getByRole('group', { name: 'Price' })).toContainText('75');
    expect((await readDB(a)).products.find((p) => p.id === 'A').sell).toBe(80);
    // Save without choosing: the form asks for the choice first.
    await saveButton(b).click();
    expect((await readDB(a)).products.find((p) => p.id === 'A').sell).toBe(80);
    await choice.getByRole('radio', { name: /Your value/ }).check();
    await saveButton(b).click();
    await expect(b.locator('#modalRoot')).toBeEmpty();
    const onion = (await readDB(a)).products.find((p) => p.id === 'A');
    expect(onion.sell).toBe(75);
    expect(onion.note).toBe('from A'); // A's other change stays
  });

  test('choosing the other window\'s value keeps it, and the rest of this editor\'s changes are saved', async ({ context, page }) => {
    const [a, b] = await windows(context, page, 2, { db: small(), key: 'products' });
    await fillProduct(b, 'A', { psell: '75', pcode: 'B-CODE' });
    await fillProduct(a, 'A', { psell: '80' });
    await saveButton(a).click();
    await expect(a.locator('#modalRoot')).toBeEmpty();
    await saveButton(b).click();
    await b.getByRole('radio', { name: /other window/ }).check();
    await saveButton(b).click();
    await expect(b.locator('#modalRoot')).toBeEmpty();
    const onion = (await readDB(a)).products.find((p) => p.id === 'A');
    expect([onion.sell, onion.code]).toEqual([80, 'B-CODE']);
  });

  test('settings typed and not saved survive another window\'s save and a language change, with a note where the stored value changed', async ({ context, page }) => {
    const [a, b] = await windows(context, page, 2, { db: small(), key: 'settings' });
    await b.locator('#setShop').fill('নতুন দোকান');
    await b.locator('#setAddress').fill('ঠিকানা ১');
    await goTo(a, 'expenses');
    await addRecord(a, { category: 'ভাড়া', note: 'ন', amount: 50 });
    await expect.poll(async () => (await readDB(b)).expenses.length).toBe(1);
    await b.getByRole('button', { name: /বাংলা/ }).click();
    await expect(b.locator('#setShop')).toHaveValue('নতুন দোকান');
    await expect(b.locator('#setAddress')).toHaveValue('ঠিকানা ১');
    await expect(b.locator('#main .stale')).toHaveCount(0);
    // Now the other window saves the phone: the typed fields stay, the phone shows what is stored.
    await goTo(a, 'settings');
    await a.locator('#setPhone').fill('01711000001');
    await a.locator('#saveSettings').click();
    await expect(b.locator('#setPhone')).toHaveValue('01711000001');
    await expect(b.locator('#setShop')).toHaveValue('নতুন দোকান');
    // The shop name typed here is kept; a note tells that the other window saved another name.
    await a.locator('#setShop').fill('অন্য নাম');
    await a.locator('#saveSettings').click();
    await expect(b.locator('#setShop')).toHaveValue('নতুন দোকান');
    await expect(b.locator('#main .stale')).toContainText('অন্য নাম');
    await b.locator('#saveSettings').click();
    await expect(b.locator('#main .stale')).toHaveCount(0);
    expect((await readDB(a)).settings).toEqual({ shop: 'নতুন দোকান', phone: '01711000001', address: 'ঠিকানা ১' });
  });
});

test.describe('the stored text', () => {
  test.setTimeout(240000);

  test('is exactly JSON.stringify of the record after every kind of change and a restore, on a heavy shop', async ({ page }) => {
    // Large lists on pages this test does not open, small ones on those it opens.
    const heavy = heavyShop({ scale: 0.4 });
    const shop = { ...heavy, sales: heavy.sales.slice(0, 300), purchases: heavy.purchases.concat(heavy.sales.slice(300)) };
    shop.unknownMember = { kept: [1, 'two'] };
    await openApp(page, { lang: 'en', db: shop });
    answerDialogs(page);
    const exact = () => page.evaluate(() => {
      const text = localStorage.getItem('vantri_grocery_db_v1');
      return text === JSON.stringify(JSON.parse(text));
    });
    const steps = [
      ['sales', () => addRecord(page, { customer: 'ক', product: 'চা', qty: 1, total: 10, paid: 5 })],
      ['expenses', () => addRecord(page, { category: 'ভাড়া', note: 'ন', amount: 50 })],
      ['stock', async () => {
        await page.locator('#main .editp').nth(500).click();
        await page.locator('#pnote').fill('edited in place');
        await saveButton(page).click();
      }],
      ['stock', () => page.locator('#main .delp').nth(300).click()],
      ['settings', async () => {
        await page.locator('#setShop').fill('heavy');
        await page.locator('#saveSettings').click();
      }],
    ];
    let before = await readDB(page);
    for (const [key, step] of steps) {
      await goTo(page, key);
      await step();
      await expect(page.locator('#modalRoot')).toBeEmpty({ timeout: 30000 });
      await expect.poll(async () => JSON.stringify(await readDB(page)) !== JSON.stringify(before), { timeout: 30000 }).toBe(true);
      expect(await exact()).toBe(true);
      before = await readDB(page);
    }
    const stored = await readDB(page);
    expect(stored.unknownMember).toEqual({ kept: [1, 'two'] });
    expect(stored.products.find((p) => p.note === 'edited in place')).toBeTruthy();
    // A restore, then a sale on the restored record.
    await goTo(page, 'backup');
    const restored = { ...BIG, extra: 'x' };
    await page.locator('#restoreFile').setInputFiles({ name: 'r.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(restored)) });
    await expect.poll(async () => (await readDB(page)).extra, { timeout: 30000 }).toBe('x');
    expect(await exact()).toBe(true);
    await goTo(page, 'sales');
    await steps[0][1]();
    await expect(page.locator('#modalRoot')).toBeEmpty({ timeout: 30000 });
    await expect.poll(async () => (await readDB(page)).sales.length, { timeout: 30000 }).toBe(restored.sales.length + 1);
    expect(await exact()).toBe(true);
  });
});

// An id is made from the clock in the change, against the newest record: a clock that stands
// still stands for two windows saving in the same millisecond.
test.describe('ids made from the clock', () => {
  test('two windows saving at once in the same millisecond give every sale an id of its own', async ({ context, page }) => {
    await fixClock(page, '2026-06-01T10:00:00Z');
    const [a, b] = await windows(context, page, 2, { db: { sales: [], purchases: [], expenses: [] } });
    for (let round = 0; round < 3; round++) {
      await Promise.all([a, b].map((p, i) => addRecord(p, { customer: `${round}-${i}`, product: 'চা', qty: 1, total: 10, paid: 10 })));
      for (const p of [a, b]) await expect(p.locator('#modalRoot')).toBeEmpty();
    }
    const ids = (await readDB(a)).sales.map((s) => s.id);
    expect(ids).toHaveLength(6);
    expect(new Set(ids).size).toBe(6);
    const at = Date.parse('2026-06-01T10:00:00Z');
    expect(ids.map((id) => Number(id.slice(1)) - at).sort((x, y) => x - y)).toEqual([0, 1, 2, 3, 4, 5]);
  });
});

test.describe('after a crash in the middle of a save', () => {
  const SMALL = { sales: [], purchases: [], expenses: [] };
  const NOON = '2026-06-01T10:00:00Z';

  /** As a writer that died after counting in IndexedDB and before writing: the count there one ahead. */
  function countAhead(page) {
    return page.evaluate(() => new Promise((resolve, reject) => {
      const open = indexedDB.open('vantri_grocery', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('meta');
      open.onsuccess = () => {
        const idb = open.result;
        const t = idb.transaction('meta', 'readwrite');
        const meta = t.objectStore('meta');
        const get = meta.get('revision');
        get.onsuccess = () => meta.put((get.result || 0) + 1, 'revision');
        t.oncomplete = () => { idb.close(); resolve(); };
        t.onerror = () => reject(t.error);
      };
    }));
  }

  // The clock stands still in these windows: a save that waited for another window's write would
  // never end, so a save that ends did not wait.
  test('a window that is alone saves at once, and the count is right again', async ({ page }) => {
    await fixClock(page, NOON);
    await openApp(page, { lang: 'en', db: SMALL });
    const dialogs = answerDialogs(page);
    await goTo(page, 'sales');
    await addRecord(page, { customer: 'a', product: 'চা', qty: 1, total: 10, paid: 10 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await countAhead(page);
    await page.reload();
    await goTo(page, 'sales');
    await addRecord(page, { customer: 'b', product: 'চা', qty: 1, total: 10, paid: 10 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await addRecord(page, { customer: 'c', product: 'চা', qty: 1, total: 10, paid: 10 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await readDB(page)).sales.map((s) => s.customer)).toEqual(['a', 'b', 'c']);
    expect(dialogs.messages).toEqual([]);
  });

  /**
   * Two windows, the first with a sale saved and seen by the second, then the count in IndexedDB
   * one ahead, as a writer that died left it: the first window's next save waits for a write that
   * never comes. Returns the first window.
   */
  async function behindTheCount(context, page) {
    await fixClock(page, NOON);
    const [a, b] = await windows(context, page, 2, { db: SMALL });
    await addRecord(a, { customer: 'a', product: 'চা', qty: 1, total: 10, paid: 10 });
    await expect(a.locator('#modalRoot')).toBeEmpty();
    await expect.poll(async () => (await readDB(b)).sales.length).toBe(1);
    await countAhead(a);
    return a;
  }

  test('with another window open, the save waits, then says what happened; the next one saves', async ({ context, page }) => {
    const a = await behindTheCount(context, page);
    await addRecord(a, { customer: 'b', product: 'চা', qty: 1, total: 10, paid: 10 });
    // Waiting for the other window's write, which never comes: past the time limit (ten seconds
    // of the page's clock, moved on a second at a time) it is refused.
    await expect.poll(async () => {
      await a.clock.runFor(1000);
      return a.dialogs.messages;
    }, { timeout: 30000 }).toEqual([
      'Not saved: the newest change to the records has not reached this window yet; another window of the shop may ' +
      'still be saving it. Nothing was changed; please try again.']);
    expect((await readDB(a)).sales.map((s) => s.customer)).toEqual(['a']);
    // The count was set back: the same form saves at once.
    await saveButton(a).click();
    await expect(a.locator('#modalRoot')).toBeEmpty();
    expect((await readDB(a)).sales.map((s) => s.customer)).toEqual(['a', 'b']);
  });

  test('a bill refused because another window\'s write has not arrived keeps every line typed, and saves whole after', async ({ context, page }) => {
    const a = await behindTheCount(context, page);
    await fillRecord(a, { customer: 'bill', product: 'চা', qty: 1, total: 10 });
    for (const [product, total] of [['চিনি', 88], ['ডাল', 125]]) {
      await a.locator('#f_qty').press('Enter');
      for (const [key, text] of [['product', product], ['qty', 2], ['total', total]]) await a.locator(`#f_${key}`).fill(String(text));
    }
    await a.locator('#f_paid').fill('223');
    await saveButton(a).click();
    await expect.poll(async () => {
      await a.clock.runFor(1000);
      return a.dialogs.messages;
    }, { timeout: 30000 }).toEqual([expect.stringContaining('has not reached this window yet')]);
    await expect(a.locator('#billLines tbody tr')).toHaveCount(2);
    await expect(a.locator('#f_product')).toHaveValue('ডাল');
    expect((await readDB(a)).sales.map((s) => s.customer)).toEqual(['a']);
    await saveButton(a).click();
    await expect(a.locator('#modalRoot')).toBeEmpty();
    expect((await readDB(a)).sales.map((s) => [s.customer, s.product, s.total, s.paid])).toEqual([
      ['a', 'চা', 10, 10], ['bill', 'চা', 10, 10], ['bill', 'চিনি', 88, 88], ['bill', 'ডাল', 125, 125]]);
  });

  // A window's page process dies after its change is in the journal, before local storage has it:
  // the window left open takes the change from the journal with its own, without waiting.
  test('a change kept in the journal by a window that then died is saved with the next change of the other', async ({ context, page }) => {
    await fixClock(page, NOON);
    const [a, b] = await windows(context, page, 2, { db: SMALL });
    await addRecord(b, { customer: 'first', product: 'চা', qty: 1, total: 10, paid: 10 });
    await expect(b.locator('#modalRoot')).toBeEmpty();
    const line = fs.readFileSync(path.join(__dirname, '../../web/app.js'), 'utf8').split('\n')
      .findIndex((l) => l.includes('localStorage.setItem(DBKEY, made.text)'));
    expect(line).toBeGreaterThan(0);
    const cdp = await context.newCDPSession(a);
    await cdp.send('Debugger.enable');
    await cdp.send('Debugger.setBreakpointByUrl', { urlRegex: 'app\\.js', lineNumber: line });
    const paused = new Promise((resolve) => cdp.once('Debugger.paused', resolve));
    await addRecord(a, { customer: 'dying', product: 'চা', qty: 1, total: 20, paid: 20 });
    await paused;
    const crashed = a.waitForEvent('crash');
    cdp.send('Page.crash').catch(() => {});
    await crashed;
    await addRecord(b, { customer: 'after', product: 'চা', qty: 1, total: 30, paid: 30 });
    await expect(b.locator('#modalRoot')).toBeEmpty();
    expect((await readDB(b)).sales.map((s) => s.customer)).toEqual(['first', 'dying', 'after']);
    await expect(b.locator('#main tbody tr')).toHaveCount(3);
    expect(b.dialogs.messages).toEqual([]);
  });
});
