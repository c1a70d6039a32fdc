// Tables and the change path: a change drawn into its row exactly as a full draw would show it,
// long text in cells, the report's cost estimate, the money format, the search.
const { test, expect } = require('@playwright/test');
const {
  openApp, readDB, fixClock, product, goTo, rowsDrawn, tableRows, statCards, answerDialogs, addRecord, saveButton, fillProduct,
} = require('./helpers');

const DAY = '2026-06-01';
const NOON = `${DAY}T10:00:00Z`;

function sale(n, fields) {
  return { id: `S${String(n).padStart(5, '0')}`, date: DAY, customer: `গ্রাহক ${n}`, product: 'চা', qty: 1, total: n, paid: 0, ...fields };
}

function sales(count) {
  return Array.from({ length: count }, (_, i) => sale(i + 1));
}

/** A count as the English page writes it, with thousands separated: 3,000. */
const figure = (n) => n.toLocaleString('en-US');

/**
 * The work area and the navigation as markup. The note that a record saved here is hidden by the
 * search in force is left out: it stands beside the search until the next search, and a full draw
 * has none; so is the offer of a sale's cash memo, beside the add button after the sale's save.
 */
async function snapshot(page) {
  await rowsDrawn(page);
  return page.evaluate(() => {
    const main = document.getElementById('main').cloneNode(true);
    main.querySelectorAll('.searchsaved, .memooffer').forEach((n) => n.remove());
    return { main: main.innerHTML, nav: document.getElementById('nav').innerHTML };
  });
}

/** Marks the first body row of every table on show, to tell later whether the table was rebuilt. */
async function markRows(page) {
  await page.evaluate(() => document.querySelectorAll('#main tbody tr:first-child').forEach((r) => { r.__kept = true; }));
}

async function rowsKept(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('#main tbody tr')).some((r) => r.__kept === true));
}

/** Draws the navigation and the page on show afresh, as choosing the page again does. */
async function drawAfresh(page) {
  const key = await page.locator('#nav .navbtn.active').getAttribute('data-page');
  await goTo(page, key);
}

test.describe('long text in a table', () => {
  const long = 'চিনি'.repeat(15); // 60 characters without a space
  for (const width of [1001, 800]) {
    test(`wraps in its cell, and every row's buttons stay in the table's view at ${width} px`, async ({ page }) => {
      await page.setViewportSize({ width, height: 700 });
      await openApp(page, {
        db: { products: [product({ id: 'a', nameBn: long }), product({ id: 'b', company: 'x'.repeat(80) }), product({ id: 'c' })] },
      });
      if (width <= 1000) await page.locator('#menuBtn').click(); // the navigation is a drawer here
      await goTo(page, 'products');
      const outside = await page.locator('#productTable .tablewrap').evaluate((wrap) => {
        const view = wrap.getBoundingClientRect();
        return {
          scrolls: wrap.scrollWidth > wrap.clientWidth,
          outside: Array.from(wrap.querySelectorAll('.editp, .delp')).filter((b) => {
            const r = b.getBoundingClientRect();
            return r.left < view.left || r.right > view.right;
          }).length,
        };
      });
      expect(outside).toEqual({ scrolls: false, outside: 0 });
    });
  }
});

test.describe('a change draws what it touched, exactly as a full draw shows it', () => {
  test.beforeEach(async ({ page }) => {
    await fixClock(page, NOON);
  });

  const shop = () => ({
    products: [
      product({ id: 'A', nameBn: 'চাল', nameEn: 'Rice', expiry: '2026-07-01' }),
      product({ id: 'B', nameBn: 'ডাল', nameEn: 'Dal', expiry: '2030-01-01' }),
      product({ id: 'C', nameBn: 'তেল', nameEn: 'Oil', expiry: '2026-08-01', qty: 1 }),
    ],
    sales: sales(30),
  });

  const adds = [
    ['sales', 'sales', { customer: 'নতুন', product: 'চাল', qty: 2, total: 150, paid: 100 }],
    ['purchase', 'purchases', { supplier: 'ডিলার', product: 'তেল', qty: 5, total: 800 }],
    ['customers', 'customers', { name: 'রহিম', phone: '017', area: 'হাট', due: 40 }],
    ['suppliers', 'suppliers', { name: 'ডিলার', phone: '018', due: 7 }],
    ['expenses', 'expenses', { category: 'ভাড়া', note: 'দোকান', amount: 500 }],
  ];
  for (const [key, list, values] of adds) {
    test(`adding to ${list} draws one row into the ${key} page`, async ({ page }) => {
      await openApp(page, { db: shop() });
      await goTo(page, key);
      await markRows(page);
      await addRecord(page, values);
      await expect(page.locator('#modalRoot')).toBeEmpty();
      expect(await rowsKept(page)).toBe(true);
      const drawn = await snapshot(page);
      expect(drawn.main).toContain(String(Object.values(values)[0]));
      await drawAfresh(page);
      expect(await snapshot(page)).toEqual(drawn);
    });
  }

  // Product changes on the three catalogue pages: edit (staying in or leaving the expiry window),
  // a new product, and a delete.
  const productChanges = [
    ['edits a product', 'A', { pen: 'Red Rice' }],
    ['moves a product out of the expiry window', 'A', { pexp: '2031-01-01' }],
    ['moves a product into the expiry window', 'B', { pexp: '2026-06-15' }],
    ['adds a product', null, { pbn: 'চিনি', pen: 'Sugar', pexp: '2026-06-20' }],
  ];
  for (const key of ['products', 'stock', 'expiry']) {
    for (const [what, id, fields] of productChanges) {
      // A product outside the expiry window has no row, and so no edit button, on the expiry page.
      if (key === 'expiry' && id === 'B') continue;
      test(`${key} page: ${what}`, async ({ page }) => {
        await openApp(page, { db: shop() });
        await goTo(page, key);
        if (!id) await goTo(page, 'products');
        await fillProduct(page, id, fields);
        if (!id) {
          // The add button lives on the products page; the new row is checked there and here.
          await saveButton(page).click();
          await expect(page.locator('#modalRoot')).toBeEmpty();
          await goTo(page, key);
          await expect(page.locator('#main tbody tr')).toHaveCount(key === 'expiry' ? 3 : 4);
          return;
        }
        await markRows(page);
        await saveButton(page).click();
        await expect(page.locator('#modalRoot')).toBeEmpty();
        const drawn = await snapshot(page);
        await drawAfresh(page);
        expect(await snapshot(page)).toEqual(drawn);
      });
    }

    test(`${key} page: deleting a product takes out its row only`, async ({ page }) => {
      await openApp(page, { db: shop() });
      await goTo(page, key);
      answerDialogs(page);
      await markRows(page);
      await page.locator('#main .delp[data-id="C"]').click();
      await expect(page.locator('#main .delp[data-id="C"]')).toHaveCount(0);
      expect(await rowsKept(page)).toBe(true);
      const drawn = await snapshot(page);
      await drawAfresh(page);
      expect(await snapshot(page)).toEqual(drawn);
      expect((await readDB(page)).products.map((p) => p.id)).toEqual(['A', 'B']);
    });
  }

  test('a new product on the products page goes to the end without rebuilding the table', async ({ page }) => {
    await openApp(page, { db: shop() });
    await goTo(page, 'products');
    await markRows(page);
    await page.getByRole('button', { name: 'পণ্য যোগ করুন' }).click();
    await page.locator('#pbn').fill('চিনি');
    await page.locator('#pen').fill('Sugar');
    await saveButton(page).click();
    await expect(page.locator('#main tbody tr')).toHaveCount(4);
    expect(await rowsKept(page)).toBe(true);
    const drawn = await snapshot(page);
    await drawAfresh(page);
    expect(await snapshot(page)).toEqual(drawn);
  });

  test('an edit keeps the other rows and updates the expiry badge', async ({ page }) => {
    await openApp(page, { db: shop() });
    await goTo(page, 'stock');
    await expect(page.locator('#nav .badge')).toHaveText('2');
    await markRows(page);
    await page.locator('#main .editp[data-id="B"]').click();
    await page.locator('#pexp').fill('2026-06-10');
    await saveButton(page).click();
    await expect(page.locator('#nav .badge')).toHaveText('3');
    expect(await rowsKept(page)).toBe(true);
  });

  test('the dashboard\'s figures follow a sale, as a full draw shows them', async ({ page }) => {
    await openApp(page, { db: shop() });
    await goTo(page, 'sales');
    await addRecord(page, { customer: 'নতুন', product: 'চাল', qty: 2, total: 150, paid: 100 });
    await goTo(page, 'dashboard');
    const cards = await statCards(page);
    expect(cards[0][1]).toBe('৳ ৬১৫'); // 1 + 2 + ... + 30 = 465, and 150
  });
});

test.describe('the report\'s cost estimate', () => {
  // The rule read directly: for each sale, the first product in catalogue order whose Bengali or
  // English name (non-empty texts) occurs in the sale's text, both in one Unicode form; its buying
  // price times the quantity (0 or none counts as 1). A product text that is not a text matches none.
  function directCost(products, saleList) {
    let cost = 0;
    for (const s of saleList) {
      if (typeof s.product !== 'string') continue;
      const text = s.product.normalize('NFC');
      const p = products.find((q) => [q.nameBn, q.nameEn].some((n) =>
        typeof n === 'string' && n !== '' && text.includes(n.normalize('NFC'))));
      if (p) cost += p.buy * (Number(s.qty) || 1);
    }
    return cost;
  }

  const tea = product({ id: 't', nameBn: 'চা', nameEn: 'Tea', buy: 10 });
  const rice = product({ id: 'r', nameBn: 'চাল', nameEn: 'Rice', buy: 20 });
  const dal = product({ id: 'd', nameBn: 'মসুর ডাল', nameEn: 'Masoor Dal', buy: 30 });
  const oil = product({ id: 'o', nameBn: 'স\u09DFাবিন তেল', nameEn: 'Soybean Oil', buy: 40 });
  const nameless = product({ id: 'n', nameBn: '', nameEn: 'Salt', buy: 50 });
  const cases = [
    ['a name inside another name: the first in the catalogue wins', [tea, rice], ['চাল']],
    ['the same names the other way round', [rice, tea], ['চাল']],
    ['two products in one text', [dal, rice], ['চাল আর মসুর ডাল', 'Rice, Masoor Dal']],
    ['an empty Bengali name matches nothing, its English one still does', [nameless, tea], ['Salt', 'চা']],
    ['English and Bengali names', [dal, oil], ['Soybean Oil 1L', 'মসুর ডাল ২ কেজি']],
    ['a text longer than every name', [tea, dal], ['আজকের বাজার: অনেক কিছু, তার মধ্যে মসুর ডাল, আর বাকি সব']],
    ['a name longer than the text', [oil], ['তেল']],
    ['the other spelling of য় matches the same name', [oil], ['স\u09AF\u09BCাবিন তেল ১ লিটার']],
    ['a product that is not a text', [tea], [42, null, ['চা'], { চা: 1 }]],
    ['the same text in many sales', [tea, rice], ['চা', 'চা', 'চাল', 'চা']],
  ];

  for (const [what, products, texts] of cases) {
    test(what, async ({ page }) => {
      const list = texts.map((t, i) => sale(i + 1, { product: t, qty: i % 3, total: 100000 }));
      await openApp(page, { db: { products, sales: list, expenses: [] } });
      await goTo(page, 'reports');
      const revenue = 100000 * list.length;
      const profit = revenue - directCost(products, list);
      const shown = await page.evaluate((n) => `৳ ${new Intl.NumberFormat('bn-BD').format(n)}`, profit);
      expect((await statCards(page))[1][1]).toBe(shown);
    });
  }
});

test.describe('amounts', () => {
  test('show as the bn-BD number format writes them', async ({ page }) => {
    const totals = [1, 7, 999, 1000, 4032, 12345, 123456, 1234567, 12345678, 123456789, 1e15, 9007199254740991,
      9007199254740993, 1e21, -1, -200, -1234567, 12.5, 0.1234, 2.0005, -0.5, '4032', '12.5', 'abc'];
    const list = totals.map((t, i) => sale(i + 1, { total: t, paid: 0 }));
    await openApp(page, { db: { sales: list } });
    await goTo(page, 'sales');
    const expected = await page.evaluate((ts) => {
      const f = new Intl.NumberFormat('bn-BD');
      return ts.map((t) => `৳ ${f.format(Number(t))}`).reverse();
    }, totals);
    const cells = (await tableRows(page.locator('#main'))).map((r) => r[5]);
    expect(cells).toEqual(expected);
    // Nothing paid: each due is its total, except a text holding no number, whose due is no amount.
    const dues = (await tableRows(page.locator('#main'))).map((r) => r[6]);
    expect(dues).toEqual(expected.map((e) => (e === '৳ NaN' ? '৳ ০' : e)));
  });
});

test.describe('search in both spellings of Bengali letters', () => {
  const composed = 'স\u09DFাবিন তেল'; // য় as one code point
  const decomposed = 'স\u09AF\u09BCাবিন তেল'; // য and the nukta
  const catalogue = [
    product({ id: 'a', nameBn: composed, nameEn: 'Soybean Oil' }),
    product({ id: 'b', nameBn: 'হলুদ গুঁ\u09DCা', nameEn: 'Turmeric Powder' }),
    product({ id: 'c', nameBn: 'মরিচ গুঁ\u09A1\u09BCা', nameEn: 'Chili Powder' }),
    product({ id: 'd', nameBn: decomposed.replace('তেল', 'বীজ'), nameEn: 'Soybean Seed' }),
  ];
  const cases = [
    [composed, ['a']],
    [decomposed, ['a']],
    ['স\u09DFাবিন', ['a', 'd']],
    ['স\u09AF\u09BCাবিন', ['a', 'd']],
    ['গুঁ\u09DCা', ['b', 'c']],
    ['গুঁ\u09A1\u09BCা', ['b', 'c']],
    ['\u09AF\u09BCা', ['a', 'd']],
    ['powder', ['b', 'c']],
    ['SOYBEAN s', ['d']],
  ];
  test('finds a name whichever way it and the query are written; stored names stay as typed', async ({ page }) => {
    await openApp(page, { db: { products: catalogue } });
    await goTo(page, 'products');
    for (const [query, ids] of cases) {
      await test.step(JSON.stringify(query), async () => {
        await page.locator('#productSearch').fill(query);
        // The rows not kept are hidden.
        await expect(page.locator('#productTable tr:not([hidden]) .editp')).toHaveCount(ids.length);
        expect(await page.locator('#productTable tr:not([hidden]) .editp').evaluateAll((bs) => bs.map((b) => b.dataset.id))).toEqual(ids);
      });
    }
    expect((await readDB(page)).products).toEqual(catalogue); // searching writes nothing
    await page.locator('#main .editp[data-id="d"]').click();
    await saveButton(page).click();
    expect((await readDB(page)).products[3].nameBn).toBe(decomposed.replace('তেল', 'বীজ'));
  });
});

/** Each table's body groups on show: [rows held, rows shown, the group's --rows]. */
async function groups(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('#main table'), (t) => Array.from(t.tBodies, (b) => [
    b.rows.length, Array.from(b.rows).filter((r) => !r.hidden).length, b.style.getPropertyValue('--rows'),
  ])));
}

/** The first cell of every row shown in the first table, in order. */
async function shownIds(page) {
  await rowsDrawn(page); // rows far from the view take a search's states in idle time
  return page.locator('#main table').first().evaluate((t) => Array.from(t.querySelectorAll('tbody tr'))
    .filter((r) => !r.hidden).map((r) => r.cells[0].textContent));
}

/** Draws the page on show afresh with the search in force, as another window's write does. */
async function redrawKeepingSearch(page) {
  await page.evaluate(() => window.dispatchEvent(new StorageEvent('storage', { key: 'vantri_grocery_db_v1', storageArea: localStorage })));
}

/** A body group holding `n` rows, all shown: [rows held, rows shown, its --rows]. */
const full = (n) => [n, n, String(n)];

/**
 * The groups a full draw cuts `n` rows into, all shown, in a table whose new rows come in at the
 * bottom: groups of `size` rows from the top, the last holding what is left.
 */
function cutFromTop(n, size) {
  const count = Math.max(1, Math.ceil(n / size));
  return Array.from({ length: count }, (_, g) => full(g < count - 1 ? size : n - g * size));
}

/**
 * Rows per full body group, as the page cuts them: `rows` in a record page's table, `catalogue` in
 * the product catalogue's, whose rows are twice as high. Read once per worker, in a context of its
 * own, from a shop with rows enough for several groups of each, once every row is in: the rows of
 * every group but the one at the end where new rows come in.
 */
let measured;
async function measureGroupRows(browser) {
  if (measured) return measured;
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    const catalogue = Array.from({ length: 1000 }, (_, i) => product({ id: `P${i}`, nameEn: `Item ${i}` }));
    await openApp(page, { db: { sales: sales(2000), products: catalogue } });
    const fullGroupRows = async (table, newestFirst) => {
      const held = await table.evaluate((t) => Array.from(t.tBodies, (b) => b.rows.length));
      expect(held.length, 'the shop measured fills several groups').toBeGreaterThan(2);
      const fullOnes = newestFirst ? held.slice(1) : held.slice(0, -1);
      expect(new Set(fullOnes).size, 'the full groups are of one size').toBe(1);
      return fullOnes[0];
    };
    await goTo(page, 'sales');
    const rows = await fullGroupRows(page.locator('#main table'), true);
    await goTo(page, 'products');
    measured = { rows, catalogue: await fullGroupRows(page.locator('#productTable table'), false) };
  } finally {
    await context.close();
  }
  return measured;
}

// Rows per body group of a record page's table (G) and of the catalogue (C), measured before the
// tests that cut their shops to them.
let G;
let C;
async function measure({ browser }) {
  ({ rows: G, catalogue: C } = await measureGroupRows(browser));
}

test.describe('rows in groups', () => {
  test.beforeAll(measure);
  test.beforeEach(async ({ page }) => {
    await fixClock(page, NOON);
  });

  const sold = { customer: 'নতুন', product: 'চা', qty: 1, total: 5, paid: 5 };
  const bought = { supplier: 'ডিলার', product: 'তেল', qty: 5, total: 800 };
  const spent = { category: 'ভাড়া', note: 'দোকান', amount: 500 };
  // A table whose new rows come in at the top (the sales, newest first) is cut from the bottom,
  // the others from the top, so that a new row fills the group at its end and a full group splits
  // off a group of one: exactly the groups of a full draw. Each case gives, for groups of `g`
  // rows, the rows to start with and the groups before and after one is added.
  const cases = [
    ['sales', 'sales', 'two full groups', sold, (g) => [2 * g, [full(g), full(g)], [full(1), full(g), full(g)]]],
    ['sales', 'sales', 'a group and a half', sold, (g) => {
      const part = Math.floor(g / 2);
      return [g + part, [full(part), full(g)], [full(part + 1), full(g)]];
    }],
    ['purchase', 'purchases', 'two full groups', bought, (g) => [2 * g, [full(g), full(g)], [full(g), full(g), full(1)]]],
    ['expenses', 'expenses', 'no rows', spent, () => [0, [full(0)], [full(1)]]],
  ];
  for (const [key, list, what, values, shape] of cases) {
    test(`${list}: ${what}, then a row added, in the groups a full draw cuts`, async ({ page }) => {
      const [count, before, after] = shape(G);
      const records = Array.from({ length: count }, (_, i) => (list === 'sales' ? sale(i + 1)
        : { id: `R${i}`, date: DAY, supplier: `s${i}`, product: 'p', qty: 1, total: i, category: `c${i}`, note: '', amount: i }));
      await openApp(page, { db: { [list]: records } });
      await goTo(page, key);
      expect(await groups(page)).toEqual([before]);
      await markRows(page);
      await addRecord(page, values);
      await expect(page.locator('#modalRoot')).toBeEmpty();
      expect(await groups(page)).toEqual([after]);
      if (count) expect(await rowsKept(page)).toBe(true);
      const drawn = await snapshot(page);
      await drawAfresh(page);
      expect(await snapshot(page)).toEqual(drawn);
    });
  }

  // Nine full groups and five rows over; every other product in the expiry window.
  const catalogueSize = () => 9 * C + 5;
  const many = () => Array.from({ length: catalogueSize() }, (_, i) => product({
    id: `P${i}`, nameBn: `পণ্য ${i}`, nameEn: `Item ${i}`, expiry: i % 2 ? '2026-07-01' : '2030-01-01',
  }));
  const catalogueChanges = [
    ['stock', 'a delete in the first group', async (page) => page.locator('#main .delp[data-id="P1"]').click(), (n) => n - 1],
    ['stock', 'a delete in the last group', async (page, n) => page.locator(`#main .delp[data-id="P${n - 1}"]`).click(), (n) => n - 1],
    ['expiry', 'an edit that takes a product out of the window', async (page) => {
      await page.locator('#main .editp[data-id="P5"]').click();
      await page.locator('#pexp').fill('2031-01-01');
      await saveButton(page).click();
    }, (n) => Math.floor(n / 2) - 1],
    ['products', 'a new product', async (page) => {
      await page.getByRole('button', { name: 'পণ্য যোগ করুন' }).click();
      await page.locator('#pbn').fill('চিনি');
      await page.locator('#pen').fill('Sugar');
      await saveButton(page).click();
    }, (n) => n + 1],
  ];
  for (const [key, what, change, rowsAfter] of catalogueChanges) {
    test(`${key} page of a catalogue in ten groups: ${what} is drawn into its row, the groups cut again`, async ({ page }) => {
      const n = catalogueSize();
      await openApp(page, { db: { products: many() } });
      answerDialogs(page);
      await goTo(page, key);
      await markRows(page);
      await change(page, n);
      await expect.poll(() => groups(page)).toEqual([cutFromTop(rowsAfter(n), C)]);
      expect(await rowsKept(page)).toBe(true);
      const drawn = await snapshot(page);
      await drawAfresh(page);
      expect(await snapshot(page)).toEqual(drawn);
    });
  }
});

test.describe('a search shows the rows it keeps, exactly as a full draw with that search shows them', () => {
  test.beforeAll(measure);
  test.beforeEach(async ({ page }) => {
    await fixClock(page, NOON);
  });

  test('sales in five full groups, with sales added that match and that do not', async ({ page }) => {
    const count = 5 * G;
    await openApp(page, { db: { sales: sales(count) }, lang: 'en' });
    await goTo(page, 'sales');
    await markRows(page);
    const box = page.getByRole('searchbox', { name: 'Search this list' });
    const expected = (text, list) => list.filter((s) => `${s.customer}`.includes(text)).map((s) => s.id).reverse();
    let list = sales(count);
    for (const text of ['গ্রাহক 2', 'গ্রাহক 24', 'গ্রাহক 2', '']) {
      await box.fill(text);
      expect(await shownIds(page), text).toEqual(expected(text, list));
      await expect(page.locator('#searchCount')).toHaveText(`${expected(text, list).length} of ${figure(count)}`);
    }
    await box.fill('গ্রাহক 24');
    await addRecord(page, { customer: 'গ্রাহক 2400', product: 'চা', qty: 1, total: 5, paid: 5 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await addRecord(page, { customer: 'অন্য কেউ', product: 'চা', qty: 1, total: 5, paid: 5 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    list = (await readDB(page)).sales;
    expect(list).toHaveLength(count + 2);
    expect(await rowsKept(page)).toBe(true);
    await expect(box).toHaveValue('গ্রাহক 24');
    expect(await shownIds(page)).toEqual(expected('গ্রাহক 24', list));
    await expect(page.locator('#searchCount')).toHaveText(`${expected('গ্রাহক 24', list).length} of ${figure(count + 2)}`);
    expect((await groups(page))[0].map((g) => g[0])).toEqual([2, ...Array(5).fill(G)]);
    const drawn = await snapshot(page);
    await redrawKeepingSearch(page);
    expect(await rowsKept(page)).toBe(false);
    await expect(box).toHaveValue('গ্রাহক 24');
    expect(await snapshot(page)).toEqual(drawn);
    // Emptied, the box shows every row again, as a full draw with no search does.
    await box.fill('');
    const all = await snapshot(page);
    await drawAfresh(page);
    expect(await snapshot(page)).toEqual(all);
  });

  // Typed before the table has all its rows (the paused clock holds the idle filling): the search
  // writes no more than the rows near the view, and every group written later comes with the
  // search's states, ending as a full draw under that search.
  test('typed before the rows are all written, it waits for none of them', async ({ page }) => {
    const count = 60 * G;
    await openApp(page, { db: { sales: sales(count) }, lang: 'en' });
    await page.locator('#nav .navbtn[data-page="sales"]').click();
    const box = page.getByRole('searchbox', { name: 'Search this list' });
    await box.fill('গ্রাহক 29');
    const expected = sales(count).filter((s) => s.customer.includes('গ্রাহক 29')).map((s) => s.id).reverse();
    await expect(page.locator('#searchCount')).toHaveText(`${expected.length} of ${figure(count)}`);
    const now = await page.locator('#main table').evaluate((t) => ({
      busy: t.getAttribute('aria-busy'),
      written: t.querySelectorAll('tbody tr').length,
      first: Array.from(t.querySelectorAll('tbody tr')).filter((r) => !r.hidden).slice(0, 12).map((r) => r.cells[0].textContent),
    }));
    expect(now.busy).toBe('true');
    expect(now.written).toBeLessThan(count / 4);
    expect(now.first).toEqual(expected.slice(0, 12));
    expect(await shownIds(page)).toEqual(expected);
    const drawn = await snapshot(page);
    await redrawKeepingSearch(page);
    expect(await snapshot(page)).toEqual(drawn);
  });

  test('the product search hides the rows it does not keep and builds none', async ({ page }) => {
    const list = Array.from({ length: 230 }, (_, i) => product({ id: `P${i}`, nameBn: `পণ্য ${i}`, nameEn: `Item ${i}`, category: i % 3 ? 'grocery' : 'rice' }));
    await openApp(page, { db: { products: list }, lang: 'en' });
    await goTo(page, 'products');
    await page.evaluate(() => { window.__rows = Array.from(document.querySelectorAll('#productTable tbody tr')); });
    for (const [text, cat] of [['item 1', ''], ['item 1', 'rice'], ['ITEM 22', ''], ['', 'rice'], ['', '']]) {
      await page.locator('#productSearch').fill(text);
      await page.locator('#catFilter').selectOption(cat);
      await rowsDrawn(page);
      const ids = list.filter((p) => p.nameEn.toLowerCase().includes(text.toLowerCase()) && (cat === '' || p.category === cat)).map((p) => p.id);
      expect(await page.locator('#productTable tr:not([hidden]) .editp').evaluateAll((bs) => bs.map((b) => b.dataset.id)), `${text} ${cat}`).toEqual(ids);
      // The same row elements, none built again.
      expect(await page.evaluate(() => {
        const now = Array.from(document.querySelectorAll('#productTable tbody tr'));
        return now.length === window.__rows.length && now.every((r, i) => r === window.__rows[i]);
      })).toBe(true);
      const drawn = await snapshot(page);
      await redrawKeepingSearch(page);
      expect(await snapshot(page), `${text} ${cat}`).toEqual(drawn);
      await page.evaluate(() => { window.__rows = Array.from(document.querySelectorAll('#productTable tbody tr')); });
    }
  });
});

test.describe('a record page left and chosen again gets its drawn table back', () => {
  test.beforeAll(measure);
  test.beforeEach(async ({ page }) => {
    await fixClock(page, NOON);
  });

  const shop = () => ({ sales: sales(3 * G), customers: [], suppliers: [], purchases: [], expenses: [] });

  test('the sales table, patched with what changed meanwhile, shows what a full draw shows', async ({ page }) => {
    await openApp(page, { db: shop(), lang: 'en' });
    answerDialogs(page);
    await goTo(page, 'sales');
    await markRows(page);
    await addRecord(page, { customer: 'প্রথম', product: 'চা', qty: 1, total: 5, paid: 5 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await page.getByRole('searchbox', { name: 'Search this list' }).fill('প্রথম'); // left with a search in force
    await goTo(page, 'settings');
    await page.locator('#setShop').fill('নতুন দোকান');
    await page.locator('#saveSettings').click();
    await goTo(page, 'purchase');
    await addRecord(page, { supplier: 'ডিলার', product: 'তেল', qty: 5, total: 800 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await goTo(page, 'sales');
    expect(await rowsKept(page)).toBe(true);
    await expect(page.getByRole('searchbox', { name: 'Search this list' })).toHaveValue('');
    await expect(page.locator('#main .printline b')).toHaveText('নতুন দোকান');
    await addRecord(page, { customer: 'দ্বিতীয়', product: 'চা', qty: 1, total: 5, paid: 5 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect(await groups(page)).toEqual([[full(2), full(G), full(G), full(G)]]);
    const drawn = await snapshot(page);
    await drawAfresh(page);
    expect(await rowsKept(page)).toBe(false);
    expect(await snapshot(page)).toEqual(drawn);
  });

  test('the dues tables, patched with a customer and a supplier added on their own pages', async ({ page }) => {
    await openApp(page, { db: shop(), lang: 'en' });
    await goTo(page, 'dues');
    await page.evaluate(() => document.querySelectorAll('#main table').forEach((t) => { t.__kept = true; }));
    await goTo(page, 'customers');
    await addRecord(page, { name: 'রহিম', phone: '017', area: 'হাট', due: 40 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await goTo(page, 'suppliers');
    await addRecord(page, { name: 'ডিলার', phone: '018', due: 7 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await goTo(page, 'dues');
    expect(await page.evaluate(() => Array.from(document.querySelectorAll('#main table'), (t) => t.__kept === true))).toEqual([true, true]);
    await expect(page.locator('#searchCount')).toHaveText('2 of 2');
    const drawn = await snapshot(page);
    await drawAfresh(page);
    expect(await snapshot(page)).toEqual(drawn);
    expect(drawn.main).toContain('রহিম');
    expect(drawn.main).toContain('ডিলার');
  });

  const drops = [
    ['a language change', async (page) => page.getByRole('button', { name: 'বাংলা' }).click()],
    ['a restore', async (page) => {
      await goTo(page, 'backup');
      await page.locator('#restoreFile').setInputFiles({
        name: 'b.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify({ ...shop(), products: [], settings: {} })),
      });
      // Until the restore is written, the stored record may lack the list (the shop was seeded without it).
      await expect.poll(async () => ((await readDB(page)) || {}).products?.length).toBe(0);
    }],
    ['another window\'s write', async (page, context) => {
      const other = await context.newPage();
      await other.goto('./');
      await goTo(other, 'expenses');
      await page.evaluate(() => { document.querySelector('#main .pagehead').__old = true; });
      await addRecord(other, { category: 'ভাড়া', note: 'দোকান', amount: 500 });
      // This window has followed: its page was drawn afresh.
      await expect.poll(() => page.evaluate(() => document.querySelector('#main .pagehead').__old === true)).toBe(false);
    }],
  ];
  for (const [what, drop] of drops) {
    test(`is drawn afresh after ${what}`, async ({ page, context }) => {
      await openApp(page, { db: shop(), lang: 'en' });
      answerDialogs(page);
      await goTo(page, 'sales');
      await markRows(page);
      await goTo(page, 'dashboard');
      await drop(page, context);
      await goTo(page, 'sales');
      await expect(page.locator('#main tbody tr')).toHaveCount(3 * G);
      expect(await rowsKept(page)).toBe(false);
    });
  }
});
