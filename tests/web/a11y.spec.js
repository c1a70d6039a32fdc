// Accessibility: dialogs that behave as modal dialogs for the keyboard and for assistive
// technology, names for pictures and for controls that show only a glyph, landmarks and keyboard
// scrolling, an axe-core check over every page, theme, language and dialog whose expected
// findings are listed, and a sale and a product recorded from the keyboard alone.
const { test, expect } = require('@playwright/test');
const { openApp, goTo, readDB, tableRows } = require('./helpers');

const AXE = require.resolve('axe-core/axe.min.js');

// Time runs from here (not paused: axe and the page's own timers need it). Several sample
// products expire within 120 days of it, so the expiry page has rows and the navigation a badge.
const NOW = '2026-12-14T09:30:00Z';
const DAY = NOW.slice(0, 10);

async function start(page, options) {
  await page.clock.install({ time: new Date(NOW) });
  await openApp(page, options);
}

const PAGES = ['dashboard', 'products', 'stock', 'purchase', 'sales', 'customers', 'suppliers', 'dues',
  'expiry', 'expenses', 'reports', 'backup', 'settings'];

// Every dialog that the application draws: where it opens from, its opener, its heading in both
// languages and its first field.
const DIALOGS = [
  // The sale form opens on the product: its customer starts as the walk-in customer.
  { what: 'the sale form', page: 'sales', opener: '[data-addsimple="sales"]', heading: ['নতুন যোগ করুন', 'Add New'], first: '#f_product' },
  { what: 'the purchase form', page: 'purchase', opener: '[data-addsimple="purchases"]', heading: ['নতুন যোগ করুন', 'Add New'], first: '#f_supplier' },
  { what: 'the customer form', page: 'customers', opener: '[data-addsimple="customers"]', heading: ['নতুন যোগ করুন', 'Add New'], first: '#f_name' },
  { what: 'the supplier form', page: 'suppliers', opener: '[data-addsimple="suppliers"]', heading: ['নতুন যোগ করুন', 'Add New'], first: '#f_name' },
  { what: 'the expense form', page: 'expenses', opener: '[data-addsimple="expenses"]', heading: ['নতুন যোগ করুন', 'Add New'], first: '#f_category' },
  { what: 'the editor of a new product', page: 'products', opener: '#addProduct', heading: ['পণ্য যোগ করুন', 'Add Product'], first: '#pbn' },
  { what: 'the editor of a stored product', page: 'stock', opener: '.editp[data-id="P003"]', heading: ['এডিট', 'Edit'], first: '#pbn' },
];

/** A short description of the focused element: its id, or its tag and classes. */
function focused(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return 'body';
    return el.id ? `#${el.id}` : `${el.tagName.toLowerCase()}.${el.className}`;
  });
}

/**
 * Presses Tab (Shift+Tab when `back`) until the focused element matches `selector`, and fails
 * when it does not within `limit` presses. Returns what had focus on the way, the target last.
 */
async function tabTo(page, selector, { back = false, limit = 60 } = {}) {
  const seen = [];
  for (let i = 0; i < limit; i++) {
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
    seen.push(await focused(page));
    if (await page.evaluate((s) => document.activeElement.matches(s), selector)) return seen;
  }
  throw new Error(`${selector} never took focus; on the way: ${seen.join(', ')}`);
}

/** Whether the focused element is inside the open dialog. */
function focusInDialog(page) {
  return page.evaluate(() => Boolean(document.activeElement.closest('#modalRoot .modal')));
}

test.describe('dialogs', () => {
  for (const d of DIALOGS) {
    test(`${d.what} is a modal dialog named by its heading and opens with focus on its first field`, async ({ page }) => {
      await start(page);
      for (const [lang, heading] of [['bn', d.heading[0]], ['en', d.heading[1]]]) {
        if (lang === 'en') {
          await page.keyboard.press('Escape');
          await page.getByRole('button', { name: 'English' }).click();
        }
        await goTo(page, d.page);
        await page.locator(`#main ${d.opener}`).click();
        const dialog = page.getByRole('dialog', { name: heading, exact: true });
        await expect(dialog).toBeVisible();
        await expect(dialog).toHaveAttribute('aria-modal', 'true');
        await expect(page.locator(d.first)).toBeFocused();
      }
    });

    test(`${d.what} keeps Tab and Shift+Tab inside, and Escape closes it like ×, saving nothing`, async ({ page }) => {
      await start(page);
      await goTo(page, d.page);
      const opener = page.locator(`#main ${d.opener}`);
      await opener.click();
      await page.locator(d.first).fill('লেখা');

      // More presses than the dialog has controls: focus goes round, never behind it. Every
      // element that takes focus is logged in the page, so that none slips by between presses.
      await page.evaluate(() => {
        window.focusLog = [];
        document.addEventListener('focusin', (e) => {
          window.focusLog.push(e.target.closest('#modalRoot .modal') ? e.target.id || e.target.className : `outside: ${e.target.outerHTML.slice(0, 60)}`);
        });
      });
      for (const key of ['Tab', 'Shift+Tab']) {
        await page.evaluate(() => { window.focusLog = []; });
        for (let i = 0; i < 25; i++) await page.keyboard.press(key);
        expect(await focusInDialog(page)).toBe(true);
        const log = await page.evaluate(() => window.focusLog);
        expect(log.filter((f) => f.startsWith('outside')), key).toEqual([]);
        // Both ends were passed: the × at the top and the last button of the form.
        expect(log).toContain('close');
        expect(log).toContain(d.page === 'products' || d.page === 'stock' ? 'ghost close2' : 'primary');
      }

      // After a click on the backdrop (which keeps the dialog open) focus is on the body; Tab
      // and Shift+Tab still lead into the dialog.
      for (const [key, lands] of [['Tab', 'button.close'], ['Shift+Tab', null]]) {
        await page.locator('#modalRoot .modalback').click({ position: { x: 3, y: 3 } });
        expect(await focused(page)).toBe('body');
        await page.keyboard.press(key);
        expect(await focusInDialog(page)).toBe(true);
        if (lands) expect(await focused(page)).toBe(lands);
      }
      await expect(page.locator(d.first)).toHaveValue('লেখা');

      // With something typed, Escape asks first: No keeps the dialog as typed, Yes closes it.
      const asked = [];
      const answer = (yes) => page.once('dialog', (q) => {
        asked.push([q.type(), q.message()]);
        return yes ? q.accept() : q.dismiss();
      });
      answer(false);
      await page.keyboard.press('Escape');
      await expect.poll(() => asked.length).toBe(1);
      await expect(page.locator(d.first)).toHaveValue('লেখা');
      answer(true);
      await page.keyboard.press('Escape');
      await expect(page.locator('#modalRoot')).toBeEmpty();
      expect(asked).toEqual(Array(2).fill(['confirm', 'যা লেখা হয়েছে তা সেইভ না করে বন্ধ করবেন?']));
      await expect(opener).toBeFocused();
      expect(await readDB(page)).toBeNull();
      // Opened again, it is empty (or shows the stored product, unchanged).
      await page.keyboard.press('Enter');
      await expect(page.locator(d.first)).toBeFocused();
      await expect(page.locator(d.first)).not.toHaveValue('লেখা');
    });
  }

  // The ways out that save nothing, each handing focus back to the button that opened the dialog.
  const CLOSERS = [
    ['×', (page) => page.locator('#modalRoot .close').click()],
    // Something typed: Escape asks first, and closes once the answer is yes.
    ['Escape', (page) => {
      page.once('dialog', (q) => q.accept());
      return page.keyboard.press('Escape');
    }],
    ['the cancel button', (page) => page.locator('#modalRoot .close2').click()],
  ];
  for (const [how, close] of CLOSERS) {
    test(`closing the product editor with ${how} keeps nothing and gives focus back to its opener`, async ({ page }) => {
      await start(page);
      await goTo(page, 'products');
      const opener = page.locator('#main .editp[data-id="P002"]');
      await opener.click();
      await page.locator('#pen').fill('Changed');
      await close(page);
      await expect(page.locator('#modalRoot')).toBeEmpty();
      await expect(opener).toBeFocused();
      expect(await readDB(page)).toBeNull();
    });
  }

  test('a save gives focus back to the opener, also when the save drew its row afresh', async ({ page }) => {
    await start(page, { lang: 'en' });
    await goTo(page, 'products');
    const row = await page.locator('#main .editp[data-id="P003"]').elementHandle();
    await page.locator('#main .editp[data-id="P003"]').click();
    await page.locator('#pen').fill('Mustard Oil');
    await page.locator('#pen').press('Enter');
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect(await row.evaluate((b) => b.isConnected)).toBe(false); // the row was replaced
    await expect(page.locator('#main .editp[data-id="P003"]')).toBeFocused();
    expect((await readDB(page)).products[2].nameEn).toBe('Mustard Oil');

    await goTo(page, 'expenses');
    await page.locator('#main [data-addsimple]').click();
    await page.keyboard.type('চা');
    await page.keyboard.press('Tab');
    await page.keyboard.type('অতিথি');
    await page.keyboard.press('Tab');
    await page.keyboard.type('40');
    await page.keyboard.press('Enter');
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await expect(page.locator('#main [data-addsimple]')).toBeFocused();
    expect((await readDB(page)).expenses[3]).toMatchObject({ category: 'চা', note: 'অতিথি', amount: 40 });
  });
});

test.describe('names for assistive technology', () => {
  // The sample's first six products, as the dashboard's cards show them.
  const CARD_NAMES = {
    bn: ['মিনিকেট চাল', 'মসুর ডাল', 'সয়াবিন তেল', 'চিনি', 'আটা', 'আয়োডিন লবণ'],
    en: ['Miniket Rice', 'Masoor Dal', 'Soybean Oil', 'Sugar', 'Flour', 'Iodized Salt'],
  };
  const LABELS = {
    bn: { menu: 'মেইন মেনু', theme: 'আলো থিম', search: 'পণ্য খুঁজুন', category: 'ক্যাটাগরি', language: 'ভাষা', image: 'পণ্যের ছবি' },
    en: { menu: 'Main Menu', theme: 'Light theme', search: 'Search products', category: 'Category', language: 'Language', image: 'Product Image' },
  };

  // Every row's controls carry one name each, the visible texts staying as they are; a low stock
  // is said, not only coloured.
  for (const [lang, edit, del, memo, low] of [['bn', 'এডিট', 'মুছুন', 'ক্যাশ মেমো', 'কম স্টক'], ['en', 'Edit', 'Delete', 'Cash memo', 'Low Stock']]) {
    test(`${lang}: each row's edit, delete and memo controls are named for their record, and a low stock is said`, async ({ page }) => {
      await start(page, { lang });
      await goTo(page, 'stock');
      const name = lang === 'bn' ? 'মসুর ডাল' : 'Masoor Dal';
      await expect(page.getByRole('button', { name: `${edit}: ${name}`, exact: true })).toHaveText(edit);
      await expect(page.getByRole('button', { name: `${del}: ${name}`, exact: true })).toHaveText(del);
      const names = await page.locator('#main .editp').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-label')));
      expect(new Set(names).size).toBe(13);
      // Soybean oil: 20 in stock, 25 the least.
      const unit = 'লিটার';
      await expect(page.getByRole('img', { name: `20 ${unit}, ${low}`, exact: true })).toHaveText(`20 ${unit}`);
      await goTo(page, 'sales');
      await expect(page.getByRole('button', { name: `${memo}: INV-0010`, exact: true })).toHaveCount(1);
    });
  }

  for (const lang of ['bn', 'en']) {
    test(`${lang}: product pictures are named by the product, thumbnails beside a name and the icon are decorative`, async ({ page }) => {
      await start(page, { lang });
      await expect(page.locator('#main .product-card img')).toHaveCount(6);
      expect(await page.locator('#main .product-card img').evaluateAll((imgs) => imgs.map((i) => i.getAttribute('alt'))))
        .toEqual(CARD_NAMES[lang]);
      expect(await page.locator('#main .alert img').evaluateAll((imgs) => imgs.map((i) => i.getAttribute('alt'))))
        .toEqual(['', '', '']);
      await expect(page.locator('.brand img')).toHaveAttribute('alt', '');

      await goTo(page, 'products');
      const thumbs = await page.locator('#main img.thumb').evaluateAll((imgs) => imgs.map((i) => i.getAttribute('alt')));
      expect(thumbs).toEqual(Array(13).fill(''));
      await page.locator('#main .editp[data-id="P003"]').click();
      await expect(page.locator('#imgprev')).toHaveAttribute('alt', CARD_NAMES[lang][2]);
      await page.locator('#modalRoot .close').click();
      // A new product has no name yet: its picture is named as what it is.
      await page.locator('#addProduct').click();
      await expect(page.locator('#imgprev')).toHaveAttribute('alt', LABELS[lang].image);
    });
  }

  test('glyph-only controls, the catalogue filters and the language buttons are named in the interface language', async ({ page }) => {
    await page.setViewportSize({ width: 900, height: 700 }); // the menu button shows
    await start(page);
    const check = async (lang) => {
      const l = LABELS[lang];
      await expect(page.getByRole('button', { name: l.menu, exact: true })).toBeVisible();
      await expect(page.getByRole('button', { name: l.theme, exact: true })).toBeVisible();
      // Each language button's name begins with the text it shows, and says which one is chosen.
      await expect(page.getByRole('button', { name: `বাংলা — ${l.language}`, exact: true, pressed: lang === 'bn' })).toBeVisible();
      await expect(page.getByRole('button', { name: `English — ${l.language}`, exact: true, pressed: lang === 'en' })).toBeVisible();
      await page.locator('#menuBtn').click(); // the drawer, whose entry closes it again
      await goTo(page, 'products');
      await expect(page.getByRole('textbox', { name: l.search, exact: true })).toBeVisible();
      await expect(page.getByRole('combobox', { name: l.category, exact: true })).toBeVisible();
    };
    await check('bn');
    await page.getByRole('button', { name: 'English — ভাষা' }).click();
    await check('en');
    await page.getByRole('button', { name: 'বাংলা — Language' }).click();
    await check('bn');
  });

  test('the theme and menu buttons tell their state', async ({ page }) => {
    await page.setViewportSize({ width: 900, height: 700 });
    await start(page, { theme: 'light' });
    const theme = page.locator('#themeBtn');
    const menu = page.locator('#menuBtn');
    await expect(theme).toHaveAttribute('aria-pressed', 'true');
    await theme.click();
    await expect(theme).toHaveAttribute('aria-pressed', 'false');
    await expect(page.locator('body')).not.toHaveClass(/light/);
    await expect(menu).toHaveAttribute('aria-expanded', 'false');
    await menu.click();
    await expect(menu).toHaveAttribute('aria-expanded', 'true');
    await expect(page.locator('#sidebar')).toHaveClass(/show/);
    await goTo(page, 'stock'); // choosing a page closes the drawer
    await expect(menu).toHaveAttribute('aria-expanded', 'false');
    await expect(page.locator('#sidebar')).not.toHaveClass(/show/);
  });

  test('the top bar, the navigation, the window bar and the work area are landmarks', async ({ page }) => {
    await start(page, { lang: 'en' });
    await expect(page.getByRole('banner')).toContainText('Vantri Grocery');
    const nav = page.getByRole('navigation', { name: 'Main Menu' });
    await expect(nav.getByRole('button')).toHaveCount(13);
    await expect(page.getByRole('region', { name: 'Grocery Shop — Dashboard' })).toContainText('Quorvex POS v1.0.0');
    await expect(page.getByRole('main')).toContainText("Today's Sales");
    await expect(page.getByRole('complementary')).toContainText('LOCAL DATA');
  });

  test('the work area and a table frame that scrolls take focus and scroll with the keys', async ({ page }) => {
    await page.setViewportSize({ width: 1280, height: 500 });
    await start(page);
    await goTo(page, 'stock');
    await page.locator('#nav .navbtn[data-page="settings"]').focus();
    await page.keyboard.press('Tab');
    await expect(page.locator('#main')).toBeFocused();
    await page.keyboard.press('End');
    await expect.poll(() => page.locator('#main').evaluate((m) => m.scrollTop)).toBeGreaterThan(0);

    // The dashboard's recent sales are wider than their half of the page: the frame scrolls sideways.
    await goTo(page, 'dashboard');
    const frame = page.locator('#main .tablewrap').first();
    expect(await frame.evaluate((f) => f.scrollWidth > f.clientWidth)).toBe(true);
    await page.locator('#main').focus();
    await tabTo(page, '#main .tablewrap');
    await page.keyboard.press('ArrowRight');
    await expect.poll(() => frame.evaluate((f) => f.scrollLeft)).toBeGreaterThan(0);
  });

  test('the catalogue table keeps its table, row, heading and cell roles', async ({ page }) => {
    await start(page, { lang: 'en' });
    await goTo(page, 'products');
    const table = page.getByRole('table');
    await expect(table.getByRole('row')).toHaveCount(14);
    await expect(table.getByRole('columnheader')).toHaveText(
      ['Product Image', 'Product Name', 'Category', 'Barcode / Code', 'Stock', 'Sale Price', 'Expiry', 'Action']);
    const oil = table.getByRole('row').filter({ hasText: 'Soybean Oil' });
    await expect(oil.getByRole('cell')).toHaveCount(8);
    await expect(oil.getByRole('cell', { name: 'OIL-001' })).toBeVisible();
    await expect(oil.getByRole('button', { name: 'Edit' })).toBeVisible();
  });
});

// What axe-core reports and the shop keeps, because the look of the application fixes it. Any
// other finding fails, and so does a listed one that no longer appears where it applies.
// A colour pair is kept only for its theme and selector, and only with exactly these colours.
const KEPT = [
  { rule: 'meta-viewport', selector: 'meta[name="viewport"]', reason: 'the page skeleton sets maximum-scale=1: no zoom beyond the initial scale' },
  { rule: 'color-contrast', theme: 'dark', selector: '.nav-title', fg: '#67819a', bg: '#0b1725', reason: 'the navigation heading\'s fixed colour on the sidebar (4.45 : 1)' },
  { rule: 'color-contrast', theme: 'light', selector: '.nav-title', fg: '#67819a', bg: '#ffffff', reason: 'the same heading colour, which the light theme keeps, on its white sidebar (4.05 : 1)' },
  { rule: 'color-contrast', theme: 'light', selector: '.brand small', fg: '#5b7388', bg: '#e1edf3', reason: 'the light theme\'s muted text on its top bar (4.14 : 1)' },
  { rule: 'color-contrast', theme: 'light', selector: '.pagehead p', fg: '#5b7388', bg: '#eef5f8', reason: 'the light theme\'s muted text on its work area (4.48 : 1)' },
  { rule: 'color-contrast', theme: 'light', selector: '.stat small', fg: '#91a8bf', bg: '#ffffff', reason: 'the figure card title\'s fixed colour on the light theme\'s white card (2.45 : 1)' },
  { rule: 'color-contrast', theme: 'light', selector: '.stat span', fg: '#6f8aa3', bg: '#ffffff', reason: 'the figure card caption\'s fixed colour on the white card (3.59 : 1)' },
  { rule: 'color-contrast', theme: 'light', selector: '.panel .field label', fg: '#91a8bf', bg: '#ffffff', reason: 'the field label\'s fixed colour on the light theme\'s white panel (2.45 : 1)' },
];

/**
 * Runs axe-core over `scope` (a selector, or the whole document) and returns its findings, each
 * as a line: the rule and the kept entry's selector and colours, or the rule and axe's target
 * when nothing in KEPT covers it. Also returns the kept entries that apply to what is on show:
 * their selector matches an element with text in the scope.
 */
async function axeFindings(page, theme, scope) {
  if (!(await page.evaluate(() => Boolean(window.axe)))) await page.addScriptTag({ path: AXE });
  const kept = KEPT.filter((k) => !k.theme || k.theme === theme);
  return page.evaluate(async ({ kept, scope }) => {
    const root = scope ? document.querySelector(scope) : document;
    const result = await window.axe.run(scope ? { include: [scope] } : document, { resultTypes: ['violations'] });
    const hex = (c) => c && c.toLowerCase();
    const found = new Set();
    for (const v of result.violations) {
      for (const n of v.nodes) {
        const el = document.querySelector(n.target[0]);
        const data = (n.any[0] || n.all[0] || n.none[0] || {}).data || {};
        const entry = kept.find((k) => k.rule === v.id && el && el.matches(k.selector) &&
          (k.rule !== 'color-contrast' || (hex(data.fgColor) === k.fg && hex(data.bgColor) === k.bg)));
        found.add(entry ? `${v.id} ${entry.selector}` :
          `${v.id} ${n.target.join(' ')}${data.fgColor ? ` ${data.fgColor} on ${data.bgColor}` : ''}: ${n.failureSummary}`);
      }
    }
    const applies = kept.filter((k) => Array.from(root.querySelectorAll(k.selector))
      .some((el) => el.tagName === 'META' || el.textContent.trim() !== ''));
    return { found: [...found].sort(), expected: applies.map((k) => `${k.rule} ${k.selector}`).sort() };
  }, { kept, scope });
}

test.describe('axe-core', () => {
  for (const theme of ['dark', 'light']) {
    for (const lang of ['bn', 'en']) {
      test(`${theme}, ${lang}: every page and every dialog shows only the kept findings`, async ({ page }) => {
        test.setTimeout(120000);
        await start(page, { theme, lang });
        await expect(page.locator('#nav .badge')).toBeVisible();
        for (const key of PAGES) {
          await goTo(page, key);
          const { found, expected } = await axeFindings(page, theme, null);
          expect(found, `page ${key}`).toEqual(expected);
        }
        // The page under a dialog was checked on its own above.
        for (const d of DIALOGS) {
          await goTo(page, d.page);
          await page.locator(`#main ${d.opener}`).click();
          await expect(page.locator(d.first)).toBeFocused();
          const { found, expected } = await axeFindings(page, theme, '#modalRoot');
          expect(found, d.what).toEqual(expected);
          await page.keyboard.press('Escape');
        }
      });
    }
  }
});

test.describe('keyboard alone', () => {
  test('records a sale and a product, starting with nothing focused, without the mouse', async ({ page }) => {
    await start(page);
    expect(await focused(page)).toBe('body');

    // A sale: to the sales page, open the form, type, Enter.
    await tabTo(page, '#nav .navbtn[data-page="sales"]');
    await page.keyboard.press('Enter');
    await expect(page.locator('#main h2')).toHaveText('বিক্রি / পিওএস');
    await tabTo(page, '#main [data-addsimple="sales"]');
    await page.keyboard.press('Enter');
    // The form opens on the product; back to the customer, whose walk-in text typing replaces.
    await expect(page.locator('#f_product')).toBeFocused();
    await page.keyboard.press('Shift+Tab');
    await expect(page.locator('#f_customer')).toBeFocused();
    const sale = [['customer', 'রহিম'], ['product', 'চিনি'], ['qty', '2'], ['total', '176'], ['paid', '100']];
    for (const [i, [, text]] of sale.entries()) {
      if (i > 0) await page.keyboard.press('Tab');
      await page.keyboard.type(text);
    }
    await page.keyboard.press('Enter');
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await expect(page.locator('#main [data-addsimple="sales"]')).toBeFocused();
    const sold = (await readDB(page)).sales;
    expect(sold).toHaveLength(4);
    expect(sold[3]).toEqual({
      id: expect.stringMatching(/^S\d+$/), date: DAY, customer: 'রহিম', product: 'চিনি', qty: 2, total: 176, paid: 100,
    });
    expect((await tableRows(page.locator('#main')))[0]).toEqual([sold[3].id, DAY, 'রহিম', 'চিনি', '2', '৳ ১৭৬', '৳ ৭৬']);

    // A product: back up the navigation to the products page, open the editor, fill the two
    // names, step the category down once, replace the quantity, Enter.
    await tabTo(page, '#nav .navbtn[data-page="products"]', { back: true });
    await page.keyboard.press('Enter');
    await tabTo(page, '#addProduct');
    await page.keyboard.press('Enter');
    await expect(page.locator('#pbn')).toBeFocused();
    await page.keyboard.type('মধু');
    await page.keyboard.press('Tab');
    await page.keyboard.type('Honey');
    await page.keyboard.press('Tab');
    await page.keyboard.press('ArrowDown'); // grocery -> snacks
    await tabTo(page, '#pqty');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('12');
    await page.keyboard.press('Enter');
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await expect(page.locator('#addProduct')).toBeFocused();
    const stored = (await readDB(page)).products;
    expect(stored).toHaveLength(14);
    expect(stored[13]).toMatchObject({ nameBn: 'মধু', nameEn: 'Honey', category: 'snacks', qty: 12, min: 10, sell: 0 });
    const rows = await tableRows(page.locator('#main'));
    expect(rows).toHaveLength(14);
    expect(rows[13].slice(1, 5)).toEqual(['মধু', 'স্ন্যাকস', '', '12 পিস']);
  });
});
