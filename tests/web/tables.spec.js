// Tables and the change path: a change drawn into its row exactly as a full draw would show it,
// long text in cells, the report's cost estimate, the money format, the search.
const { test, expect } = require('@playwright/test');
const {
  openApp, readDB, fixClock, product, goTo, tableRows, statCards, answerDialogs, addRecord,
} = require('./helpers');

const DAY = '2026-06-01';
const NOON = `${DAY}T10:00:00Z`;

function sale(n, fields) {
  return { id: `S${String(n).padStart(5, '0')}`, date: DAY, customer: `গ্রাহক ${n}`, product: 'চা', qty: 1, total: n, paid: 0, ...fields };
}

function sales(count) {
  return Array.from({ length: count }, (_, i) => sale(i + 1));
}

/** The work area and the navigation as markup, and whether `#main` still holds the marked nodes. */
async function snapshot(page) {
  return page.evaluate(() => ({
    main: document.getElementById('main').innerHTML,
    nav: document.getElementById('nav').innerHTML,
  }));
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
        if (id) {
          await page.locator(`#main .editp[data-id="${id}"]`).click();
        } else {
          await goTo(page, 'products');
          await page.locator('#addProduct').click();
        }
        for (const [input, text] of Object.entries(fields)) await page.locator(`#${input}`).fill(text);
        if (!id) {
          // The add button lives on the products page; the new row is checked there and here.
          await page.locator('#productForm button[type=submit]').click();
          await expect(page.locator('#modalRoot')).toBeEmpty();
          await goTo(page, key);
          await expect(page.locator('#main tbody tr')).toHaveCount(key === 'expiry' ? 3 : 4);
          return;
        }
        await markRows(page);
        await page.locator('#productForm button[type=submit]').click();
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
    await page.locator('#addProduct').click();
    await page.locator('#pbn').fill('চিনি');
    await page.locator('#pen').fill('Sugar');
    await page.locator('#productForm button[type=submit]').click();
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
    await page.locator('#productForm button[type=submit]').click();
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
        await expect(page.locator('#productTable .editp')).toHaveCount(ids.length);
        expect(await page.locator('#productTable .editp').evaluateAll((bs) => bs.map((b) => b.dataset.id))).toEqual(ids);
      });
    }
    expect((await readDB(page)).products).toEqual(catalogue); // searching writes nothing
    await page.locator('#main .editp[data-id="d"]').click();
    await page.locator('#productForm button[type=submit]').click();
    expect((await readDB(page)).products[3].nameBn).toBe(decomposed.replace('তেল', 'বীজ'));
  });
});
