// Hostile text everywhere: typed into every text field of every form, and restored through a
// backup, then every page drawn. Each text shows exactly as typed; none makes an element or opens
// a dialog.
const { test, expect } = require('@playwright/test');
const { HOSTILE, openApp, readDB, goTo, pwned, answerDialogs, addRecord, saveButton } = require('./helpers');

const TEXTS = [
  ...HOSTILE,
  '"quoted" & \'single\' <tag attr="x">',
  '<svg onload="window.__pwned=1"></svg>',
  'javascript:window.__pwned=1',
  'ক'.repeat(10000),
  '\u202Eright-to-left\u202C \u200Fمرحبا\u200F',
  'emoji 🛒🧂 and Bengali ৳ ১২৩',
];
// Only a file can carry a lone surrogate; an input cannot.
const FILE_ONLY = ['lone \uD800 surrogate', 'other \uDC00 half'];

const TEXT_FIELDS = {
  sales: ['customer', 'product'],
  purchases: ['supplier', 'product'],
  customers: ['name', 'phone', 'area'],
  suppliers: ['name', 'phone'],
  expenses: ['category', 'note'],
};
// The number fields of the same forms, each given 1.
const NUMBER_FIELDS = {
  sales: ['qty', 'total', 'paid'],
  purchases: ['qty', 'total'],
  customers: ['due'],
  suppliers: ['due'],
  expenses: ['amount'],
};
const PAGE_OF = { sales: 'sales', purchases: 'purchase', customers: 'customers', suppliers: 'suppliers', expenses: 'expenses' };
const PAGES = ['dashboard', 'products', 'stock', 'purchase', 'sales', 'customers', 'suppliers', 'dues', 'expiry',
  'expenses', 'reports', 'backup', 'settings'];

/** Every page drawn in turn: what its cells, names and inputs read, and the elements it made. */
async function drawEveryPage(page) {
  const seen = new Set();
  for (const key of PAGES) {
    await goTo(page, key);
    const texts = await page.locator('#main').evaluate((m) => [
      ...Array.from(m.querySelectorAll('td, td b, td small, .product-card h4, .alert b'), (e) => e.textContent),
      ...Array.from(m.querySelectorAll('input:not([type=file])'), (e) => e.value),
    ]);
    texts.forEach((t) => seen.add(t));
  }
  const made = await page.evaluate(() => document.querySelectorAll('#main script, #main svg, #main iframe, #main img[src="x"], td > b:not(:first-child)').length);
  return { seen, made };
}

test.describe('hostile text', () => {
  test('typed into every text field of every form, it shows as typed on every page', async ({ page }) => {
    test.setTimeout(180000);
    await openApp(page, { db: { products: [], sales: [], purchases: [], customers: [], suppliers: [], expenses: [] } });
    const dialogs = answerDialogs(page);
    for (const text of TEXTS) {
      for (const [list, fields] of Object.entries(TEXT_FIELDS)) {
        await goTo(page, PAGE_OF[list]);
        await addRecord(page, {
          ...Object.fromEntries(fields.map((f) => [f, text])),
          ...Object.fromEntries(NUMBER_FIELDS[list].map((f) => [f, 1])),
        });
        await expect(page.locator('#modalRoot')).toBeEmpty();
      }
      await goTo(page, 'products');
      await page.getByRole('button', { name: 'পণ্য যোগ করুন' }).click();
      for (const id of ['pbn', 'pen', 'pcompany', 'pcode', 'punit', 'pnote']) await page.locator(`#${id}`).fill(text);
      await saveButton(page).click();
      await expect(page.locator('#modalRoot')).toBeEmpty();
    }
    await goTo(page, 'settings');
    await page.locator('#setShop').fill(TEXTS[1]);
    await page.locator('#saveSettings').click();

    const { seen, made } = await drawEveryPage(page);
    for (const text of TEXTS) expect(seen.has(text), JSON.stringify(text.slice(0, 40))).toBe(true);
    expect(made).toBe(0);
    expect(await pwned(page)).toBe(false);
    expect(dialogs.messages).toEqual(['Saved']);
    const stored = await readDB(page);
    expect(stored.products.map((p) => p.note)).toEqual(TEXTS);
  });

  test('restored through a backup, file-only texts included, it shows as stored on every page', async ({ page }) => {
    test.setTimeout(120000);
    const all = [...TEXTS, ...FILE_ONLY];
    const data = { products: [], sales: [], purchases: [], customers: [], suppliers: [], expenses: [], settings: {} };
    all.forEach((text, i) => {
      data.products.push({ id: `P${i}`, category: text, nameBn: text, nameEn: text, company: text, code: text, unit: text,
        qty: 1, min: 5, buy: 1, sell: 1, expiry: '2026-01-01', image: text, note: text });
      data.sales.push({ id: text, date: text, customer: text, product: text, qty: text, total: text, paid: 0 });
      data.purchases.push({ id: text, date: text, supplier: text, product: text, qty: text, total: text });
      data.customers.push({ id: text, name: text, phone: text, area: text, due: text });
      data.suppliers.push({ id: text, name: text, phone: text, due: text });
      data.expenses.push({ id: text, date: text, category: text, note: text, amount: text });
    });
    data.settings = { shop: all[0], phone: all[1], address: all[2] };
    await openApp(page);
    const dialogs = answerDialogs(page);
    await goTo(page, 'backup');
    await page.locator('#restoreFile').setInputFiles({ name: 'h.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(data), 'utf8') });
    await expect.poll(() => dialogs.messages).toEqual(['Backup restored']);
    expect(await readDB(page)).toEqual(data);
    const { seen, made } = await drawEveryPage(page);
    for (const text of all) expect(seen.has(text), JSON.stringify(text.slice(0, 40))).toBe(true);
    expect(made).toBe(0);
    expect(await pwned(page)).toBe(false);
    expect(dialogs.messages).toEqual(['Backup restored']);
  });
});
