// The page script's map and the figures it shares with the stylesheet: the contents list at the
// top of the script names its sections as their headings do, in order, and every table's rows
// stand as high as the stylesheet says (the one place a row's height is written), which is what
// the script reckons with when it tells where a group of rows not yet drawn will stand.
const { test, expect } = require('@playwright/test');
const { pageScript } = require('./script-tables');
const { openApp, goTo, product } = require('./helpers');

/** The section names the contents list gives, in order. */
function contents(text) {
  const lines = text.split('\n');
  const start = lines.findIndex((l) => /^\/\/ Sections, in the order data flows/.test(l));
  expect(start, 'the script opens with its contents').toBeGreaterThanOrEqual(0);
  const names = [];
  for (let i = start + 1; i < lines.length && lines[i] !== '//'; i++) {
    // An entry starts three spaces in; a longer indent goes on with the entry above.
    const m = /^\/\/ {3}(\S.*?)(?: {2,}.*)?$/.exec(lines[i]);
    if (m) names.push(m[1]);
  }
  return names;
}

/** The section headings ("// ---- Name ----"), in order. */
function headings(text) {
  return text.split('\n').map((l) => /^ {2}\/\/ -{4} (.+?)(?: -+)?$/.exec(l)).filter(Boolean).map((m) => m[1]);
}

test.describe('the page script\'s map', () => {
  test('the contents list names every section, as its heading reads, in the order they stand', () => {
    const { text } = pageScript();
    const listed = contents(text);
    expect(listed.length).toBeGreaterThan(10);
    expect(listed).toEqual(headings(text));
  });
});

test.describe('the height of a row', () => {
  const sale = (i) => ({ id: `S${i}`, date: '2026-12-01', customer: `গ্রাহক ${i}`, product: 'চাল', qty: 1, total: 70, paid: 70 });
  const shop = {
    sales: Array.from({ length: 120 }, (_, i) => sale(i)),
    products: Array.from({ length: 60 }, (_, i) => product({ id: `P${i}`, nameEn: `Item ${i}` })),
    customers: Array.from({ length: 80 }, (_, i) => ({ id: `C${i}`, name: `গ্রাহক ${i}`, phone: '017', area: 'বাজার', due: i })),
  };

  // Each kind of table in both themes: every body row stands as high as --row-height, and so does
  // every group not yet drawn for each of its rows.
  for (const theme of ['dark', 'light']) {
    for (const [key, rows] of [['sales', 120], ['products', 60], ['customers', 80]]) {
      test(`${key}, ${theme}: every row is drawn at the stylesheet's row height`, async ({ page }) => {
        await openApp(page, { db: shop, theme });
        await goTo(page, key);
        const drawn = await page.locator('#main table').first().evaluate((t) => ({
          declared: parseFloat(getComputedStyle(t).getPropertyValue('--row-height')),
          heights: Array.from(t.querySelectorAll('tbody tr'), (r) => r.getBoundingClientRect().height),
        }));
        expect(drawn.heights).toHaveLength(rows);
        expect(drawn.declared).toBeGreaterThan(0);
        expect(drawn.heights.filter((h) => Math.abs(h - drawn.declared) > 0.5)).toEqual([]);
      });
    }
  }
});
