// Two windows of the application on one profile: every change is made to the newest stored
// record, and the other window follows at once.
const { test, expect } = require('@playwright/test');
const { openApp, readDB, product, goTo, tableRows, answerDialogs, addRecord, saveButton, editProduct } = require('./helpers');

const shop = () => ({
  products: [product({ id: 'A', nameBn: 'চাল', nameEn: 'Rice' }), product({ id: 'B', nameBn: 'ডাল', nameEn: 'Dal' })],
  sales: [], purchases: [], customers: [], suppliers: [], expenses: [],
  settings: { shop: 'দোকান', phone: '', address: '' },
});

/** Two pages of one context, both opened on the same stored shop before either changes it. */
async function twoWindows(context, page) {
  await openApp(page, { lang: 'en', db: shop() });
  const other = await context.newPage();
  await other.goto('./');
  await expect(other.locator('#nav .navbtn')).toHaveCount(13);
  answerDialogs(page);
  other.dialogs = answerDialogs(other);
  return other;
}

// Each kind of change, made on a page of its own, and how the stored record shows it.
const CHANGES = [
  ['a sale', 'sales', (p) => addRecord(p, { customer: 'ক', product: 'চা', qty: 1, total: 10, paid: 10 }), (db) => db.sales.length === 1],
  ['a purchase', 'purchase', (p) => addRecord(p, { supplier: 'স', product: 'তেল', qty: 1, total: 5 }), (db) => db.purchases.length === 1],
  ['a customer', 'customers', (p) => addRecord(p, { name: 'র', phone: '1', area: 'হ', due: 3 }), (db) => db.customers.length === 1],
  ['a supplier', 'suppliers', (p) => addRecord(p, { name: 'ড', phone: '2', due: 4 }), (db) => db.suppliers.length === 1],
  ['an expense', 'expenses', (p) => addRecord(p, { category: 'ভাড়া', note: 'ন', amount: 50 }), (db) => db.expenses.some((e) => e.category === 'ভাড়া')],
  ['a product edit', 'products', (p) => editProduct(p, 'A', { pen: 'Red Rice' }), (db) => db.products[0].nameEn === 'Red Rice'],
  ['a new product', 'products', (p) => editProduct(p, null, { pbn: 'চিনি', pen: 'Sugar' }), (db) => db.products.some((x) => x.nameEn === 'Sugar')],
  ['a product delete', 'stock', (p) => p.locator('#main .delp[data-id="B"]').click(), (db) => !db.products.some((x) => x.id === 'B')],
  ['the settings', 'settings', async (p) => {
    await p.locator('#setShop').fill('নতুন নাম');
    await p.locator('#saveSettings').click();
  }, (db) => db.settings.shop === 'নতুন নাম'],
];

test.describe('two windows', () => {
  for (const [first, firstPage, makeFirst, hasFirst] of CHANGES) {
    test(`${first} in one window survives a change made later in the other`, async ({ context, page }) => {
      const other = await twoWindows(context, page);
      await goTo(page, firstPage);
      await goTo(other, 'expenses');
      await makeFirst(page);
      await expect.poll(async () => hasFirst(await readDB(page))).toBe(true);
      await addRecord(other, { category: 'বিদ্যুৎ', note: 'বিল', amount: 900 });
      await expect(other.locator('#modalRoot')).toBeEmpty();
      const stored = await readDB(page);
      expect(hasFirst(stored)).toBe(true);
      expect(stored.expenses.map((e) => e.category)).toContain('বিদ্যুৎ');
    });
  }

  test('the other window draws its page from the new data at once, keeping an open dialog as typed', async ({ context, page }) => {
    const other = await twoWindows(context, page);
    await goTo(page, 'sales');
    await goTo(other, 'sales');
    await other.locator('#main [data-addsimple]').click();
    await other.locator('#f_customer').fill('অপেক্ষায়');
    await addRecord(page, { customer: 'প্রথম', product: 'চা', qty: 1, total: 10, paid: 10 });
    // The page behind the open dialog shows the sale from the other window.
    await expect(other.locator('#main tbody tr')).toHaveCount(1);
    await expect(other.locator('#f_customer')).toHaveValue('অপেক্ষায়');
    for (const [k, v] of [['product', 'ডাল'], ['qty', '2'], ['total', '20'], ['paid', '0']]) await other.locator(`#f_${k}`).fill(v);
    await saveButton(other).click();
    await expect(other.locator('#main tbody tr')).toHaveCount(2);
    await expect(page.locator('#main tbody tr')).toHaveCount(2);
    expect((await readDB(page)).sales.map((s) => s.customer)).toEqual(['প্রথম', 'অপেক্ষায়']);
    // Both windows show what a fresh start shows.
    expect(await tableRows(other.locator('#main'))).toEqual(await tableRows(page.locator('#main')));
  });

  test('a search in force in the other window is kept while its table follows', async ({ context, page }) => {
    const other = await twoWindows(context, page);
    await goTo(page, 'products');
    await goTo(other, 'products');
    await other.locator('#productSearch').fill('ric');
    await expect(other.locator('#productTable tbody tr:not([hidden])')).toHaveCount(1);
    await editProduct(page, 'A', { pen: 'Brown Rice' });
    await expect(other.locator('#productTable tbody tr:not([hidden]) b')).toHaveText(['Brown Rice']);
    await expect(other.locator('#productSearch')).toHaveValue('ric');
    await expect(other.locator('#productSearch')).toBeFocused();
  });

  test('a restore in one window is not undone by a save in the other', async ({ context, page }) => {
    const other = await twoWindows(context, page);
    await goTo(other, 'expenses');
    await goTo(page, 'backup');
    const restored = { ...shop(), customers: [{ id: 'C9', name: 'ফেরত', phone: '', area: '', due: 70 }] };
    await page.locator('#restoreFile').setInputFiles({ name: 'b.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(restored)) });
    await expect.poll(async () => (await readDB(page)).customers.length).toBe(1);
    await addRecord(other, { category: 'ভাড়া', note: 'ন', amount: 50 });
    await expect(other.locator('#modalRoot')).toBeEmpty();
    const stored = await readDB(page);
    expect(stored.customers.map((c) => c.name)).toEqual(['ফেরত']);
    expect(stored.expenses).toHaveLength(1);
  });

  test('a product deleted in one window while edited in the other does not come back', async ({ context, page }) => {
    const other = await twoWindows(context, page);
    const messages = other.dialogs;
    await goTo(page, 'products');
    await goTo(other, 'products');
    await other.locator('#main .editp[data-id="B"]').click();
    await other.locator('#pen').fill('Yellow Dal');
    await page.locator('#main .delp[data-id="B"]').click();
    await expect(other.locator('#main .editp[data-id="B"]')).toHaveCount(0); // the table behind followed
    await saveButton(other).click();
    await expect.poll(() => messages.messages).toEqual(['Not saved: this product was deleted in another window.']);
    await expect(other.locator('#modalRoot')).toBeEmpty();
    expect((await readDB(page)).products.map((p) => p.id)).toEqual(['A']);
    await expect(other.locator('#productTable tbody tr')).toHaveCount(1);
  });

  test('language and theme follow in the other window', async ({ context, page }) => {
    const other = await twoWindows(context, page);
    await page.getByRole('button', { name: 'বাংলা' }).click();
    await expect(other.locator('#main h2')).toHaveText('ড্যাশবোর্ড');
    await expect(other.locator('[data-lang="bn"]')).toHaveClass(/active/);
    await page.locator('#themeBtn').click();
    await expect(other.locator('body')).toHaveClass(/light/);
    await page.locator('#themeBtn').click();
    await expect(other.locator('body')).not.toHaveClass(/light/);
  });
});
