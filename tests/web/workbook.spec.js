// The workbook export on the backup page: every list in one .xlsx file, read back with a reader
// that the application does not use (exceljs), and, where LibreOffice is installed, converted by it.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const ExcelJS = require('exceljs');
const { parse } = require('csv-parse/sync');
const { test, expect } = require('@playwright/test');
const { HOSTILE, openApp, readStorage, fixClock, product, goTo, answerDialogs } = require('./helpers');

// The 20,000-sale shop makes traces copy a very large page at every step.
test.use({ trace: 'off' });

const ROOT = path.join(__dirname, '..', '..');
const PNG_URL = `data:image/png;base64,${fs.readFileSync(path.join(__dirname, 'fixtures', 'tiny.png')).toString('base64')}`;
const LISTS = ['products', 'sales', 'purchases', 'customers', 'suppliers', 'expenses'];

// Values that a spreadsheet reading CSV mangles: leading zeros, plus signs, a lone dash, a
// 13-digit barcode, formula-like texts; and numbers that must stay numbers.
function shopData() {
  return {
    products: [
      product({
        id: 'PA', category: 'rice', nameBn: 'আতপ চাল', nameEn: 'Atop Rice', company: 'নাজির', code: '8901234567890', unit: 'কেজি',
        qty: 12.5, min: 5, buy: 60, sell: 72.5, expiry: '2026-07-01', image: 'assets/rice.svg',
      }),
      product({ id: 'PB', category: 'spice', nameBn: 'হলুদ', nameEn: 'Turmeric', code: '007', qty: -3, min: 0, buy: 1234567, sell: 0.1, image: PNG_URL, note: 'গুঁড়া' }),
    ],
    sales: [
      { id: 'INV-1', date: '2026-05-31', customer: 'করিম', product: 'দই', qty: 2, total: 500, paid: 200 },
      { id: 'INV-3', date: '2026-06-01', customer: '', product: 'চা', qty: 1, total: 120 },
    ],
    purchases: [{ id: 'PUR-1', date: '2026-05-28', supplier: 'ডিলার', product: 'চাল', qty: 50, total: 3400 }],
    customers: [
      { id: 'C1', date: '2026-05-30', name: 'রহিম', phone: '01711000001', area: 'হাট', due: -100 },
      { id: 'C2', name: '=cmd|" /C calc"!A0', phone: '+8801811000111', area: '@home', due: 0 },
    ],
    suppliers: [{ id: 'S2', name: 'ডিলার', phone: '018', due: 4200 }],
    expenses: [{ id: 'E1', date: '2026-05-29', category: 'ভাড়া', note: '-', amount: 5000 }],
    settings: { shop: 'আমার দোকান', phone: '01700000000', address: 'ঢাকা' },
  };
}

// Each sheet for shopData() in English: its name, the heading row, the rows (null: an empty cell).
// Numbers are numbers, everything else is a text exactly as stored.
const EXPECTED = {
  products: ['Products & Images',
    ['ID', 'Bengali Name', 'English Name', 'Category', 'Brand / Company', 'Barcode / Code', 'Unit', 'Quantity',
      'Minimum Stock', 'Buy Price', 'Sale Price', 'Expiry', 'Product Image', 'Note'],
    [
      ['PA', 'আতপ চাল', 'Atop Rice', 'Rice', 'নাজির', '8901234567890', 'কেজি', 12.5, 5, 60, 72.5, '2026-07-01', 'assets/rice.svg', null],
      ['PB', 'হলুদ', 'Turmeric', 'Spice', null, '007', 'পিস', -3, 0, 1234567, 0.1, null, '(picture)', 'গুঁড়া'],
    ]],
  sales: ['Sales - POS',
    ['ID', 'Date', 'Customer', 'Product', 'Quantity', 'Total', 'Paid', 'Due'],
    [
      ['INV-1', '2026-05-31', 'করিম', 'দই', 2, 500, 200, 300],
      ['INV-3', '2026-06-01', null, 'চা', 1, 120, null, 120],
    ]],
  purchases: ['Purchases',
    ['ID', 'Date', 'Supplier', 'Product', 'Quantity', 'Total'],
    [['PUR-1', '2026-05-28', 'ডিলার', 'চাল', 50, 3400]]],
  customers: ['Customers',
    ['ID', 'Date', 'Name', 'Phone', 'Address / Area', 'Due'],
    [
      ['C1', '2026-05-30', 'রহিম', '01711000001', 'হাট', -100],
      ['C2', null, '=cmd|" /C calc"!A0', '+8801811000111', '@home', 0],
    ]],
  suppliers: ['Suppliers',
    ['ID', 'Date', 'Name', 'Phone', 'Due'],
    [['S2', null, 'ডিলার', '018', 4200]]],
  expenses: ['Expenses',
    ['ID', 'Date', 'Category', 'Note', 'Amount'],
    [['E1', '2026-05-29', 'ভাড়া', '-', 5000]]],
};

/** Clicks the workbook button and returns the download: its name and bytes. */
async function exportWorkbook(page) {
  const [file] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: /workbook|ওয়ার্কবুকে/ }).click(),
  ]);
  return { name: file.suggestedFilename(), bytes: fs.readFileSync(await file.path()) };
}

/** The workbook as exceljs reads it. */
async function read(bytes) {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes);
  return book;
}

/** A sheet's rows as [value, type] pairs per cell, every row as wide as the heading row. */
function cells(sheet) {
  const width = sheet.getRow(1).cellCount;
  const rows = [];
  sheet.eachRow({ includeEmpty: true }, (row) => {
    const line = [];
    for (let c = 1; c <= width; c++) {
      const cell = row.getCell(c);
      line.push(cell.type === ExcelJS.ValueType.Null ? null
        : [cell.value, cell.type === ExcelJS.ValueType.Number ? 'number' : cell.type === ExcelJS.ValueType.String ? 'text' : cell.type]);
    }
    rows.push(line);
  });
  return rows;
}

/** What cells() gives for rows of plain values: numbers as numbers, texts as texts. */
function typed(rows) {
  return rows.map((r) => r.map((v) => (v === null ? null : [v, typeof v === 'number' ? 'number' : 'text'])));
}

test.describe('the workbook', () => {
  test.use({ timezoneId: 'Asia/Dhaka' });

  test('a sheet per list with the headings, text cells for texts, number cells for numbers, widths that fit', async ({ page }) => {
    // 02:30 on 2 June in Dhaka is still 1 June in UTC, the day in the file's name.
    await fixClock(page, '2026-06-01T20:30:00Z');
    const dialogs = answerDialogs(page);
    await openApp(page, { db: shopData(), lang: 'en' });
    const before = await readStorage(page);
    await goTo(page, 'backup');
    const file = await exportWorkbook(page);
    expect(file.name).toBe('Vantri-Grocery-Workbook-2026-06-01.xlsx');
    expect(file.bytes.subarray(0, 4)).toEqual(Buffer.from('PK\u0003\u0004', 'latin1'));

    const book = await read(file.bytes);
    expect(book.worksheets.map((s) => s.name)).toEqual(LISTS.map((l) => EXPECTED[l][0]));
    for (const list of LISTS) {
      const [name, heads, rows] = EXPECTED[list];
      const sheet = book.getWorksheet(name);
      expect(cells(sheet), list).toEqual(typed([heads, ...rows]));
      expect(sheet.getRow(1).font?.bold ?? sheet.getCell('A1').font?.bold, list).toBe(true);
      // Every column is at least as wide as its longest value (the heading or a cell).
      heads.forEach((h, c) => {
        const longest = Math.max(h.length, ...rows.map((r) => String(r[c] ?? '').length));
        expect(sheet.getColumn(c + 1).width, `${list} ${h}`).toBeGreaterThanOrEqual(Math.min(60, longest));
      });
    }
    // An export writes nothing and says nothing.
    expect(await readStorage(page)).toEqual(before);
    expect(dialogs.messages).toEqual([]);
  });

  test('in Bengali: sheet names and headings in Bengali, the texts unchanged', async ({ page }) => {
    await openApp(page, { db: shopData() });
    await goTo(page, 'backup');
    const book = await read((await exportWorkbook(page)).bytes);
    // The ya with nukta as the one code point U+09DF, as the text table has it.
    expect(book.worksheets.map((s) => s.name)).toEqual(['পণ্য ও ছবি', 'বিক্রি - পিওএস', 'ক্র\u09DF', 'গ্রাহক', 'সরবরাহকারী', 'খরচ']);
    const customers = cells(book.worksheets[3]);
    expect(customers[0]).toEqual(typed([['আইডি', 'তারিখ', 'নাম', 'মোবাইল', 'ঠিকানা/এলাকা', 'বাকি']])[0]);
    expect(customers.slice(1)).toEqual(typed(EXPECTED.customers[2]));
    expect(cells(book.worksheets[0])[2][3]).toEqual(['মসলা', 'text']); // category names in the language of the file
  });
});

// Texts that an XML writer gets wrong, and texts that a spreadsheet would take for formulas or numbers.
const TEXTS = [
  ...HOSTILE,
  'line one\nline two',
  'crlf\r\ninside',
  'lone\rreturn',
  '\t=1',
  '\r=1',
  'bell \u0007 and nul \u0000',
  '_x0041_ stays as typed',
  ' spaces kept ',
  ']]> <![CDATA[',
  '=HYPERLINK("http://example.invalid","click")',
  '=1+1',
  '+1',
  '-2',
  '-',
  '@SUM(A1:A2)',
  '\'already quoted',
  '01711000001',
  '+8801811000111',
  '8901234567890',
  '1e5',
  '0x1F',
  'TRUE',
  'মিনিকেট চাল, ৫ কেজি "প্রিমিয়াম"',
  'emoji 🛒 kept',
];

test.describe('texts', () => {
  test('every text of every list comes back exactly, as a text cell; numbers stay numbers', async ({ page }) => {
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
    const book = await read((await exportWorkbook(page)).bytes);
    const numberHeads = ['Quantity', 'Minimum Stock', 'Buy Price', 'Sale Price', 'Total', 'Paid', 'Due', 'Amount'];
    for (const [s, list] of LISTS.entries()) {
      const [heads, ...rows] = cells(book.worksheets[s]);
      expect(rows.length, list).toBe(TEXTS.length);
      rows.forEach((row, i) => row.forEach((cell, c) => {
        const head = heads[c][0];
        if (numberHeads.includes(head)) expect(cell[1], `${list} ${head}`).toBe('number');
        else expect(cell, `${list} ${head} ${JSON.stringify(TEXTS[i])}`).toEqual([TEXTS[i], 'text']);
      }));
    }
  });
});

test.describe('a large shop', () => {
  test('20,000 sales in one sheet, every row read back', async ({ page }) => {
    test.setTimeout(180000);
    const sales = Array.from({ length: 20000 }, (_, i) => ({
      id: `INV-${i}`, date: '2026-06-01', customer: `গ্রাহক ${i}`, product: 'চাল, ৫ কেজি', qty: 1 + (i % 7), total: 100 + i, paid: i % 3 ? 100 + i : 50,
    }));
    await openApp(page, { db: { sales }, lang: 'en' });
    await goTo(page, 'backup');
    const book = await read((await exportWorkbook(page)).bytes);
    const rows = cells(book.getWorksheet('Sales - POS'));
    expect(rows).toHaveLength(20001);
    expect(rows.slice(1).map((row) => row.map((c) => c && c[0])))
      .toEqual(sales.map((s) => [s.id, s.date, s.customer, s.product, s.qty, s.total, s.paid, s.total - s.paid]));
    expect(rows[20000].map((c) => c[1])).toEqual(['text', 'text', 'text', 'text', 'number', 'number', 'number', 'number']);
  });
});

// LibreOffice, where it is installed (scripts/setup.sh installs it), converts each sheet to CSV.
const SOFFICE = ['/usr/bin/soffice', '/usr/bin/libreoffice'].find((p) => fs.existsSync(p));

test.describe('opened by LibreOffice', () => {
  test('phone numbers keep their leading zero and plus sign; formula-like texts show as typed', async ({ page }) => {
    test.skip(!SOFFICE, 'LibreOffice is not installed');
    test.setTimeout(180000);
    await openApp(page, { db: shopData(), lang: 'en' });
    await goTo(page, 'backup');
    const file = await exportWorkbook(page);
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'shopmora-xlsx-'));
    try {
      fs.writeFileSync(path.join(dir, 'shop.xlsx'), file.bytes);
      // Comma separated, double quotes, UTF-8 (76), every sheet to a file of its own (-1).
      execFileSync(SOFFICE, [`-env:UserInstallation=file://${dir}/profile`, '--headless', '--convert-to',
        'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1', '--outdir', dir, path.join(dir, 'shop.xlsx')],
      { stdio: 'ignore', timeout: 150000 });
      const sheet = (name) => parse(fs.readFileSync(path.join(dir, `shop-${name}.csv`)), { bom: true, relax_column_count: true });
      expect(sheet('Customers')).toEqual([
        EXPECTED.customers[1],
        ['C1', '2026-05-30', 'রহিম', '01711000001', 'হাট', '-100'],
        ['C2', '', '=cmd|" /C calc"!A0', '+8801811000111', '@home', '0'],
      ]);
      expect(sheet('Products & Images').map((r) => r[5])).toEqual(['Barcode / Code', '8901234567890', '007']);
      expect(sheet('Expenses')[1]).toEqual(['E1', '2026-05-29', 'ভাড়া', '-', '5000']);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

test.describe('the zip library', () => {
  test('the vendored file is the pinned package\'s build, under its licence', () => {
    const vendored = fs.readFileSync(path.join(ROOT, 'web', 'vendor', 'fflate.js'), 'utf8');
    const pkg = path.join(ROOT, 'node_modules', 'fflate');
    const lock = JSON.parse(fs.readFileSync(path.join(ROOT, 'package-lock.json'), 'utf8'));
    expect(lock.packages['node_modules/fflate'].version).toBe(JSON.parse(fs.readFileSync(path.join(pkg, 'package.json'), 'utf8')).version);
    expect(vendored.startsWith(`/*! fflate ${lock.packages['node_modules/fflate'].version} `)).toBe(true);
    const end = vendored.indexOf('*/\n') + 3;
    expect(vendored.slice(end)).toBe(fs.readFileSync(path.join(pkg, 'umd', 'index.js'), 'utf8'));
    // The licence's words, in the comment.
    expect(vendored.slice(0, end).replace(/\n \* ?/g, '\n')).toContain('The above copyright notice and this permission notice shall be included in all\ncopies or substantial portions of the Software.');
  });
});
