// The frame of the application: start-up and stored data, language, theme, navigation with its
// expiry badge, the menu drawer, the clock, escaping, dates in a zone east of UTC, and a full
// local storage.
const { test, expect } = require('@playwright/test');
const {
  DBKEY, LANGKEY, THEMEKEY, HOSTILE, SAMPLE_DAY_CARDS,
  openApp, readStorage, readDB, fixClock, product, goTo, tableRows, statCards, pwned, fillQuota, addRecord, answerDialogs,
} = require('./helpers');

const DAY = '2026-06-01';
const NOON = `${DAY}T10:00:00Z`;

test.describe('first start', () => {
  test.beforeEach(async ({ page }) => {
    await fixClock(page, NOON);
  });

  test('shows the sample shop on the dashboard and stores only the language', async ({ page }) => {
    await openApp(page);
    expect(await statCards(page)).toEqual(SAMPLE_DAY_CARDS);
    await expect(page.locator('#nav .navbtn.active')).toHaveAttribute('data-page', 'dashboard');
    await expect(page.locator('#nav .navbtn.active')).toHaveCount(1);
    expect(await readStorage(page)).toEqual({ [LANGKEY]: 'bn' });
  });

  test('dates the sample afresh at every start until the first change', async ({ page }) => {
    await openApp(page);
    await page.clock.fastForward('48:00:00');
    await page.reload();
    expect(await statCards(page)).toEqual(SAMPLE_DAY_CARDS);
    await goTo(page, 'purchase');
    expect((await tableRows(page.locator('#main'))).map((r) => r[1])).toEqual(['2026-06-03', '2026-06-03', '2026-06-03']);
    expect(await readDB(page)).toBeNull();
  });

  test('writes the whole record, sample collections included, at the first change', async ({ page }) => {
    await openApp(page);
    await goTo(page, 'expenses');
    await addRecord(page, { category: 'চা', note: 'অতিথি', amount: 50 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    const db = await readDB(page);
    expect(Object.keys(db)).toEqual(['products', 'sales', 'purchases', 'customers', 'suppliers', 'expenses', 'settings']);
    expect(db.products.map((p) => p.id)).toEqual(
      ['P001', 'P002', 'P003', 'P004', 'P005', 'P006', 'P007', 'P008', 'P009', 'P010', 'P011', 'P012', 'P013']);
    expect(db.sales.map((s) => [s.id, s.date])).toEqual([['INV-0012', DAY], ['INV-0011', DAY], ['INV-0010', DAY]]);
    expect(db.expenses).toHaveLength(4);
    expect(db.settings).toEqual({ shop: 'Vantri Grocery Shop', phone: '01XXXXXXXXX', address: 'Bangladesh' });
  });
});

test.describe('stored data', () => {
  test.beforeEach(async ({ page }) => {
    await fixClock(page, NOON);
  });

  test('a stored empty catalogue replaces the sample one; the other collections come from the sample', async ({ page }) => {
    await openApp(page, { db: { products: [] } });
    const cards = await statCards(page);
    expect(cards.map((c) => c[1])).toEqual(['৳ ১,৪০০', '৳ ৯,৭৩৬', '৳ ২,৫৯০', '0', '0']);
    await expect(page.locator('#main .alerts')).toHaveText('No alerts');
    await expect(page.locator('#main .product-grid .product-card')).toHaveCount(0);
  });

  test('members come back in the record order, with unknown members kept, at the next change', async ({ page }) => {
    const stored = {
      extra: { kept: [1, 'two'] },
      settings: { shop: 'আমার দোকান', phone: '', address: '', colour: 'green' },
      sales: [{ id: 'X1', date: DAY, customer: 'ক', product: 'খ', qty: 1, total: 100, paid: 100 }],
    };
    await openApp(page, { db: stored });
    expect((await statCards(page))[0][1]).toBe('৳ ১০০');
    expect(await readDB(page)).toEqual(stored); // drawing writes nothing

    await goTo(page, 'customers');
    await addRecord(page, { name: 'নতুন', phone: '017', area: 'হাট', due: 0 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    const db = await readDB(page);
    expect(Object.keys(db)).toEqual(
      ['products', 'sales', 'purchases', 'customers', 'suppliers', 'expenses', 'settings', 'extra']);
    expect(db.extra).toEqual(stored.extra);
    expect(db.settings).toEqual(stored.settings);
    expect(db.sales).toEqual(stored.sales);
    expect(db.products).toHaveLength(13);
    expect(db.customers).toHaveLength(4);
  });

  // Stored texts that hold no record of the shop; the damaged ones (a text that does not parse, a
  // member of the wrong kind) get the bar that says so, the others are a start from the sample.
  const unusable = [
    ['text that is not JSON', '{"products": [', true],
    ['an empty text', '', false],
    ['an empty record', '{}', false],
    ['an empty list', '[]', false],
    ['a number', '5', false],
    ['null', 'null', false],
    ['true', 'true', false],
    ['a text', '"ab"', false],
    ['a list where a collection belongs', '{"sales": 5, "settings": []}', true],
  ];
  for (const [what, raw, damaged] of unusable) {
    test(`${what} gives the sample set and is left as stored${damaged ? ', with the bar' : ''}`, async ({ page }) => {
      await openApp(page, { raw });
      expect(await statCards(page)).toEqual(SAMPLE_DAY_CARDS);
      await goTo(page, 'sales');
      expect(await tableRows(page.locator('#main'))).toHaveLength(3);
      expect((await readStorage(page))[DBKEY]).toBe(raw);
      await expect(page.locator('#damageBar')).toHaveCount(damaged ? 1 : 0);
    });
  }

  test('a stored text contributes its characters as members, carried through a save', async ({ page }) => {
    await openApp(page, { raw: '"ab"' });
    await goTo(page, 'expenses');
    await addRecord(page, { category: 'x', note: 'y', amount: 1 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    const db = await readDB(page);
    expect(db).toMatchObject({ 0: 'a', 1: 'b' });
    expect(db.products).toHaveLength(13);
    expect(db.expenses).toHaveLength(4);
  });
});

test.describe('language', () => {
  test.beforeEach(async ({ page }) => {
    await fixClock(page, NOON);
  });

  test('English redraws the frame and the page, and stays chosen after a restart', async ({ page }) => {
    await openApp(page);
    await page.getByRole('button', { name: 'English' }).click();
    await expect(page.locator('#main h2')).toHaveText('Dashboard');
    await expect(page.locator('#windowTitle')).toHaveText('Grocery Shop — Dashboard');
    await expect(page.locator('#navTitle')).toHaveText('Main Menu');
    await expect(page.locator('[data-lang="en"]')).toHaveClass(/\bactive\b/);
    await expect(page.locator('[data-lang="bn"]')).not.toHaveClass(/\bactive\b/);
    await expect(page.locator('#nav .navbtn')).toHaveText([
      '▦Dashboard', '◫Products & Images', '▤Stock', '⇩Purchases', '▣Sales / POS', '♙Customers',
      '♟Suppliers', '৳Due Accounts', '⚠Expiry Alerts', '−Expenses', '▥Reports', '↻Backup', '⚙Settings',
    ]);
    // The fixed parts of the frame stay as they are.
    await expect(page.locator('#brandTitle')).toHaveText('Vantri Grocery');
    await expect(page.locator('.sidefoot b')).toHaveText('LOCAL DATA');
    await expect(page).toHaveTitle('Vantri Grocery Management');
    // The document's language follows the interface's, so that a screen reader speaks English
    // with an English voice.
    await expect(page.locator('html')).toHaveAttribute('lang', 'en');
    expect((await readStorage(page))[LANGKEY]).toBe('en');
    expect((await readStorage(page))[DBKEY]).toBeUndefined();

    await page.reload();
    await expect(page.locator('#main h2')).toHaveText('Dashboard');
    await expect(page.locator('[data-lang="en"]')).toHaveClass(/\bactive\b/);
    await page.getByRole('button', { name: 'বাংলা' }).click();
    await expect(page.locator('#main h2')).toHaveText('ড্যাশবোর্ড');
    await expect(page.locator('#windowTitle')).toHaveText('মুদির দোকান — ড্যাশবোর্ড');
    await expect(page.locator('html')).toHaveAttribute('lang', 'bn');
    expect((await readStorage(page))[LANGKEY]).toBe('bn');
  });

  test('the page on show is redrawn in the new language', async ({ page }) => {
    await openApp(page);
    await goTo(page, 'customers');
    await page.getByRole('button', { name: 'English' }).click();
    await expect(page.locator('#main h2')).toHaveText('Customers');
    await expect(page.locator('#main th').first()).toHaveText('Product Name');
    await expect(page.locator('#nav .navbtn.active')).toHaveAttribute('data-page', 'customers');
  });

  test('an unknown stored code keeps the Bengali labels but takes the English side elsewhere', async ({ page }) => {
    await openApp(page, { lang: 'fr' });
    await expect(page.locator('#main h2')).toHaveText('ড্যাশবোর্ড');
    await expect(page.locator('#main .panel h3').last()).toHaveText('Popular Products');
    await expect(page.locator('#main .product-card h4').first()).toHaveText('Miniket Rice');
    await expect(page.locator('#main .product-card p').first()).toHaveText('Rice • নাজিরশাইল');
    await expect(page.locator('.langbtn.active')).toHaveCount(0);
    await expect(page.locator('#windowTitle')).toHaveText('Grocery Shop — Dashboard');
  });
});

test.describe('theme', () => {
  test('starts dark, and the button toggles and stores the theme', async ({ page }) => {
    await openApp(page);
    await expect(page.locator('body')).not.toHaveClass(/\blight\b/);
    expect((await readStorage(page))[THEMEKEY]).toBeUndefined();
    await page.locator('#themeBtn').click();
    await expect(page.locator('body')).toHaveClass(/\blight\b/);
    await expect(page.locator('#themeBtn')).toHaveText('☼');
    expect((await readStorage(page))[THEMEKEY]).toBe('light');

    await page.reload();
    await expect(page.locator('body')).toHaveClass(/\blight\b/);
    await page.locator('#themeBtn').click();
    await expect(page.locator('body')).not.toHaveClass(/\blight\b/);
    expect((await readStorage(page))[THEMEKEY]).toBe('dark');
    expect((await readStorage(page))[DBKEY]).toBeUndefined();
  });

  for (const stored of ['dark', 'Light', '']) {
    test(`a stored theme of "${stored}" leaves the dark look`, async ({ page }) => {
      await openApp(page, { theme: stored });
      await expect(page.locator('#main h2')).toBeVisible();
      await expect(page.locator('body')).not.toHaveClass(/\blight\b/);
    });
  }
});

test.describe('navigation', () => {
  test.beforeEach(async ({ page }) => {
    await fixClock(page, NOON);
  });

  test('every entry draws its page and moves the highlight', async ({ page }) => {
    await openApp(page, { lang: 'en' });
    const titles = {
      dashboard: 'Dashboard', products: 'Products & Images', stock: 'Stock', purchase: 'Purchases',
      sales: 'Sales / POS', customers: 'Customers', suppliers: 'Suppliers', dues: 'Due Accounts',
      expiry: 'Expiry Alerts', expenses: 'Expenses', reports: 'Reports', backup: 'Backup', settings: 'Settings',
    };
    for (const [key, title] of Object.entries(titles)) {
      await goTo(page, key);
      await expect(page.locator('#main h2').first()).toHaveText(title);
      await expect(page.locator('#nav .navbtn.active')).toHaveAttribute('data-page', key);
      await expect(page.locator('#nav .navbtn.active')).toHaveCount(1);
    }
  });

  test.describe('menu drawer in a narrow window', () => {
    test.use({ viewport: { width: 560, height: 800 } });

    test('the menu button opens and closes the drawer, and choosing a page closes it', async ({ page }) => {
      await openApp(page);
      const sidebar = page.locator('#sidebar');
      await page.locator('#menuBtn').click();
      await expect(sidebar).toHaveClass(/\bshow\b/);
      await page.locator('#menuBtn').click();
      await expect(sidebar).not.toHaveClass(/\bshow\b/);
      await page.locator('#menuBtn').click();
      await expect(sidebar).toHaveClass(/\bshow\b/);
      await goTo(page, 'sales');
      await expect(sidebar).not.toHaveClass(/\bshow\b/);
      await expect(page.locator('#main h2')).toHaveText('বিক্রি / পিওএস');
    });
  });
});

test.describe('expiry badge', () => {
  const badge = (page) => page.locator('#nav .navbtn[data-page="expiry"] .badge');

  test('appears when the first sample products come within 120 days of expiry', async ({ page }) => {
    // 2027-01-10 (turmeric and chili powder) is 120 days after 2026-09-12.
    await fixClock(page, '2026-09-11T23:59:59Z');
    await openApp(page);
    await expect(badge(page)).toHaveCount(0);
    expect((await statCards(page))[4][1]).toBe('0');

    await page.clock.pauseAt('2026-09-12T00:00:00Z');
    await page.reload();
    await expect(badge(page)).toHaveText('2');
    expect((await statCards(page))[4][1]).toBe('2');
  });

  test('counts expired products, and leaves out empty and unreadable dates', async ({ page }) => {
    await fixClock(page, NOON);
    await openApp(page, {
      db: {
        products: [
          product({ id: 'A', expiry: '2026-05-31' }),
          product({ id: 'B', expiry: '' }),
          product({ id: 'C', expiry: 'soon' }),
          product({ id: 'D', expiry: '2020-01-01' }),
          product({ id: 'E', expiry: '2026-09-29' }),
          product({ id: 'F', expiry: '2026-09-30' }),
        ],
      },
    });
    // 2026-06-01 10:00 + 120 days is 2026-09-29 10:00: E is inside the window, F is not.
    await expect(badge(page)).toHaveText('3');
    expect((await statCards(page))[4][1]).toBe('3');
  });
});

test.describe('clock', () => {
  test('stays empty for the first second, then ticks in the language in force', async ({ page }) => {
    await fixClock(page, '2026-06-01T09:07:03Z');
    await openApp(page);
    await expect(page.locator('#clock')).toHaveText('');
    await page.clock.runFor(999);
    await expect(page.locator('#clock')).toHaveText('');
    await page.clock.runFor(1);
    await expect(page.locator('#clock')).toHaveText('০৯:০৭:০৪ AM');
    await page.getByRole('button', { name: 'English' }).click();
    await expect(page.locator('#clock')).toHaveText('০৯:০৭:০৪ AM');
    await page.clock.runFor(1000);
    await expect(page.locator('#clock')).toHaveText('09:07:05 AM');
  });

  // The 12-hour clock around midnight and noon, as the bn-BD and en-US time formats write it
  // (the context's zone is UTC).
  for (const [time, bn, en] of [
    ['00:00:04', '১২:০০:০৫ AM', '12:00:06 AM'],
    ['11:59:58', '১১:৫৯:৫৯ AM', '12:00:00 PM'],
    ['13:40:09', '০১:৪০:১০ PM', '01:40:11 PM'],
    ['23:59:58', '১১:৫৯:৫৯ PM', '12:00:00 AM'],
  ]) {
    test(`at ${time} reads ${bn}, then ${en}`, async ({ page }) => {
      await fixClock(page, `2026-06-01T${time}Z`);
      await openApp(page);
      await page.clock.runFor(1000);
      await expect(page.locator('#clock')).toHaveText(bn);
      await page.getByRole('button', { name: 'English' }).click();
      await page.clock.runFor(1000);
      await expect(page.locator('#clock')).toHaveText(en);
    });
  }
});

test.describe('a zone six hours east of UTC', () => {
  test.use({ timezoneId: 'Asia/Dhaka' });

  test('the day of records is the UTC date, the previous one before 06:00 local time', async ({ page }) => {
    await fixClock(page, '2027-01-01T02:00:00+06:00');
    await openApp(page, {
      db: {
        sales: [
          { id: 'old', date: '2026-12-31', customer: 'ক', product: 'খ', qty: 1, total: 40, paid: 40 },
          { id: 'new', date: '2027-01-01', customer: 'ক', product: 'খ', qty: 1, total: 5, paid: 5 },
        ],
      },
    });
    expect((await statCards(page))[0][1]).toBe('৳ ৪০');
    await goTo(page, 'purchase');
    expect((await tableRows(page.locator('#main'))).map((r) => r[1])).toEqual(['2026-12-31', '2026-12-31', '2026-12-31']);
    await goTo(page, 'sales');
    await addRecord(page, { customer: 'গ', product: 'ঘ', qty: 1, total: 1, paid: 1 });
    await expect(page.locator('#main tbody tr').first().locator('td').nth(1)).toHaveText('2026-12-31');
  });

  test('a product expiring 120 days after the local date counts from 06:00 local time', async ({ page }) => {
    // Local date 2026-03-01; 120 days later is 2026-06-29.
    await fixClock(page, '2026-03-01T05:59:59+06:00');
    await openApp(page, { db: { products: [product({ expiry: '2026-06-29' })] } });
    const badge = page.locator('#nav .navbtn[data-page="expiry"] .badge');
    await expect(badge).toHaveCount(0);
    await page.clock.pauseAt('2026-03-01T06:00:00+06:00');
    await goTo(page, 'dashboard');
    await expect(badge).toHaveText('1');
    expect((await statCards(page))[4][1]).toBe('1');
  });
});

test.describe('hostile text', () => {
  test('data with markup characters is shown as stored, in text and attributes', async ({ page }) => {
    const products = HOSTILE.map((text, i) => product({
      id: `H${i}`, nameBn: text, nameEn: text, company: text, unit: text, qty: 1, min: 5, image: `assets/${text}.svg`,
    }));
    await openApp(page, { db: { products, customers: HOSTILE.map((name, i) => ({ id: `C${i}`, name, phone: name, area: name, due: 1 })) } });
    const cards = page.locator('#main .product-card');
    await expect(cards.locator('h4')).toHaveText(HOSTILE.slice(0, 6));
    await expect(page.locator('#main .alert b')).toHaveText(HOSTILE.slice(0, 5));
    for (let i = 0; i < 6; i++) {
      await expect(cards.nth(i).locator('img')).toHaveAttribute('src', `assets/${HOSTILE[i]}.svg`);
      await expect(cards.nth(i).locator('p').first()).toHaveText(`মুদি পণ্য • ${HOSTILE[i]}`);
    }
    await goTo(page, 'customers');
    expect(await tableRows(page.locator('#main'))).toEqual(HOSTILE.map((t) => [t, t, t, '৳ ১']));
    expect(await pwned(page)).toBe(false);
  });
});

test.describe('local storage refusing a write', () => {
  test('the change is undone on screen and in memory, reported, and can be made once there is room', async ({ page }) => {
    await fixClock(page, NOON);
    await openApp(page);
    await goTo(page, 'sales');
    await fillQuota(page);
    const messages = [];
    page.on('dialog', (d) => {
      messages.push(d.message());
      d.accept();
    });

    await addRecord(page, { customer: 'রফিক', product: 'চিনি', qty: 2, total: 176, paid: 100 });
    await expect.poll(() => messages.length).toBe(1);
    expect(messages[0]).toMatch(/not saved/i);
    expect(await readDB(page)).toBeNull();
    expect(await tableRows(page.locator('#main'))).toHaveLength(3);
    // The dialog stays open with what was typed, ready for another try.
    await expect(page.locator('#f_customer')).toHaveValue('রফিক');
    await page.locator('#modalRoot .close').click();
    await goTo(page, 'dashboard');
    expect((await statCards(page))[0][1]).toBe('৳ ১,৪০০');

    await page.evaluate(() => localStorage.removeItem('filler'));
    await goTo(page, 'sales');
    await addRecord(page, { customer: 'রফিক', product: 'চিনি', qty: 2, total: 176, paid: 100 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect(await tableRows(page.locator('#main'))).toHaveLength(4);
    const db = await readDB(page);
    expect(db.sales).toHaveLength(4);
    expect(db.sales[3]).toMatchObject({ customer: 'রফিক', total: 176, paid: 100 });
    expect(messages).toHaveLength(1);
  });
});

test.describe('a stored record that cannot be read', () => {
  test.beforeEach(async ({ page }) => {
    await fixClock(page, NOON);
  });

  // A year's shop cut short, and one whose sales are an object instead of a list.
  const whole = JSON.stringify({
    products: [product({ id: 'A', nameEn: 'Rice' })],
    sales: Array.from({ length: 40 }, (_, i) => ({ id: `S${i}`, date: DAY, customer: 'ক', product: 'চাল', qty: 1, total: 60, paid: 60 })),
    purchases: [], customers: [], suppliers: [], expenses: [], settings: { shop: 'আমার দোকান', phone: '', address: '' },
  });
  /** A download's content as text. */
  async function text(download) {
    const chunks = [];
    for await (const c of await download.createReadStream()) chunks.push(c);
    return Buffer.concat(chunks).toString('utf8');
  }

  const damaged = [
    ['cut to 70 %', whole.slice(0, Math.floor(whole.length * 0.7))],
    ['sales as an object', JSON.stringify({ ...JSON.parse(whole), sales: { S1: { total: 60 } } })],
    // An entry of a list that is not a record, in the catalogue and in the sales.
    ['a product that is null', whole.replace('"products":[', '"products":[null,')],
    ['a sale that is a number', whole.replace('"sales":[', '"sales":[7,')],
    // A member named twice: the parser keeps the empty list, and a save would write the 40 sales over.
    ['the sales named twice', `${whole.slice(0, -1)},"sales":[]}`],
  ];

  for (const [what, raw] of damaged) {
    test(`${what}: kept byte for byte through a start and a refused save, with the bar in both languages`, async ({ page }) => {
      await openApp(page, { raw, lang: 'en' });
      const dialogs = answerDialogs(page);
      const bar = page.getByRole('alert');
      await expect(bar).toContainText('The shop\'s stored records could not be read');
      await expect(bar).toContainText('দোকানের সংরক্ষিত হিসাব পড়া যাচ্ছে না');
      await expect(bar.getByRole('button', { name: /Download the stored text/ })).toBeVisible();
      await expect(bar.getByRole('button', { name: /Start afresh/ })).toBeVisible();
      await expect(bar.getByText(/Restore Backup/)).toBeVisible();

      // The add button is off, with the reason; a save forced past it is refused in words.
      await goTo(page, 'sales');
      const add = page.getByRole('button', { name: /Add New/ });
      await expect(add).toBeDisabled();
      await expect(add).toHaveAttribute('title', /Saving is paused/);
      await add.evaluate((b) => { b.disabled = false; b.click(); });
      await expect.poll(() => dialogs.messages).toEqual([expect.stringMatching(/^Not saved: the shop's stored records could not be read/)]);
      await expect(page.locator('#modalRoot')).toBeEmpty();
      expect((await readStorage(page))[DBKEY]).toBe(raw);

      // A start after it leaves it as it is, and says so again.
      await page.reload();
      await expect(page.locator('#damageBar')).toBeVisible();
      expect((await readStorage(page))[DBKEY]).toBe(raw);
    });
  }

  test('download gives the stored text as it is; start afresh downloads it first and asks', async ({ page }) => {
    const raw = damaged[0][1];
    await openApp(page, { raw, lang: 'bn' });
    const dialogs = answerDialogs(page);
    const bar = page.locator('#damageBar');

    const [download] = await Promise.all([page.waitForEvent('download'), bar.getByRole('button', { name: /Download the stored text/ }).click()]);
    expect(download.suggestedFilename()).toMatch(/^Vantri-Grocery-Unreadable-Record-.*\.json$/);
    expect(await text(download)).toBe(raw);

    // Declined: the text is downloaded, nothing is written.
    dialogs.accept = false;
    const [first] = await Promise.all([page.waitForEvent('download'), bar.getByRole('button', { name: /Start afresh/ }).click()]);
    expect(await text(first)).toBe(raw);
    await expect.poll(() => dialogs.questions.length).toBe(1);
    expect(dialogs.questions[0]).toContain(first.suggestedFilename());
    expect(dialogs.questions[0]).toMatch(/নতুন করে শুরু করবেন/); // asked in the interface's language
    expect((await readStorage(page))[DBKEY]).toBe(raw);

    // Accepted: the sample shop is stored, the bar goes, and saving works again.
    dialogs.accept = true;
    await Promise.all([page.waitForEvent('download'), bar.getByRole('button', { name: /Start afresh/ }).click()]);
    await expect(bar).toHaveCount(0);
    const stored = await readDB(page);
    expect(stored.products).toHaveLength(13);
    await goTo(page, 'expenses');
    await addRecord(page, { category: 'ভাড়া', note: 'দোকান', amount: 500 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await readDB(page)).expenses).toHaveLength(4);
  });

  test('a backup restored from the bar replaces the text, after its safety copy of the text as it was', async ({ page }) => {
    const raw = damaged[1][1];
    await openApp(page, { raw, lang: 'en' });
    const dialogs = answerDialogs(page);
    const backup = { ...JSON.parse(whole), settings: { shop: 'Restored', phone: '', address: '' } };
    const [safety] = await Promise.all([
      page.waitForEvent('download'),
      page.locator('#damageBar input[type=file]').setInputFiles({ name: 'b.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(backup)) }),
    ]);
    await expect.poll(() => dialogs.messages).toEqual(['Backup restored']);
    expect(dialogs.questions).toEqual([expect.stringContaining('The shop holds now: stored records that cannot be read')]);
    expect(await text(safety)).toBe(raw);
    await expect(page.locator('#damageBar')).toHaveCount(0);
    expect(await readDB(page)).toEqual(backup);
  });

  test('another window that writes a damaged text is not written over', async ({ page }) => {
    await openApp(page, { lang: 'en' });
    const dialogs = answerDialogs(page);
    const raw = damaged[0][1];
    // As another window's write of a damaged text: storage changes under this page.
    await page.evaluate((r) => localStorage.setItem('vantri_grocery_db_v1', r), raw);
    await goTo(page, 'expenses');
    await addRecord(page, { category: 'x', note: 'y', amount: 1 });
    await expect.poll(() => dialogs.messages).toEqual([expect.stringMatching(/^Not saved: the shop's stored records could not be read/)]);
    expect((await readStorage(page))[DBKEY]).toBe(raw);
  });
});
