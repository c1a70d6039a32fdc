// The product catalogue: its three pages and their table, search and category filter, deleting,
// and the product editor with its pictures.
const fs = require('fs');
const path = require('path');
const { test, expect } = require('@playwright/test');
const {
  HOSTILE, openApp, readDB, readStorage, fixClock, product, goTo, tableRows, tableHeads, pwned, answerDialogs, fillQuota, saveButton,
  fillProduct, editProduct,
} = require('./helpers');

const NOON = '2026-06-01T10:00:00Z';
const PNG = fs.readFileSync(path.join(__dirname, 'fixtures', 'tiny.png'));
const PNG_URL = `data:image/png;base64,${PNG.toString('base64')}`;

const FIELD_ORDER = ['id', 'category', 'nameBn', 'nameEn', 'company', 'code', 'unit', 'qty', 'min', 'buy', 'sell',
  'expiry', 'image', 'note'];

const names = (page) => page.locator('#productTable tbody tr b').allTextContents();
const editButton = (page, id) => page.locator(`#main .editp[data-id="${id}"]`);
const saveEditor = (page) => saveButton(page).click();

test.beforeEach(async ({ page }) => {
  await fixClock(page, NOON);
});

test.describe('catalogue pages', () => {
  test('the products page lists the whole catalogue with its eight columns', async ({ page }) => {
    await openApp(page, { lang: 'en' });
    await goTo(page, 'products');
    const main = page.locator('#main');
    await expect(main.locator('h2')).toHaveText('Products & Images');
    await expect(main.locator('#addProduct')).toHaveText('\uFF0B Add Product');
    await expect(main.locator('#productSearch')).toHaveAttribute('placeholder', 'Search...');
    await expect(main.locator('#catFilter option')).toHaveText(
      ['All', 'Rice', 'Pulse', 'Oil', 'Grocery', 'Snacks', 'Household', 'Beverage', 'Spice']);
    expect(await tableHeads(main)).toEqual(
      ['Product Image', 'Product Name', 'Category', 'Barcode / Code', 'Stock', 'Sale Price', 'Expiry', 'Action']);
    const rows = await tableRows(main);
    expect(rows).toHaveLength(13);
    expect(rows[11]).toEqual(['', 'Chili PowderRadhuni', 'Spice', 'SPI-02', '10 প্যাকেট', '৳ ৮০', '2027-01-10', 'Edit Delete']);
    const chili = main.locator('tbody tr').nth(11);
    await expect(chili.locator('img.thumb')).toHaveAttribute('src', 'assets/chili.svg');
    await expect(chili.locator('span.status')).toHaveClass('status low');
    await expect(main.locator('tbody tr').first().locator('span.status')).toHaveClass('status ok');
    expect(await readStorage(page)).toEqual({ vantri_grocery_lang: 'en' });
  });

  test('the stock and expiry pages offer edit and delete but no add button or search', async ({ page }) => {
    const soon = product({ id: 'PS', nameEn: 'Yogurt', expiry: '2026-07-01' });
    const past = product({ id: 'PX', nameEn: 'Old Bread', expiry: '2025-12-31' });
    const later = product({ id: 'PL', nameEn: 'Rice', expiry: '2027-06-01' });
    const none = product({ id: 'PN', nameEn: 'Salt', expiry: '' });
    await openApp(page, { lang: 'en', db: { products: [soon, later, past, none] } });

    await goTo(page, 'stock');
    expect((await tableRows(page.locator('#main'))).map((r) => [r[1], r[6]])).toEqual(
      [['Yogurt', '2026-07-01'], ['Rice', '2027-06-01'], ['Old Bread', '2025-12-31'], ['Salt', '\u2014']]);
    await goTo(page, 'expiry');
    expect((await tableRows(page.locator('#main'))).map((r) => r[1])).toEqual(['Yogurt', 'Old Bread']);
    for (const key of ['stock', 'expiry']) {
      await goTo(page, key);
      await expect(page.locator('#main #addProduct, #main #productSearch, #main #catFilter')).toHaveCount(0);
      await expect(page.locator('#main .editp')).not.toHaveCount(0);
      await expect(page.locator('#main .delp')).not.toHaveCount(0);
    }

    // Editing from the expiry page redraws that page: a product moved out of the window leaves it.
    await editButton(page, 'PS').click();
    await page.locator('#pexp').fill('2029-01-01');
    await saveEditor(page);
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await expect(page.locator('#main h2')).toHaveText('Expiry Alerts');
    expect((await tableRows(page.locator('#main'))).map((r) => r[1])).toEqual(['Old Bread']);
    await expect(page.locator('#nav .badge')).toHaveText('1');
  });

  test('hostile product texts show as typed in the table, the cards and the editor, and run nothing', async ({ page }) => {
    const products = HOSTILE.map((t, i) => product({ id: t, nameBn: t, company: t, code: t, unit: t, image: `assets/${i}.svg` }));
    await openApp(page, { db: { products } });
    await goTo(page, 'products');
    await expect(page.locator('#productTable tbody tr b')).toHaveText(HOSTILE);
    await expect(page.locator('#productTable tbody tr small')).toHaveText(HOSTILE);
    expect((await tableRows(page.locator('#main'))).map((r) => [r[3], r[4]])).toEqual(HOSTILE.map((t) => [t, `50 ${t}`]));
    const ids = await page.locator('#main .editp').evaluateAll((bs) => bs.map((b) => b.getAttribute('data-id')));
    expect(ids).toEqual(HOSTILE);

    await page.locator('#main .editp').nth(2).click();
    for (const id of ['#pbn', '#pcompany', '#pcode', '#punit']) await expect(page.locator(id)).toHaveValue(HOSTILE[2]);
    await page.locator('#modalRoot .close').click();

    // The ids travel through the attribute intact: deleting one removes exactly that product.
    answerDialogs(page);
    await page.locator('#main .delp').nth(1).click();
    await expect(page.locator('#productTable tbody tr')).toHaveCount(HOSTILE.length - 1);
    expect((await readDB(page)).products.map((p) => p.id)).toEqual(HOSTILE.filter((t, i) => i !== 1));
    expect(await pwned(page)).toBe(false);
  });
});

test.describe('search and category filter', () => {
  test.beforeEach(async ({ page }) => {
    await openApp(page, { lang: 'en' });
    await goTo(page, 'products');
  });

  const CASES = [
    ['radhuni', ['Turmeric Powder', 'Chili Powder']],
    ['fresh', ['Soybean Oil', 'Sugar']],
    ['SPI-02', ['Chili Powder']],
    ['spi-02', ['Chili Powder']],
    ['মসুর', ['Masoor Dal']],
    ['powder radhuni', ['Turmeric Powder', 'Chili Powder']], // English name, a space, the company
    [' spi-02', ['Chili Powder']], // spaces at the ends do not count
    ['spi-02 ', ['Chili Powder']],
    ['powder   radhuni', ['Turmeric Powder', 'Chili Powder']], // a run of spaces counts as one
    ['zzz', []],
    ['', 13],
  ];
  test('the search keeps the products whose names, company or code hold the lowered text, in catalogue order', async ({ page }) => {
    for (const [text, expected] of CASES) {
      await test.step(JSON.stringify(text), async () => {
        await page.locator('#productSearch').fill(text);
        if (typeof expected === 'number') await expect(page.locator('#productTable tbody tr:not([hidden])')).toHaveCount(expected);
        else await expect(page.locator('#productTable tbody tr:not([hidden]) b')).toHaveText(expected);
      });
    }
    expect(await readStorage(page)).toEqual({ vantri_grocery_lang: 'en' }); // searching writes nothing
  });

  test('the table follows every keystroke while the box keeps its text and focus', async ({ page }) => {
    const box = page.locator('#productSearch');
    await box.click();
    await box.pressSequentially('Rad');
    await expect(page.locator('#productTable tbody tr:not([hidden]) b')).toHaveText(['Turmeric Powder', 'Chili Powder']);
    await box.press('Backspace');
    await box.press('Backspace');
    await expect(page.locator('#productTable tbody tr:not([hidden])')).toHaveCount(10); // an "r" anywhere in the joined texts
    await box.pressSequentially('ice');
    await expect(page.locator('#productTable tbody tr:not([hidden]) b')).toHaveText(['Miniket Rice']);
    await expect(box).toBeFocused();
    await expect(box).toHaveValue('Rice');
  });

  test('the category filter alone and together with the search', async ({ page }) => {
    const filter = page.locator('#catFilter');
    await filter.selectOption('spice');
    await expect(page.locator('#productTable tbody tr:not([hidden]) b')).toHaveText(['Turmeric Powder', 'Chili Powder']);
    await page.locator('#productSearch').fill('chili');
    await expect(page.locator('#productTable tbody tr:not([hidden]) b')).toHaveText(['Chili Powder']);
    await filter.selectOption('oil');
    await expect(page.locator('#productTable tbody tr:not([hidden])')).toHaveCount(0);
    await filter.selectOption('');
    await expect(page.locator('#productTable tbody tr:not([hidden]) b')).toHaveText(['Chili Powder']);
  });

  test('rows drawn by the filter have working buttons, and the search and category stay across a save', async ({ page }) => {
    await page.locator('#catFilter').selectOption('spice');
    await page.locator('#productSearch').fill('chili');
    await editButton(page, 'P012').click();
    await page.locator('#pcode').fill('SPI-22');
    await saveEditor(page);
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await expect(page.locator('#productSearch')).toHaveValue('chili');
    await expect(page.locator('#catFilter')).toHaveValue('spice');
    await expect(page.locator('#productTable tbody tr')).toHaveCount(13);
    await expect(page.locator('#productTable tbody tr:not([hidden]) b')).toHaveText(['Chili Powder']);
    expect((await readDB(page)).products[11].code).toBe('SPI-22');
    // A new product that the search does not keep is drawn hidden; emptied, the box shows it.
    await page.locator('#main #addProduct').click();
    await page.locator('#pbn').fill('নতুন');
    await page.locator('#pen').fill('Fresh Item');
    await saveEditor(page);
    await expect(page.locator('#productTable tbody tr')).toHaveCount(14);
    await expect(page.locator('#productTable tbody tr:not([hidden]) b')).toHaveText(['Chili Powder']);
    await page.locator('#productSearch').fill('');
    await page.locator('#catFilter').selectOption('');
    await expect(page.locator('#productTable tbody tr:not([hidden])')).toHaveCount(14);
  });
});

test.describe('a product entered twice', () => {
  const CASES = [
    ['the same Bengali name, spaced otherwise', { pbn: ' মসুর  ডাল', pen: 'Red Lentil' }, 'Masoor Dal'],
    ['the same English name in capitals', { pbn: 'নতুন ডাল', pen: 'MASOOR DAL' }, 'Masoor Dal'],
    ['the same code', { pbn: 'নতুন চাল', pen: 'New Rice', pcode: 'rice-001' }, 'Miniket Rice'],
    ['another name and code', { pbn: 'কফি', pen: 'Coffee', pcode: 'CF-1' }, null],
  ];
  for (const [what, fields, repeated] of CASES) {
    test(`${what}: ${repeated ? 'asks before it is saved' : 'saves without a word'}`, async ({ page }) => {
      await openApp(page, { lang: 'en' });
      const dialogs = answerDialogs(page);
      dialogs.accept = false;
      await goTo(page, 'products');
      await editProduct(page, null, fields);
      if (repeated) {
        await expect.poll(() => dialogs.questions).toEqual([
          `The catalogue already holds ${repeated} (the same name or code). Save this as a new product all the same?`]);
        await expect(page.getByRole('dialog')).toBeVisible();
        expect(await readDB(page)).toBeNull();
        dialogs.accept = true;
        await saveButton(page).click();
      }
      await expect(page.locator('#modalRoot')).toBeEmpty();
      expect((await readDB(page)).products).toHaveLength(14);
      expect(dialogs.questions).toHaveLength(repeated ? 2 : 0);
    });
  }
});

test.describe('deleting', () => {
  test('declining changes nothing; accepting removes the product and the expiry badge follows', async ({ page }) => {
    const soon = product({ id: 'PS', nameEn: 'Yogurt', expiry: '2026-06-20' });
    const stored = { products: [product({ id: 'PA', nameEn: 'Atta' }), soon] };
    await openApp(page, { lang: 'en', db: stored });
    await expect(page.locator('#nav [data-page="expiry"] .badge')).toHaveText('1');
    const before = await readStorage(page);
    const dialogs = answerDialogs(page);

    await goTo(page, 'expiry');
    dialogs.accept = false;
    await page.locator('#main .delp[data-id="PS"]').click();
    await expect.poll(() => dialogs.questions).toEqual(['Delete product?']);
    await expect(page.locator('#main tbody tr')).toHaveCount(1);
    expect(await readStorage(page)).toEqual(before);

    dialogs.accept = true;
    await page.locator('#main .delp[data-id="PS"]').click();
    await expect(page.locator('#main tbody tr')).toHaveCount(0);
    await expect(page.locator('#nav [data-page="expiry"] .badge')).toHaveCount(0);
    await expect(page.locator('#nav .navbtn.active')).toHaveAttribute('data-page', 'expiry');
    expect(dialogs.questions).toEqual(['Delete product?', 'Delete product?']);
    expect((await readDB(page)).products).toEqual([stored.products[0]]);
  });

  test('focus goes to the edit button of the row that takes the deleted one\'s place, then of the one before, then to the add button', async ({ page }) => {
    const stored = { products: ['PA', 'PB', 'PC'].map((id) => product({ id, nameEn: id })) };
    await openApp(page, { lang: 'en', db: stored });
    answerDialogs(page);
    await goTo(page, 'products');
    for (const [gone, focused] of [['PB', '.editp[data-id="PC"]'], ['PC', '.editp[data-id="PA"]'], ['PA', '#addProduct']]) {
      await page.locator(`#main .delp[data-id="${gone}"]`).click();
      await expect(page.locator(`#main .delp[data-id="${gone}"]`)).toHaveCount(0);
      await expect(page.locator(`#main ${focused}`), `after ${gone}`).toBeFocused();
    }
  });
});

test.describe('product editor', () => {
  test('shows every field of the product it edits, with no limits on the inputs', async ({ page }) => {
    const chili = product({
      id: 'P12', category: 'spice', nameBn: 'মরিচ', nameEn: 'Chili Powder', company: 'Radhuni', code: 'SPI-02',
      unit: 'প্যাকেট', qty: 10, min: 15, buy: 72, sell: 80, expiry: '2027-01-10', image: 'assets/chili.svg', note: 'ঝাল',
    });
    await openApp(page, { lang: 'en', db: { products: [chili] } });
    await goTo(page, 'products');
    await editButton(page, 'P12').click();
    await expect(page.getByRole('dialog').getByRole('heading')).toHaveText('Edit');
    const expected = {
      '#pbn': 'মরিচ', '#pen': 'Chili Powder', '#pcat': 'spice', '#pcompany': 'Radhuni', '#pcode': 'SPI-02',
      '#punit': 'প্যাকেট', '#pqty': '10', '#pmin': '15', '#pbuy': '72', '#psell': '80', '#pexp': '2027-01-10', '#pnote': 'ঝাল',
    };
    for (const [id, value] of Object.entries(expected)) await expect(page.locator(id)).toHaveValue(value);
    await expect(page.locator('#productForm .field label')).toHaveText(['বাংলা নাম', 'English Name', 'Category',
      'Brand / Company', 'Barcode / Code', 'Unit', 'Quantity', 'Minimum Stock', 'Buy Price', 'Sale Price', 'Expiry',
      'Note', 'Product Image']);
    await expect(page.locator('#pcat option')).toHaveText(['Rice', 'Pulse', 'Oil', 'Grocery', 'Snacks', 'Household', 'Beverage', 'Spice']);
    await expect(page.locator('#imgprev')).toHaveAttribute('src', 'assets/chili.svg');
    await expect(page.locator('#pimg')).toHaveAttribute('accept', 'image/*');
    const limits = await page.locator('#productForm input').evaluateAll((els) =>
      els.filter((e) => e.hasAttribute('step') || e.hasAttribute('min') || e.hasAttribute('max') || e.hasAttribute('maxlength')).length);
    expect(limits).toBe(0);
    await expect(page.locator('#productForm .toolbar button')).toHaveText(['Save', 'Cancel']);
  });

  test('a new product saved with only the two names gets the defaults and goes to the end', async ({ page }) => {
    await openApp(page, { lang: 'en' });
    await goTo(page, 'products');
    await page.getByRole('button', { name: 'Add Product' }).click();
    await expect(page.getByRole('dialog').getByRole('heading')).toHaveText('Add Product');
    await page.locator('#pbn').fill('ডিম');
    await page.locator('#pen').fill('Eggs');
    await saveEditor(page);
    await expect(page.locator('#modalRoot')).toBeEmpty();

    const db = await readDB(page);
    expect(db.products).toHaveLength(14);
    const added = db.products[13];
    expect(Object.keys(added)).toEqual(FIELD_ORDER);
    expect(added).toEqual({
      id: `P${Date.parse(NOON)}`, category: 'grocery', nameBn: 'ডিম', nameEn: 'Eggs', company: '', code: '', unit: 'পিস',
      qty: 0, min: 10, buy: 0, sell: 0, expiry: '', image: 'assets/biscuit.svg', note: '',
    });
    const last = page.locator('#productTable tbody tr').last();
    await expect(last.locator('b')).toHaveText('Eggs');
    await expect(last.locator('span.status')).toHaveClass('status low');
  });

  test('a save needs both names', async ({ page }) => {
    await openApp(page, { lang: 'en', db: { products: [product({ id: 'PE', nameBn: '', nameEn: 'Nameless' })] } });
    const before = await readStorage(page);
    await goTo(page, 'products');
    await editButton(page, 'PE').click();
    await expect(page.getByRole('dialog').getByRole('heading')).toHaveText('Add Product'); // no Bengali name yet
    await saveEditor(page);
    expect(await page.locator('#pbn').evaluate((e) => e.validity.valueMissing)).toBe(true);
    await page.locator('#pbn').fill('নাম');
    await page.locator('#pen').fill('');
    await saveEditor(page);
    expect(await page.locator('#pen').evaluate((e) => e.validity.valueMissing)).toBe(true);
    expect(await readStorage(page)).toEqual(before);
    await page.locator('#pen').fill('Named');
    await saveEditor(page);
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await readDB(page)).products[0]).toMatchObject({ id: 'PE', nameBn: 'নাম', nameEn: 'Named' });
  });

  test('editing keeps the product\'s id, place and unknown fields', async ({ page }) => {
    const middle = product({ id: 'P2', nameEn: 'Ghee', shelf: 'A3', sell: 900 });
    const stored = { products: [product({ id: 'P1', nameEn: 'Atta' }), middle, product({ id: 'P3', nameEn: 'Salt' })] };
    await openApp(page, { lang: 'en', db: stored });
    await goTo(page, 'products');
    await editButton(page, 'P2').click();
    await page.locator('#psell').fill('950');
    await page.locator('#pcompany').fill('Aarong');
    await page.locator('#pqty').fill('-3');
    await page.locator('#pmin').fill('');
    await saveEditor(page);
    await expect(page.locator('#modalRoot')).toBeEmpty();

    const db = await readDB(page);
    expect(db.products.map((p) => p.id)).toEqual(['P1', 'P2', 'P3']);
    expect(db.products[1]).toEqual({ ...middle, sell: 950, company: 'Aarong', qty: -3, min: 0 });
    expect(Object.keys(db.products[1])).toEqual(Object.keys(middle));
    expect((await tableRows(page.locator('#main'))).map((r) => r[1])).toEqual(['Atta', 'GheeAarong', 'Salt']);
    // A stored minimum of 0 counts, and shows, as 10.
    await expect(page.locator('#productTable tbody tr').nth(1).locator('span.status')).toHaveClass('status low');
    await editButton(page, 'P2').click();
    await expect(page.locator('#pmin')).toHaveValue('10');
  });

  test('number inputs step in whole units from their initial value', async ({ page }) => {
    const whole = product({ id: 'PW', nameEn: 'Whole', sell: 80 });
    const fraction = product({ id: 'PF', nameEn: 'Fraction', sell: 72.5 });
    await openApp(page, { lang: 'en', db: { products: [whole, fraction] } });
    const before = await readStorage(page);
    await goTo(page, 'products');

    const attempts = [['PW', '72.5', false], ['PF', '73', false], ['PF', '73.5', true]];
    for (const [id, typed, accepted] of attempts) {
      await editButton(page, id).click();
      await page.locator('#psell').fill(typed);
      await saveEditor(page);
      if (accepted) {
        await expect(page.locator('#modalRoot')).toBeEmpty();
      } else {
        expect(await page.locator('#psell').evaluate((e) => e.validity.stepMismatch)).toBe(true);
        await expect(page.locator('#productForm')).toBeVisible();
        expect(await readStorage(page)).toEqual(before);
        await page.locator('#productForm .close2').click();
      }
    }
    expect((await readDB(page)).products.map((p) => p.sell)).toEqual([80, 73.5]);
  });

  test('cancel and the close button leave the product as it was', async ({ page }) => {
    await openApp(page, { lang: 'en' });
    await goTo(page, 'products');
    for (const closer of ['#productForm .close2', '#modalRoot .close']) {
      await editButton(page, 'P001').click();
      await page.locator('#pen').fill('Changed');
      await page.locator('#psell').fill('1');
      await page.locator('#pimg').setInputFiles({ name: 'tiny.png', mimeType: 'image/png', buffer: PNG });
      await expect(page.locator('#imgprev')).toHaveAttribute('src', PNG_URL);
      await page.locator(closer).click();
      await expect(page.locator('#modalRoot')).toBeEmpty();
    }
    expect(await readDB(page)).toBeNull();
    await editButton(page, 'P001').click();
    await expect(page.locator('#pen')).toHaveValue('Miniket Rice');
    await expect(page.locator('#imgprev')).toHaveAttribute('src', 'assets/rice.svg');
  });

  test('a category that is not one of the eight survives an edit', async ({ page }) => {
    await openApp(page, { lang: 'en', db: { products: [product({ id: 'PZ', category: 'frozen' })] } });
    await goTo(page, 'products');
    await editButton(page, 'PZ').click();
    await expect(page.locator('#pcat')).toHaveValue('frozen');
    await page.locator('#pnote').fill('ফ্রিজে');
    await saveEditor(page);
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await readDB(page)).products[0]).toMatchObject({ category: 'frozen', note: 'ফ্রিজে' });
  });
});

test.describe('pictures', () => {
  test('a chosen picture is stored whole and shows in the table, the cards and after a reload', async ({ page }) => {
    await openApp(page, { lang: 'en' });
    await goTo(page, 'products');
    await editButton(page, 'P001').click();
    await page.locator('#pimg').setInputFiles({ name: 'tiny.png', mimeType: 'image/png', buffer: PNG });
    await expect(page.locator('#imgprev')).toHaveAttribute('src', PNG_URL);
    await saveEditor(page);
    await expect(page.locator('#modalRoot')).toBeEmpty();

    expect((await readDB(page)).products[0].image).toBe(PNG_URL);
    const thumb = page.locator('#productTable tbody tr').first().locator('img.thumb');
    await expect(thumb).toHaveAttribute('src', PNG_URL);
    await expect.poll(() => thumb.evaluate((img) => [img.naturalWidth, img.naturalHeight])).toEqual([4, 3]);

    await page.reload();
    const card = page.locator('#main .product-card').first().locator('img');
    await expect(card).toHaveAttribute('src', PNG_URL);
    await expect.poll(() => card.evaluate((img) => img.naturalWidth)).toBe(4);
    await goTo(page, 'products');
    await expect(page.locator('#productTable tbody tr').first().locator('img.thumb')).toHaveAttribute('src', PNG_URL);
  });

  test('removing a picture brings back the category\'s illustration; cancel keeps the picture', async ({ page }) => {
    const stored = { products: [
      product({ id: 'P1', category: 'rice', image: PNG_URL }),
      product({ id: 'P2', category: 'frozen', image: PNG_URL }),
    ] };
    await openApp(page, { lang: 'en', db: stored });
    await goTo(page, 'products');
    await editButton(page, 'P1').click();
    await page.getByRole('button', { name: 'Remove picture' }).click();
    await expect(page.locator('#imgprev')).toHaveAttribute('src', 'assets/rice.svg');
    await page.locator('#productForm .close2').click();
    expect(await readDB(page)).toEqual(stored);

    for (const [id, illustration] of [['P1', 'assets/rice.svg'], ['P2', 'assets/biscuit.svg']]) {
      await editButton(page, id).click();
      // A file chosen and then removed: the illustration wins.
      await page.locator('#pimg').setInputFiles({ name: 'tiny.png', mimeType: 'image/png', buffer: PNG });
      await page.getByRole('button', { name: 'Remove picture' }).click();
      await expect(page.locator('#imgprev')).toHaveAttribute('src', illustration);
      await expect(page.locator('#pimg')).toHaveValue('');
      await saveEditor(page);
      await expect(page.locator('#modalRoot')).toBeEmpty();
    }
    expect((await readDB(page)).products.map((p) => p.image)).toEqual(['assets/rice.svg', 'assets/biscuit.svg']);
    await expect(page.locator('#productTable img.thumb').first()).toHaveAttribute('src', 'assets/rice.svg');
  });

  test('a picture that storage has no room for is refused whole, with the product left as it was', async ({ page }) => {
    const stored = { products: [product({ id: 'P1', nameEn: 'Atta', image: 'assets/flour.svg' })] };
    await openApp(page, { lang: 'en', db: stored });
    const dialogs = answerDialogs(page);
    await goTo(page, 'products');
    await fillQuota(page);
    const before = await readStorage(page);
    await editButton(page, 'P1').click();
    await page.locator('#pen').fill('Atta 2');
    await page.locator('#pimg').setInputFiles({ name: 'tiny.png', mimeType: 'image/png', buffer: PNG });
    await expect(page.locator('#imgprev')).toHaveAttribute('src', PNG_URL);
    await saveEditor(page);

    await expect.poll(() => dialogs.messages).toHaveLength(1);
    expect(dialogs.messages[0]).toMatch(/not saved/i);
    expect(await readStorage(page)).toEqual(before);
    await expect(page.locator('#productTable tbody tr b')).toHaveText(['Atta']);
    await expect(page.locator('#productTable img.thumb')).toHaveAttribute('src', 'assets/flour.svg');
    await expect(page.locator('#pen')).toHaveValue('Atta 2'); // the dialog stays for another try
    await expect(page.locator('#imgprev')).toHaveAttribute('src', PNG_URL);
    await page.evaluate(() => localStorage.removeItem('filler'));

    // With room again, the same dialog saves the picture and the name typed before.
    await saveEditor(page);
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await readDB(page)).products).toEqual([{ ...stored.products[0], nameEn: 'Atta 2', image: PNG_URL }]);
    expect(dialogs.messages).toHaveLength(1);
  });
});

// Every window's change is made under one Web Lock; the test holds it, as another window's long
// save would, so that the editor's save waits while the picture is removed.
test.describe('removing the picture while the editor\'s save waits', () => {
  const stored = () => ({ products: [product({ id: 'P1', category: 'rice', nameEn: 'Atta', sell: 12, image: PNG_URL })] });

  /** Takes the change lock and resolves once it is held; the function returned lets it go. */
  async function holdChanges(page) {
    await page.evaluate(() => new Promise((held) => {
      navigator.locks.request('vantri_grocery_db', () => {
        held();
        return new Promise((release) => { window.__releaseChanges = release; });
      });
    }));
    return () => page.evaluate(() => window.__releaseChanges());
  }

  /** Save, then Remove picture while that save waits for the lock; then the lock is let go. */
  async function saveThenRemovePicture(page) {
    const release = await holdChanges(page);
    await saveEditor(page);
    // The save is queued on the lock behind the test's hold.
    await expect.poll(() => page.evaluate(async () => (await navigator.locks.query()).pending.length)).toBe(1);
    await page.getByRole('dialog').getByRole('button', { name: 'Remove picture' }).click();
    await expect(page.locator('#imgprev')).toHaveAttribute('src', 'assets/rice.svg');
    await release();
  }

  test('the save goes through: the product holds what the editor showed at Save, and the editor closes', async ({ page }) => {
    await openApp(page, { lang: 'en', db: stored() });
    const dialogs = answerDialogs(page);
    await goTo(page, 'products');
    await fillProduct(page, 'P1', { pen: 'Atta 2', psell: '15' });
    await saveThenRemovePicture(page);

    const saved = { ...stored().products[0], nameEn: 'Atta 2', sell: 15 };
    await expect.poll(async () => (await readDB(page)).products).toEqual([saved]);
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await expect(page.locator('#productTable tbody tr b')).toHaveText(['Atta 2']);
    expect(dialogs.messages).toEqual([]);
  });

  test('the save is refused: the editor stays, and its next Save stores what it shows then', async ({ page }) => {
    await openApp(page, { lang: 'en', db: stored() });
    const dialogs = answerDialogs(page);
    await goTo(page, 'products');
    await fillQuota(page);
    const before = await readStorage(page);
    const note = 'পুরনো স্টক আগে বিক্রি করুন। '.repeat(10); // more than the room left
    await fillProduct(page, 'P1', { pen: 'Atta 2', pnote: note });
    await saveThenRemovePicture(page);

    await expect.poll(() => dialogs.messages).toHaveLength(1);
    expect(dialogs.messages[0]).toMatch(/not saved/i);
    expect(await readStorage(page)).toEqual(before);
    await expect(page.locator('#pen')).toHaveValue('Atta 2');
    await page.evaluate(() => localStorage.removeItem('filler'));

    // With room again, Save stores the names typed and the picture removed.
    await saveEditor(page);
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await readDB(page)).products).toEqual([{ ...stored().products[0], nameEn: 'Atta 2', note, image: 'assets/rice.svg' }]);
    expect(dialogs.messages).toHaveLength(1);
  });
});
