// The record pages (sales, purchases, customers, suppliers, expenses, dues) and the add form.
const { test, expect } = require('@playwright/test');
const {
  HOSTILE, openApp, readDB, fixClock, goTo, tableRows, tableHeads, statCards, pwned, addRecord, saveButton,
} = require('./helpers');

const DAY = '2026-06-01';
const NOON = `${DAY}T10:00:00Z`;
const STAMP = String(Date.parse(NOON)); // the millisecond clock while it is paused at NOON

test.beforeEach(async ({ page }) => {
  await fixClock(page, NOON);
});

const form = (page) => page.locator('#simpleForm');

test.describe('sales', () => {
  test('lists the last stored sale first, with each due', async ({ page }) => {
    await openApp(page);
    await goTo(page, 'sales');
    const main = page.locator('#main');
    expect(await tableHeads(main)).toEqual(['ID', 'তারিখ', 'গ্রাহক', 'পণ্য', 'পরিমাণ', 'মোট', 'বাকি']);
    expect(await tableRows(main)).toEqual([
      ['INV-0010', DAY, 'করিম মিয়া', 'বিস্কুট/চা', '6', '৳ ৩৯০', '৳ ৯০'],
      ['INV-0011', DAY, 'সাধারণ ক্রেতা', 'তেল ও ডাল', '3', '৳ ৬৫০', '৳ ০'],
      ['INV-0012', DAY, 'আব্দুল হাকিম', 'মিনিকেট চাল', '5', '৳ ৩৬০', '৳ ০'],
    ]);
  });

  test('a sale with a due goes on top and into today\'s total, and changes no stock or customer', async ({ page }) => {
    await openApp(page);
    await goTo(page, 'sales');
    await addRecord(page, { customer: 'করিম মিয়া', product: 'মিনিকেট চাল', qty: 2, total: 500, paid: 200 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    const rows = await tableRows(page.locator('#main'));
    expect(rows).toHaveLength(4);
    expect(rows[0]).toEqual([`S${STAMP}`, DAY, 'করিম মিয়া', 'মিনিকেট চাল', '2', '৳ ৫০০', '৳ ৩০০']);

    const db = await readDB(page);
    expect(db.sales[3]).toEqual({
      id: `S${STAMP}`, date: DAY, customer: 'করিম মিয়া', product: 'মিনিকেট চাল', qty: 2, total: 500, paid: 200,
    });
    expect(Object.keys(db.sales[3])).toEqual(['id', 'date', 'customer', 'product', 'qty', 'total', 'paid']);
    expect(db.products[0].qty).toBe(50);
    expect(db.customers[1].due).toBe(890);

    await goTo(page, 'dashboard');
    expect((await statCards(page))[0]).toEqual(['আজকের বিক্রি', '৳ ১,৯০০', '৩টি চালান']);
    expect((await statCards(page))[2][1]).toBe('৳ ২,৫৯০');
    expect((await tableRows(page.locator('#main')))[0][0]).toBe(`S${STAMP}`);
  });

  test('a fully paid sale needs 0 typed for nothing due', async ({ page }) => {
    await openApp(page);
    await goTo(page, 'sales');
    await addRecord(page, { customer: 'ক', product: 'চিনি', qty: 1, total: 88 });
    await expect(form(page)).toBeVisible();
    expect(await page.locator('#f_paid').evaluate((el) => el.validity.valueMissing)).toBe(true);
    expect(await readDB(page)).toBeNull();

    await page.locator('#f_paid').fill('0');
    await saveButton(page).click();
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await tableRows(page.locator('#main')))[0].slice(5)).toEqual(['৳ ৮৮', '৳ ৮৮']);

    await addRecord(page, { customer: 'ক', product: 'চিনি', qty: 1, total: 88, paid: 88 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await tableRows(page.locator('#main')))[0].slice(5)).toEqual(['৳ ৮৮', '৳ ০']);
  });

  test('an overpaid sale shows a negative due', async ({ page }) => {
    await openApp(page);
    await goTo(page, 'sales');
    await addRecord(page, { customer: 'ক', product: 'খ', qty: 1, total: 300, paid: 500 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await tableRows(page.locator('#main')))[0].slice(5)).toEqual(['৳ ৩০০', '৳ -২০০']);
  });

  test('a due counts a missing, empty or zero amount as nothing', async ({ page }) => {
    await openApp(page, {
      db: {
        sales: [
          { id: 'a', date: DAY, customer: '', product: '', qty: 1, total: 250 },
          { id: 'b', date: DAY, customer: '', product: '', qty: 1, paid: 40 },
          { id: 'c', date: DAY, customer: '', product: '', qty: 1, total: '', paid: 0 },
        ],
      },
    });
    await goTo(page, 'sales');
    expect((await tableRows(page.locator('#main'))).map((r) => r.slice(5))).toEqual([
      ['৳ ০', '৳ ০'], ['৳ ০', '৳ -৪০'], ['৳ ২৫০', '৳ ২৫০'],
    ]);
  });
});

test.describe('add form', () => {
  const forms = [
    { page: 'sales', list: 'sales', prefix: 'S',
      fields: [['customer', 'text', 'গ্রাহক'], ['product', 'text', 'পণ্য'], ['qty', 'number', 'পরিমাণ'], ['total', 'number', 'মোট'], ['paid', 'number', 'পরিশোধ']] },
    { page: 'purchase', list: 'purchases', prefix: 'P',
      fields: [['supplier', 'text', 'সরবরাহকারী'], ['product', 'text', 'পণ্য'], ['qty', 'number', 'পরিমাণ'], ['total', 'number', 'মোট']] },
    { page: 'customers', list: 'customers', prefix: 'C',
      fields: [['name', 'text', 'পণ্যের নাম'], ['phone', 'text', 'মোবাইল'], ['area', 'text', 'ঠিকানা/এলাকা'], ['due', 'number', 'বাকি']] },
    { page: 'suppliers', list: 'suppliers', prefix: 'S',
      fields: [['name', 'text', 'পণ্যের নাম'], ['phone', 'text', 'মোবাইল'], ['due', 'number', 'বাকি']] },
    { page: 'expenses', list: 'expenses', prefix: 'E',
      fields: [['category', 'text', 'ক্যাটাগরি'], ['note', 'text', 'বিবরণ'], ['amount', 'number', 'amount']] },
  ];

  for (const f of forms) {
    test(`${f.list}: required empty inputs labelled from the text table, and a record appended with its prefix and today's date`, async ({ page }) => {
      await openApp(page);
      await goTo(page, f.page);
      await expect(page.locator('#main .pagehead [data-addsimple]')).toHaveText('＋ নতুন যোগ করুন');
      await page.locator('#main [data-addsimple]').click();
      await expect(page.locator('#modalRoot .modalhead h3')).toHaveText('নতুন যোগ করুন');
      await expect(page.locator('#modalRoot .modalhead .close')).toHaveText('×');
      const inputs = await form(page).locator('.formgrid .field input').evaluateAll((els) => els.map((el) => ({
        id: el.id, type: el.getAttribute('type'), attrs: el.getAttributeNames().sort(), value: el.value,
        label: el.parentElement.querySelector('label').textContent,
      })));
      // At the counter (sales, purchases) the product and the people suggest as they are typed in,
      // as comboboxes, and the quantity and total tell the page when typed in; a sale's customer
      // starts as the walk-in customer (tests/web/counter.spec.js).
      const counter = f.list === 'sales' || f.list === 'purchases';
      const attrs = (key) => {
        if (counter && ['customer', 'supplier', 'product'].includes(key)) {
          return ['aria-autocomplete', 'aria-controls', 'aria-expanded', 'autocomplete', 'data-action', 'id', 'required', 'role', 'type',
            ...(f.list === 'sales' && key === 'customer' ? ['value'] : [])];
        }
        return counter && ['qty', 'total'].includes(key) ? ['data-action', 'id', 'required', 'type'] : ['id', 'required', 'type'];
      };
      expect(inputs).toEqual(f.fields.map(([key, type, label]) => ({
        id: `f_${key}`, type, attrs: attrs(key), value: f.list === 'sales' && key === 'customer' ? 'সাধারণ ক্রেতা' : '', label,
      })));
      const buttons = form(page).locator('button');
      await expect(buttons).toHaveCount(1);
      await expect(buttons).toHaveText('সেইভ');
      expect(await buttons.evaluate((b) => b.hasAttribute('type'))).toBe(false);

      // Saving with Enter in the last field, as the platform submits a form.
      const values = Object.fromEntries(f.fields.map(([key, type], i) => [key, type === 'number' ? String(i * 7) : `লেখা ${i}`]));
      for (const [key, text] of Object.entries(values)) await page.locator(`#f_${key}`).fill(text);
      await page.locator(`#f_${f.fields[f.fields.length - 1][0]}`).press('Enter');
      await expect(page.locator('#modalRoot')).toBeEmpty();

      const expected = { id: `${f.prefix}${STAMP}`, date: DAY };
      for (const [key, type] of f.fields) expected[key] = type === 'number' ? Number(values[key]) : values[key];
      const db = await readDB(page);
      const added = db[f.list][db[f.list].length - 1];
      expect(added).toEqual(expected);
      expect(Object.keys(added)).toEqual(Object.keys(expected));
      expect(db[f.list]).toHaveLength(4);
    });
  }

  const numberFields = [['sales', 'qty'], ['purchase', 'total'], ['customers', 'due'], ['suppliers', 'due'], ['expenses', 'amount']];
  for (const [pageKey, key] of numberFields) {
    test(`${pageKey}: ${key} refuses 12.5 and accepts -12`, async ({ page }) => {
      await openApp(page);
      await goTo(page, pageKey);
      await page.locator('#main [data-addsimple]').click();
      for (const input of await form(page).locator('input').all()) {
        await input.fill((await input.getAttribute('type')) === 'number' ? '1' : 'x');
      }
      await page.locator(`#f_${key}`).fill('12.5');
      await saveButton(page).click();
      await expect(form(page)).toBeVisible();
      expect(await page.locator(`#f_${key}`).evaluate((el) => el.validity.stepMismatch)).toBe(true);
      expect(await readDB(page)).toBeNull();

      await page.locator(`#f_${key}`).fill('-12');
      await saveButton(page).click();
      await expect(page.locator('#modalRoot')).toBeEmpty();
      const db = await readDB(page);
      const list = Object.values(db).find((l) => Array.isArray(l) && l.length === 4);
      expect(list[3][key]).toBe(-12);
    });
  }

  // Escape closes it like × (tests/web/a11y.spec.js); a click on the backdrop does not.
  test('stays open on a click on the backdrop; × closes it, keeping nothing', async ({ page }) => {
    await openApp(page);
    await goTo(page, 'customers');
    await page.locator('#main [data-addsimple]').click();
    await page.locator('#f_name').fill('রহমান');
    await page.locator('#modalRoot .modalback').click({ position: { x: 5, y: 5 } });
    await expect(page.locator('#f_name')).toHaveValue('রহমান');
    await page.locator('#modalRoot .close').click();
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect(await readDB(page)).toBeNull();
    await page.locator('#main [data-addsimple]').click();
    await expect(page.locator('#f_name')).toHaveValue('');
  });
});

test.describe('record pages', () => {
  test('purchases, customers, suppliers and expenses list their records in stored order, new ones last', async ({ page }) => {
    await openApp(page);
    const main = page.locator('#main');
    await goTo(page, 'purchase');
    expect(await tableHeads(main)).toEqual(['id', 'তারিখ', 'সরবরাহকারী', 'পণ্য', 'পরিমাণ', 'মোট']);
    expect(await tableRows(main)).toEqual([
      ['PUR-101', DAY, 'মেসার্স রহমান ট্রেডার্স', 'মিনিকেট চাল', '50', '৳ ৩,৪০০'],
      ['PUR-102', DAY, 'ফ্রেশ ডিস্ট্রিবিউশন', 'সয়াবিন তেল', '24', '৳ ৪,০৩২'],
      ['PUR-103', DAY, 'ইউনিলিভার ডিলার', 'সাবান', '48', '৳ ২,৩০৪'],
    ]);
    await addRecord(page, { supplier: 'ক', product: 'চিনি', qty: 10, total: 820 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await tableRows(main))[3]).toEqual([`P${STAMP}`, DAY, 'ক', 'চিনি', '10', '৳ ৮২০']);
    expect((await readDB(page)).products[3].qty).toBe(40);

    await goTo(page, 'customers');
    expect(await tableRows(main)).toEqual([
      ['রহিম উদ্দিন', '01711000001', 'বাজার রোড', '৳ ১,২৫০'],
      ['করিম মিয়া', '01811000002', 'পূর্ব পাড়া', '৳ ৮৯০'],
      ['সালমা বেগম', '01911000003', 'স্টেশন রোড', '৳ ৪৫০'],
    ]);
    await goTo(page, 'suppliers');
    expect(await tableHeads(main)).toEqual(['পণ্যের নাম', 'মোবাইল', 'বাকি']);
    expect((await tableRows(main)).map((r) => r[2])).toEqual(['৳ ৪,২০০', '৳ ২,৮০০', '৳ ১,৬০০']);
    await goTo(page, 'expenses');
    expect(await tableRows(main)).toEqual([
      [DAY, 'পরিবহন', 'মাল আনা', '৳ ৭০০'],
      [DAY, 'বিদ্যুৎ', 'দোকান বিল', '৳ ৯০০'],
      [DAY, 'অন্যান্য', 'প্যাকেট/ব্যাগ', '৳ ৩৫০'],
    ]);
  });

  test('in English the customers\' name column reads "Product Name" and the expenses\' last column "amount"', async ({ page }) => {
    await openApp(page, { lang: 'en' });
    const main = page.locator('#main');
    await goTo(page, 'customers');
    expect(await tableHeads(main)).toEqual(['Product Name', 'Phone', 'Address / Area', 'Due']);
    await expect(main.locator('.pagehead p')).toHaveText('Customers and dues');
    await expect(main.locator('[data-addsimple]')).toHaveText('＋ Add New');
    await goTo(page, 'expenses');
    expect(await tableHeads(main)).toEqual(['Date', 'Category', 'Note', 'amount']);
    await main.locator('[data-addsimple]').click();
    await expect(form(page).locator('label')).toHaveText(['Category', 'Note', 'amount']);
  });

  test('a customer added through the form carries a date no page shows, and due 0 adds nothing', async ({ page }) => {
    await openApp(page);
    await goTo(page, 'customers');
    await addRecord(page, { name: 'নতুন', phone: '019', area: 'হাট', due: 0 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await tableRows(page.locator('#main')))[3]).toEqual(['নতুন', '019', 'হাট', '৳ ০']);
    expect((await readDB(page)).customers[3]).toEqual({ id: `C${STAMP}`, date: DAY, name: 'নতুন', phone: '019', area: 'হাট', due: 0 });
    await goTo(page, 'dashboard');
    expect((await statCards(page))[2][1]).toBe('৳ ২,৫৯০');
  });

  test('the dues page shows both lists side by side, without an add button or totals', async ({ page }) => {
    await openApp(page);
    await goTo(page, 'dues');
    const panels = page.locator('#main .grid2 > .panel');
    await expect(panels).toHaveCount(2);
    await expect(panels.locator('h3')).toHaveText(['গ্রাহক', 'সরবরাহকারী']);
    expect(await tableRows(panels.nth(0))).toEqual([
      ['রহিম উদ্দিন', '01711000001', '৳ ১,২৫০'],
      ['করিম মিয়া', '01811000002', '৳ ৮৯০'],
      ['সালমা বেগম', '01911000003', '৳ ৪৫০'],
    ]);
    expect(await tableRows(panels.nth(1))).toEqual([
      ['মেসার্স রহমান ট্রেডার্স', '01712000001', '৳ ৪,২০০'],
      ['ফ্রেশ ডিস্ট্রিবিউশন', '01812000002', '৳ ২,৮০০'],
      ['ইউনিলিভার ডিলার', '01912000003', '৳ ১,৬০০'],
    ]);
    await expect(page.locator('#main [data-addsimple]')).toHaveCount(0);
    await expect(page.locator('#main tfoot')).toHaveCount(0);
  });

  test('cells show stored values: amounts only for numbers under money keys, nothing for null or absent', async ({ page }) => {
    await openApp(page, {
      db: {
        purchases: [
          { id: 'P1', date: DAY, supplier: null, product: 'x', qty: 2.5, total: 'বাকিতে' },
          { id: 'P2', date: DAY, product: 'y', qty: 0, total: 1234567 },
          { id: 'P3', date: DAY, supplier: 's', product: 'z', qty: 1, total: 12.5 },
        ],
      },
    });
    await goTo(page, 'purchase');
    expect(await tableRows(page.locator('#main'))).toEqual([
      ['P1', DAY, '', 'x', '2.5', 'বাকিতে'],
      ['P2', DAY, '', 'y', '0', '৳ ১২,৩৪,৫৬৭'],
      ['P3', DAY, 's', 'z', '1', '৳ ১২.৫'],
    ]);
  });
});

test.describe('a new record is seen where it lands', () => {
  // Thousands of rows, written whole at the first save: slow beside another worker on 2 cores.
  test.beforeEach(() => {
    test.setTimeout(60000);
  });

  // 3,000 purchases: a new one is row 3,001, far below the screen's first rows.
  const many = () => ({
    purchases: Array.from({ length: 3000 }, (_, i) => ({
      id: `B${i}`, date: DAY, supplier: `সরবরাহকারী ${i}`, product: 'চাল', qty: 1, total: 100 + i,
    })),
  });

  /** Whether `row` lies inside the visible part of the work area. */
  function inView(row) {
    return row.evaluate((r) => {
      const box = r.getBoundingClientRect();
      const main = document.getElementById('main').getBoundingClientRect();
      return box.height > 0 && box.top >= main.top - 1 && box.bottom <= main.bottom + 1;
    });
  }

  for (const lang of ['en', 'bn']) {
    test(`${lang}: the new row is scrolled into view, marked, and announced`, async ({ page }) => {
      // Every animation the page starts, with the text of the row of the cell it animates.
      await page.addInitScript(() => {
        const animate = Element.prototype.animate;
        window.__marks = [];
        Element.prototype.animate = function (frames, options) {
          window.__marks.push({ row: this.parentElement ? this.parentElement.textContent : '', duration: options.duration });
          return animate.call(this, frames, options);
        };
      });
      await openApp(page, { db: many(), lang });
      await goTo(page, 'purchase');
      await addRecord(page, { supplier: 'নতুন ডিলার', product: 'ডাল', qty: 2, total: 250 });
      await expect(page.locator('#modalRoot')).toBeEmpty({ timeout: 15000 }); // the first save writes all 3,000
      await page.clock.runFor(100); // the next frames, on the page's stopped clock
      // The new row is the last (a role query over 3,000 rows would take most of the test's time).
      const row = page.locator('#main tbody tr').last();
      // Marked for a moment (four seconds) by an animation of each of its cells, which leaves the
      // markup as a full draw writes it.
      const marks = await page.evaluate(() => window.__marks);
      expect(marks).toHaveLength(6);
      for (const mark of marks) expect(mark).toEqual({ row: expect.stringContaining('নতুন ডিলার'), duration: 4000 });
      expect(await row.getAttribute('class')).toBeNull();
      await expect(row).toContainText('নতুন ডিলার');
      expect(await inView(row)).toBe(true);
      await expect(page.locator('#announce')).toHaveText(lang === 'en' ? 'Purchase saved: ডাল' : 'ক্রয় সেইভ হয়েছে: ডাল');
    });
  }

  test('under a search that hides it, the note beside the search says so', async ({ page }) => {
    await openApp(page, { db: many(), lang: 'en' });
    await goTo(page, 'purchase');
    await page.getByRole('searchbox', { name: 'Search this list' }).fill('সরবরাহকারী 12');
    await addRecord(page, { supplier: 'নতুন ডিলার', product: 'ডাল', qty: 2, total: 250 });
    await expect(page.locator('#modalRoot')).toBeEmpty({ timeout: 15000 });
    await expect(page.locator('#main .searchsaved')).toHaveText('Purchase saved: ডাল; not shown by the search “সরবরাহকারী 12”');
    const row = page.locator('#main tbody tr').last();
    await expect(row).toContainText('নতুন ডিলার');
    await expect(row).toBeHidden();
    // A new search clears the note.
    await page.getByRole('searchbox', { name: 'Search this list' }).fill('নতুন');
    await expect(page.locator('#main .searchsaved')).toHaveCount(0);
    await expect(row).toBeVisible();
  });

  test('a sale lands at the top and a customer at the end, each in view', async ({ page }) => {
    await openApp(page, { lang: 'en', db: {
      sales: Array.from({ length: 400 }, (_, i) => ({ id: `S${i}`, date: DAY, customer: 'c', product: 'p', qty: 1, total: 1, paid: 1 })),
      customers: Array.from({ length: 400 }, (_, i) => ({ id: `C${i}`, name: `c${i}`, phone: '', area: '', due: 0 })),
    } });
    await goTo(page, 'sales');
    await page.locator('#main .tablewrap').evaluate((w) => { w.scrollTop = 5000; document.getElementById('main').scrollTop = 5000; });
    await addRecord(page, { customer: 'Newcomer', product: 'tea', qty: 1, total: 5, paid: 5 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await page.clock.runFor(100);
    const sale = page.locator('#main tbody tr').first();
    await expect(sale).toContainText('Newcomer');
    expect(await inView(sale)).toBe(true);
    await goTo(page, 'customers');
    await addRecord(page, { name: 'Last one', phone: '1', area: 'x', due: 0 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await page.clock.runFor(100);
    const customer = page.getByRole('row', { name: /Last one/ });
    expect(await inView(customer)).toBe(true);
    await expect(page.locator('#announce')).toHaveText('Customer saved: Last one');
  });
});

test.describe('hostile text', () => {
  const pages = [['sales', ['customer', 'product']], ['purchase', ['supplier', 'product']],
    ['customers', ['name', 'phone', 'area']], ['suppliers', ['name', 'phone']], ['expenses', ['category', 'note']]];

  test('typed into every text field, it is shown as typed', async ({ page }) => {
    await openApp(page);
    let n = 0;
    for (const [pageKey, keys] of pages) {
      await goTo(page, pageKey);
      await page.locator('#main [data-addsimple]').click();
      const typed = {};
      for (const input of await form(page).locator('input').all()) {
        const key = (await input.getAttribute('id')).slice(2);
        typed[key] = keys.includes(key) ? HOSTILE[n++ % HOSTILE.length] : '1';
        await input.fill(typed[key]);
      }
      await saveButton(page).click();
      await expect(page.locator('#modalRoot')).toBeEmpty();
      const rows = await tableRows(page.locator('#main'));
      const row = pageKey === 'sales' ? rows[0] : rows[rows.length - 1];
      for (const key of keys) expect(row).toContain(typed[key]);
    }
    expect(n).toBeGreaterThanOrEqual(HOSTILE.length);
    expect(await pwned(page)).toBe(false);
  });
});
