// The search box of the record pages: the rows whose cells hold the text, in either case and
// either spelling of a Bengali letter, the count beside the box in the interface's digits, the
// search kept across a save here and a write from another window, and named on paper.
const { test, expect } = require('@playwright/test');
const { openApp, readDB, fixClock, goTo, addRecord, answerDialogs } = require('./helpers');

const DAY = '2026-06-01';
const NOON = `${DAY}T10:00:00Z`;

const composed = 'স\u09DFাবিন তেল'; // য় as one code point
const decomposed = 'স\u09AF\u09BCাবিন তেল'; // য and the nukta

const shop = () => ({
  sales: [
    { id: 'S1', date: DAY, customer: 'Rahim Uddin', product: composed, qty: 1, total: 1250, paid: 1250 },
    { id: 'S2', date: DAY, customer: 'করিম মিয়া', product: 'মসুর ডাল', qty: 2, total: 240, paid: 0 },
    { id: 'S3', date: '2026-05-20', customer: 'rahima', product: decomposed.replace('তেল', 'বীজ'), qty: 3, total: 90, paid: 90 },
  ],
  purchases: [
    { id: 'B1', date: DAY, supplier: 'Fresh Distribution', product: composed, qty: 24, total: 4032 },
    { id: 'B2', date: DAY, supplier: 'রহমান ট্রেডার্স', product: 'চাল', qty: 50, total: 3400 },
  ],
  customers: [
    { id: 'C1', name: 'রহিম উদ্দিন', phone: '01711000001', area: 'বাজার রোড', due: 1250 },
    { id: 'C2', name: 'Salma', phone: '01911000003', area: 'Station Road', due: 450 },
  ],
  suppliers: [
    { id: 'U1', name: 'রহমান ট্রেডার্স', phone: '01712000001', due: 4200 },
    { id: 'U2', name: 'Fresh Distribution', phone: '01812000002', due: 2800 },
  ],
  expenses: [
    { id: 'E1', date: DAY, category: 'পরিবহন', note: 'মাল আনা', amount: 700 },
    { id: 'E2', date: DAY, category: 'Electricity', note: 'shop bill', amount: 900 },
  ],
});

/** The first cell of every row shown, per table of the page on show. */
function shownRows(page) {
  return page.locator('#main').evaluate((m) => Array.from(m.querySelectorAll('table'), (t) => Array.from(t.querySelectorAll('tbody tr'))
    .filter((r) => r.getClientRects().length > 0).map((r) => r.cells[0].textContent)));
}

test.beforeEach(async ({ page }) => {
  await fixClock(page, NOON);
});

test.describe('a record page\'s search', () => {
  // Page, interface language, text typed, the first cells of the rows kept (per table), the count.
  const cases = [
    ['sales', 'en', 'rahim', [['S3', 'S1']], '2 of 3'],
    ['sales', 'en', 'RAHIM UDDIN', [['S1']], '1 of 3'],
    ['sales', 'bn', composed, [['S1']], '৩টির মধ্যে ১টি'],
    ['sales', 'bn', decomposed, [['S1']], '৩টির মধ্যে ১টি'],
    ['sales', 'bn', 'স\u09DFাবিন', [['S3', 'S1']], '৩টির মধ্যে ২টি'],
    ['sales', 'bn', 'স\u09AF\u09BCাবিন', [['S3', 'S1']], '৩টির মধ্যে ২টি'],
    ['sales', 'bn', '১,২৫০', [['S1']], '৩টির মধ্যে ১টি'], // the amount as the cell shows it
    ['sales', 'en', '2026-05', [['S3']], '1 of 3'],
    ['sales', 'en', 'zzz', [[]], '0 of 3'],
    ['purchase', 'en', 'fresh', [['B1']], '1 of 2'],
    ['purchase', 'bn', decomposed, [['B1']], '২টির মধ্যে ১টি'],
    ['customers', 'bn', 'রহিম', [['রহিম উদ্দিন']], '২টির মধ্যে ১টি'],
    ['customers', 'en', 'road', [['Salma']], '1 of 2'],
    ['suppliers', 'en', '0171', [['রহমান ট্রেডার্স']], '1 of 2'],
    ['expenses', 'en', 'ELECTRIC', [[DAY]], '1 of 2'],
    ['expenses', 'bn', 'মাল', [[DAY]], '২টির মধ্যে ১টি'],
    ['dues', 'en', 'fresh', [[], ['Fresh Distribution']], '1 of 4'],
    ['dues', 'bn', 'রহ', [['রহিম উদ্দিন'], ['রহমান ট্রেডার্স']], '৪টির মধ্যে ২টি'],
    // Bengali and ASCII digits are the same digits, typed either way, in the cell either way;
    // spaces at the ends do not count, and a run of spaces counts as one.
    ['sales', 'en', '২০২৬-০৫', [['S3']], '1 of 3'],
    ['sales', 'bn', '1,250', [['S1']], '৩টির মধ্যে ১টি'],
    ['sales', 'bn', '৳ 90', [['S3']], '৩টির মধ্যে ১টি'],
    ['customers', 'bn', '০১৭১১', [['রহিম উদ্দিন']], '২টির মধ্যে ১টি'],
    ['customers', 'en', '  station   road ', [['Salma']], '1 of 2'],
    // A product text that is one of a catalogue product's names is found by its other name too;
    // a text that only holds a name ("সয়াবিন বীজ") is not that product.
    ['sales', 'en', 'soybean', [['S1']], '1 of 3'],
    ['sales', 'bn', 'masoor dal', [['S2']], '৩টির মধ্যে ১টি'],
    ['purchase', 'en', 'Soybean Oil', [['B1']], '1 of 2'],
  ];
  for (const [key, lang, text, rows, count] of cases) {
    test(`${key}, ${lang}: ${JSON.stringify(text)}`, async ({ page }) => {
      await openApp(page, { db: shop(), lang });
      await goTo(page, key);
      const box = page.getByRole('searchbox', { name: lang === 'en' ? 'Search this list' : 'এই তালিকায় খুঁজুন' });
      await box.fill(text);
      expect(await shownRows(page)).toEqual(rows);
      await expect(page.locator('#searchCount')).toHaveText(count);
      // Emptied, every row is back; searching wrote nothing.
      await box.fill('');
      const lists = { sales: ['sales'], purchase: ['purchases'], customers: ['customers'], suppliers: ['suppliers'], expenses: ['expenses'], dues: ['customers', 'suppliers'] };
      expect((await shownRows(page)).map((r) => r.length)).toEqual(lists[key].map((l) => shop()[l].length));
      expect(await readDB(page)).toEqual(shop());
    });
  }

  test('a phone saved in Bengali digits is found by ASCII digits, and the other way', async ({ page }) => {
    const db = shop();
    db.customers[1].phone = '০১৯১১০০০০০৩'; // from a Bangla keyboard
    await openApp(page, { db, lang: 'en' });
    await goTo(page, 'customers');
    const box = page.getByRole('searchbox', { name: 'Search this list' });
    for (const [typed, names] of [['01911', ['Salma']], ['০১৯১১', ['Salma']], ['01711', ['রহিম উদ্দিন']], ['০১৭১১', ['রহিম উদ্দিন']]]) {
      await box.fill(typed);
      expect(await shownRows(page), typed).toEqual([names]);
    }
  });

  test('stays in force across a save: a new row shows when it matches', async ({ page }) => {
    await openApp(page, { db: shop(), lang: 'en' });
    await goTo(page, 'customers');
    const box = page.getByRole('searchbox', { name: 'Search this list' });
    await box.fill('sal');
    await addRecord(page, { name: 'Salim', phone: '1', area: 'x', due: 0 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await addRecord(page, { name: 'Karim', phone: '2', area: 'y', due: 0 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await expect(box).toHaveValue('sal');
    expect(await shownRows(page)).toEqual([['Salma', 'Salim']]);
    await expect(page.locator('#searchCount')).toHaveText('2 of 4');
    expect((await readDB(page)).customers.map((c) => c.name)).toEqual(['রহিম উদ্দিন', 'Salma', 'Salim', 'Karim']);
  });

  test('on paper, only the rows on screen print, under a line that names the search', async ({ page }) => {
    await openApp(page, { db: shop(), lang: 'en' });
    await goTo(page, 'sales');
    const note = page.locator('#main .searchnote');
    const box = page.getByRole('searchbox', { name: 'Search this list' });
    await expect(note).toBeHidden();
    await box.fill('rahim');
    await expect(note).toBeHidden(); // on screen the box says it
    await page.emulateMedia({ media: 'print' });
    await expect(note).toBeVisible();
    await expect(note).toHaveText('Search: “rahim” — 2 of 3');
    expect(await shownRows(page)).toEqual([['S3', 'S1']]);
    // On paper the box is hidden, and so out of the accessibility tree: it is emptied by its id.
    await page.locator('#recordSearch').evaluate((b) => { b.value = ''; b.dispatchEvent(new Event('input', { bubbles: true })); });
    await expect(note).toBeHidden();
    expect(await shownRows(page)).toEqual([['S3', 'S2', 'S1']]);
  });
});

test.describe('the search and another window', () => {
  test('a write in another window is drawn into the searched table, the search and focus kept', async ({ context, page }) => {
    await openApp(page, { lang: 'bn', db: shop() });
    const other = await context.newPage();
    await other.goto('./');
    await expect(other.locator('#nav .navbtn')).toHaveCount(13);
    answerDialogs(page);
    await goTo(page, 'sales');
    await goTo(other, 'sales');
    // The other window searches in the other spelling of য়.
    const box = other.getByRole('searchbox', { name: 'এই তালিকায় খুঁজুন' });
    await box.fill('স\u09AF\u09BCাবিন');
    expect(await shownRows(other)).toEqual([['S3', 'S1']]);
    await addRecord(page, { customer: 'নতুন', product: composed, qty: 1, total: 10, paid: 10 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await addRecord(page, { customer: 'আরেকজন', product: 'চা', qty: 1, total: 10, paid: 10 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    const ids = (await readDB(page)).sales.map((s) => s.id);
    await expect(other.locator('#searchCount')).toHaveText('৫টির মধ্যে ৩টি');
    expect(await shownRows(other)).toEqual([[ids[3], 'S3', 'S1']]);
    await expect(box).toHaveValue('স\u09AF\u09BCাবিন');
    await expect(box).toBeFocused();
    // And the other way: a sale saved under the search there, drawn here without one.
    await addRecord(other, { customer: 'তৃতীয়', product: 'ডাল', qty: 1, total: 10, paid: 10 });
    await expect(other.locator('#modalRoot')).toBeEmpty();
    await expect(page.locator('#searchCount')).toHaveText('৬টির মধ্যে ৬টি');
    await expect(other.locator('#searchCount')).toHaveText('৬টির মধ্যে ৩টি');
  });
});

test.describe('the catalogue\'s search', () => {
  test('codes and names match with the digits of either keyboard', async ({ page }) => {
    await openApp(page, { lang: 'en' });
    await goTo(page, 'products');
    const box = page.getByRole('textbox', { name: 'Search products' });
    const shown = () => page.locator('#productTable tbody tr:not([hidden]) b').allTextContents();
    for (const [typed, names] of [['rice-০০১', ['Miniket Rice']], ['SPI-0২', ['Chili Powder']], ['  miniket   rice ', ['Miniket Rice']]]) {
      await box.fill(typed);
      expect(await shown(), typed).toEqual(names);
    }
  });
});
