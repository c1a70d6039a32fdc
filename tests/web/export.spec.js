// Spreadsheet export on the backup page: one CSV file per list, read back with a CSV parser that
// the application does not use, so that quoting, the byte-order mark and line ends are checked
// against an independent reading of RFC 4180.
const fs = require('fs');
const path = require('path');
const { parse } = require('csv-parse/sync');
const { test, expect } = require('@playwright/test');
const { HOSTILE, openApp, readStorage, fixClock, product, goTo, answerDialogs } = require('./helpers');

// The 20,000-sale shop makes traces copy a very large page at every step.
test.use({ trace: 'off' });

const PNG = fs.readFileSync(path.join(__dirname, 'fixtures', 'tiny.png'));
const PNG_URL = `data:image/png;base64,${PNG.toString('base64')}`;
const LISTS = ['products', 'sales', 'purchases', 'customers', 'suppliers', 'expenses'];

// A shop with what the files must carry: fractions, negative numbers, a stored picture, a missing
// amount, and texts that a spreadsheet would take for formulas.
function shopData() {
  return {
    products: [
      product({
        id: 'PA', category: 'rice', nameBn: 'আতপ চাল', nameEn: 'Atop Rice', company: 'নাজির', code: 'R-1', unit: 'কেজি',
        qty: 12.5, min: 5, buy: 60, sell: 72.5, expiry: '2026-07-01', image: 'assets/rice.svg',
      }),
      product({ id: 'PB', category: 'spice', nameBn: 'হলুদ', nameEn: 'Turmeric', qty: -3, min: 0, buy: 1234567, sell: 0.1, image: PNG_URL, note: 'গুঁড়া' }),
    ],
    sales: [
      { id: 'INV-1', date: '2026-05-31', customer: 'করিম', product: 'দই', qty: 2, total: 500, paid: 200 },
      { id: 'INV-2', date: '2026-06-01', customer: 'রহিম', product: 'চিনি', qty: 1, total: 300, paid: 500 },
      { id: 'INV-3', date: '2026-06-01', customer: '', product: 'চা', qty: 1, total: 120 },
      { id: 'INV-4', date: '2026-06-01', customer: 'সাধারণ', product: 'তেল', qty: 3, total: 1234.5, paid: 0.5 },
    ],
    purchases: [{ id: 'PUR-1', date: '2026-05-28', supplier: 'ডিলার', product: 'চাল', qty: 50, total: 3400 }],
    customers: [
      { id: 'C1', date: '2026-05-30', name: 'রহিম', phone: '017', area: 'হাট', due: -100 },
      { id: 'C2', name: '=cmd|" /C calc"!A0', phone: '+8801711', area: '@home', due: 0 },
    ],
    suppliers: [{ id: 'S2', name: 'ডিলার', phone: '018', due: 4200 }],
    expenses: [{ id: 'E1', date: '2026-05-29', category: 'ভাড়া', note: '-', amount: 5000 }],
    settings: { shop: 'আমার দোকান', phone: '01700000000', address: 'ঢাকা' },
  };
}

// What each file holds for shopData(), in English: the file name's part, the heading row, the rows.
const EXPECTED = {
  products: ['Products',
    ['ID', 'Bengali Name', 'English Name', 'Category', 'Brand / Company', 'Barcode / Code', 'Unit', 'Quantity',
      'Minimum Stock', 'Buy Price', 'Sale Price', 'Expiry', 'Product Image', 'Note'],
    [
      ['PA', 'আতপ চাল', 'Atop Rice', 'Rice', 'নাজির', 'R-1', 'কেজি', '12.5', '5', '60', '72.5', '2026-07-01', 'assets/rice.svg', ''],
      ['PB', 'হলুদ', 'Turmeric', 'Spice', '', '', 'পিস', '-3', '0', '1234567', '0.1', '', '(picture)', 'গুঁড়া'],
    ]],
  sales: ['Sales',
    ['ID', 'Date', 'Customer', 'Product', 'Quantity', 'Total', 'Paid', 'Due'],
    [
      ['INV-1', '2026-05-31', 'করিম', 'দই', '2', '500', '200', '300'],
      ['INV-2', '2026-06-01', 'রহিম', 'চিনি', '1', '300', '500', '-200'],
      ['INV-3', '2026-06-01', '', 'চা', '1', '120', '', '120'],
      ['INV-4', '2026-06-01', 'সাধারণ', 'তেল', '3', '1234.5', '0.5', '1234'],
    ]],
  purchases: ['Purchases',
    ['ID', 'Date', 'Supplier', 'Product', 'Quantity', 'Total'],
    [['PUR-1', '2026-05-28', 'ডিলার', 'চাল', '50', '3400']]],
  customers: ['Customers',
    ['ID', 'Date', 'Name', 'Phone', 'Address / Area', 'Due'],
    [
      ['C1', '2026-05-30', 'রহিম', '017', 'হাট', '-100'],
      ['C2', '', '\'=cmd|" /C calc"!A0', '\'+8801711', '\'@home', '0'],
    ]],
  suppliers: ['Suppliers',
    ['ID', 'Date', 'Name', 'Phone', 'Due'],
    [['S2', '', 'ডিলার', '018', '4200']]],
  expenses: ['Expenses',
    ['ID', 'Date', 'Category', 'Note', 'Amount'],
    [['E1', '2026-05-29', 'ভাড়া', '\'-', '5000']]],
};

// The Bengali heading rows (ya with nukta written as the one code point U+09DF, as the text table has it).
const BENGALI_HEADS = {
  products: ['আইডি', 'বাংলা নাম', 'ইংরেজি নাম', 'ক্যাটাগরি', 'ব্র্যান্ড/কোম্পানি', 'বারকোড/কোড', 'ইউনিট', 'পরিমাণ',
    'সর্বনিম্ন স্টক', 'ক্র\u09DFমূল্য', 'বিক্র\u09DFমূল্য', 'মে\u09DFাদ', 'পণ্যের ছবি', 'বিবরণ'],
  sales: ['আইডি', 'তারিখ', 'গ্রাহক', 'পণ্য', 'পরিমাণ', 'মোট', 'পরিশোধ', 'বাকি'],
  purchases: ['আইডি', 'তারিখ', 'সরবরাহকারী', 'পণ্য', 'পরিমাণ', 'মোট'],
  customers: ['আইডি', 'তারিখ', 'নাম', 'মোবাইল', 'ঠিকানা/এলাকা', 'বাকি'],
  suppliers: ['আইডি', 'তারিখ', 'নাম', 'মোবাইল', 'বাকি'],
  expenses: ['আইডি', 'তারিখ', 'ক্যাটাগরি', 'বিবরণ', 'টাকা'],
};

/** Clicks the export button of `list` and returns the download: its name, bytes and text. */
async function exportList(page, list) {
  const [file] = await Promise.all([
    page.waitForEvent('download'),
    page.locator(`#main [data-export="${list}"]`).click(),
  ]);
  const bytes = fs.readFileSync(await file.path());
  return { name: file.suggestedFilename(), bytes, text: bytes.toString('utf8') };
}

/** The file's records as a strict RFC 4180 reader sees them, the byte-order mark taken off. */
function records(bytes) {
  return parse(bytes, { bom: true });
}

const BOM = [0xef, 0xbb, 0xbf];

test.describe('the files', () => {
  test.use({ timezoneId: 'Asia/Dhaka' });

  test('each list downloads as CSV with a BOM, CRLF line ends, plain numbers, the due and no pictures', async ({ page }) => {
    // 02:30 on 2 June in Dhaka is still 1 June in UTC, the day in the backup's name.
    await fixClock(page, '2026-06-01T20:30:00Z');
    await openApp(page, { db: shopData(), lang: 'en' });
    const before = await readStorage(page);
    await goTo(page, 'backup');
    await expect(page.locator('#main [data-export]')).toHaveText(
      ['Products & Images', 'Sales / POS', 'Purchases', 'Customers', 'Suppliers', 'Expenses']);

    for (const list of LISTS) {
      const [part, heads, rows] = EXPECTED[list];
      const file = await exportList(page, list);
      expect(file.name, list).toBe(`Vantri-Grocery-${part}-2026-06-01.csv`);
      expect([...file.bytes.subarray(0, 3)], list).toEqual(BOM);
      // Every line ends in CRLF, the last included; none of these texts holds a line break.
      expect(file.text.endsWith('\r\n'), list).toBe(true);
      expect(file.text.replace(/\r\n/g, ''), list).not.toMatch(/[\r\n]/);
      expect(records(file.bytes), list).toEqual([heads, ...rows]);
      // Amounts in the money format would show Bengali digits, the taka sign or grouping commas.
      expect(file.text, list).not.toMatch(/[\u09E6-\u09EF\u09F3]/);
    }
    // Numbers are not guarded: a negative due and a negative quantity stay numbers.
    expect((await exportList(page, 'sales')).text).toContain('\r\nINV-2,2026-06-01,রহিম,চিনি,1,300,500,-200\r\n');
    expect((await exportList(page, 'products')).text).toContain(',-3,0,1234567,0.1,,(picture),');
    // An export writes nothing.
    expect(await readStorage(page)).toEqual(before);
  });

  test('the heading row follows the language, and Bengali text survives', async ({ page }) => {
    await fixClock(page, '2026-06-01T10:00:00Z');
    await openApp(page, { db: shopData() });
    await goTo(page, 'backup');
    await expect(page.locator('#main [data-export="sales"]')).toHaveText('বিক্রি / পিওএস');
    for (const list of LISTS) {
      const [, , rows] = EXPECTED[list];
      const got = records((await exportList(page, list)).bytes);
      expect(got[0], list).toEqual(BENGALI_HEADS[list]);
      expect(got.length, list).toBe(rows.length + 1);
      // Category names are written in the language of the file; other texts as stored.
      if (list === 'products') expect(got.slice(1).map((r) => [r[1], r[3], r[13]])).toEqual([['আতপ চাল', 'চাল', ''], ['হলুদ', 'মসলা', 'গুঁড়া']]);
    }

    // Chromium lets a page start only about ten downloads in quick succession, so the English
    // headings of every list are left to the test above; here one list follows the switch.
    await page.getByRole('button', { name: 'English' }).click();
    expect(records((await exportList(page, 'sales')).bytes)[0]).toEqual(EXPECTED.sales[1]);
  });
});

// Texts that a CSV writer gets wrong, and texts that a spreadsheet would run as formulas.
const TEXTS = [
  ...HOSTILE,
  'line one\nline two',
  'crlf\r\ninside',
  'lone\rreturn',
  '"quoted" and ""doubled""',
  'trailing quote"',
  'a, b, c',
  ',',
  '"',
  ' spaces kept ',
  'মিনিকেট চাল, ৫ কেজি "প্রিমিয়াম"',
  '=HYPERLINK("http://example.invalid","click")',
  '=1+1',
  '+1',
  '-2',
  '@SUM(A1:A2)',
  '=1,2\n3',
  '\t=1',
  '\r=1',
  'a=1',
  '\'already quoted',
];
const FORMULA_START = /^[=+\-@\t\r]/;

test.describe('texts', () => {
  test('every text field round-trips through a CSV reader; formula-like texts come back as text', async ({ page }) => {
    const messages = answerDialogs(page).messages;
    // Every text member of every list carries one text of the table; numbers stay numbers.
    const data = {
      products: TEXTS.map((t) => product({
        id: t, category: t, nameBn: t, nameEn: t, company: t, code: t, unit: t, expiry: t, image: t, note: t, qty: -1,
      })),
      sales: TEXTS.map((t) => ({ id: t, date: t, customer: t, product: t, qty: 1, total: 10, paid: 4 })),
      purchases: TEXTS.map((t) => ({ id: t, date: t, supplier: t, product: t, qty: 1, total: 10 })),
      customers: TEXTS.map((t) => ({ id: t, date: t, name: t, phone: t, area: t, due: -5 })),
      suppliers: TEXTS.map((t) => ({ id: t, date: t, name: t, phone: t, due: 5 })),
      expenses: TEXTS.map((t) => ({ id: t, date: t, category: t, note: t, amount: 7 })),
    };
    await openApp(page, { db: data, lang: 'en' });
    await goTo(page, 'backup');
    const numberHeads = ['Quantity', 'Minimum Stock', 'Buy Price', 'Sale Price', 'Total', 'Paid', 'Due', 'Amount'];
    const numbers = {
      Quantity: { products: '-1' }, 'Minimum Stock': '10', 'Buy Price': '10', 'Sale Price': '12',
      Total: '10', Paid: '4', Due: { sales: '6', customers: '-5', suppliers: '5' }, Amount: '7',
    };
    for (const list of LISTS) {
      const [heads, ...rows] = records((await exportList(page, list)).bytes);
      expect(rows.length, list).toBe(TEXTS.length);
      rows.forEach((row, i) => {
        const t = TEXTS[i];
        const shown = FORMULA_START.test(t) ? `'${t}` : t;
        row.forEach((cell, c) => {
          const head = heads[c];
          if (!numberHeads.includes(head)) {
            expect(cell, `${list} ${head} ${JSON.stringify(t)}`).toBe(shown);
          } else {
            const n = numbers[head];
            expect(cell, `${list} ${head}`).toBe(typeof n === 'string' ? n : (n[list] || '1'));
          }
        });
      });
    }
    expect(messages).toEqual([]);
  });
});

test.describe('a large shop', () => {
  test('20,000 sales export to a file of 20,001 lines', async ({ page }) => {
    test.setTimeout(120000);
    const sales = Array.from({ length: 20000 }, (_, i) => ({
      id: `INV-${i}`, date: '2026-06-01', customer: `গ্রাহক ${i}`, product: 'চাল, ৫ কেজি', qty: 1 + (i % 7), total: 100 + i, paid: i % 3 ? 100 + i : 50,
    }));
    await openApp(page, { db: { sales }, lang: 'en' });
    await goTo(page, 'backup');
    const file = await exportList(page, 'sales');
    const lines = file.text.split('\r\n');
    expect(lines.pop()).toBe('');
    expect(lines).toHaveLength(20001);
    const rows = records(file.bytes);
    expect(rows).toHaveLength(20001);
    expect(rows[20000]).toEqual(['INV-19999', '2026-06-01', 'গ্রাহক 19999', 'চাল, ৫ কেজি', '1', '20099', '20099', '0']);
    expect(rows[19999]).toEqual(['INV-19998', '2026-06-01', 'গ্রাহক 19998', 'চাল, ৫ কেজি', '7', '20098', '50', '20048']);
  });
});
