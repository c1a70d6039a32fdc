// The dashboard and reports pages: their figures, lists and cards.
const { test, expect } = require('@playwright/test');
const {
  SAMPLE_DAY_CARDS, openApp, fixClock, goTo, product, tableRows, statCards, addRecord, editProduct, readDB, answerDialogs,
} = require('./helpers');

const DAY = '2026-06-01';
const NOON = `${DAY}T10:00:00Z`;

test.beforeEach(async ({ page }) => {
  await fixClock(page, NOON);
});

const sale = (fields) => ({ id: 'X', date: DAY, customer: 'ক', product: 'খ', qty: 1, total: 100, paid: 100, ...fields });

test.describe('dashboard', () => {
  test('shows the sample set\'s first day: figures, recent sales, low-stock alerts and the first six products', async ({ page }) => {
    await openApp(page);
    const main = page.locator('#main');
    await expect(main.locator('.pagehead h2')).toHaveText('ড্যাশবোর্ড');
    await expect(main.locator('.pagehead p')).toHaveText('মুদির দোকানের বিক্রয়, স্টক, বাকি ও হিসাব এক জায়গায়');
    expect(await statCards(page)).toEqual(SAMPLE_DAY_CARDS);

    const [recent, alerts] = [main.locator('.grid2 > .panel').nth(0), main.locator('.grid2 > .panel').nth(1)];
    await expect(recent.locator('h3')).toHaveText('সাম্প্রতিক বিক্রি');
    expect((await tableRows(recent)).map((r) => [r[0], r[6]])).toEqual(
      [['INV-0010', '৳ ৯০'], ['INV-0011', '৳ ০'], ['INV-0012', '৳ ০']]);
    await expect(alerts.locator('h3')).toHaveText('কম স্টক সতর্কতা');
    await expect(alerts.locator('.alerts .alert')).toHaveText([
      'সয়াবিন তেলস্টক: 20 লিটার • সর্বনিম্ন স্টক: 25',
      'হলুদ গুঁড়াস্টক: 14 প্যাকেট • সর্বনিম্ন স্টক: 15',
      'মরিচ গুঁড়াস্টক: 10 প্যাকেট • সর্বনিম্ন স্টক: 15',
    ]);
    expect(await alerts.locator('.alert img').evaluateAll((imgs) => imgs.map((i) => i.getAttribute('src'))))
      .toEqual(['assets/oil.svg', 'assets/turmeric.svg', 'assets/chili.svg']);

    const strip = main.locator('.panel').last();
    await expect(strip.locator('h3')).toHaveText('জনপ্রিয় পণ্য');
    await expect(strip.locator('.product-grid .product-card h4')).toHaveText(
      ['মিনিকেট চাল', 'মসুর ডাল', 'সয়াবিন তেল', 'চিনি', 'আটা', 'আয়োডিন লবণ']);
    await expect(strip.locator('.product-card').first().locator('p')).toHaveText(
      ['চাল • নাজিরশাইল', 'স্টক: 50 কেজি • ৳ ৭২']);
  });

  // The pictures load after the dashboard's first frame; every one of them still comes, the
  // product strip's too, which a short window shows only when scrolled to.
  test('every picture is shown soon after the first frame, in a short window too', async ({ page }) => {
    await page.setViewportSize({ width: 1024, height: 500 });
    await openApp(page);
    const pictures = page.locator('#main img');
    await expect(pictures).toHaveCount(9);
    await expect.poll(() => pictures.evaluateAll((imgs) => imgs.filter((i) => i.complete && i.naturalWidth > 0).length))
      .toBe(9);
  });

  test('in English the names and labels follow the language, units and captions do not', async ({ page }) => {
    await openApp(page, { lang: 'en' });
    const main = page.locator('#main');
    expect((await statCards(page)).map((c) => [c[0], c[2]])).toEqual([
      ["Today's Sales", '৩টি চালান'], ["Today's Purchase", '৩টি ক্রয়'], ['Customer Due', 'গ্রাহক বকেয়া'],
      ['Low Stock', 'স্টক সতর্কতা'], ['Expiry Alerts', '১২০ দিনের মধ্যে'],
    ]);
    const first = main.locator('.alert').first();
    await expect(first.locator('b')).toHaveText('Soybean Oil');
    await expect(first.locator('small')).toHaveText('Stock: 20 লিটার • Minimum Stock: 25');
    await expect(main.locator('.panel h3').last()).toHaveText('Popular Products');
    await expect(main.locator('.product-card').nth(1).locator('p')).toHaveText(['Pulse • লোকাল', 'Stock: 30 কেজি • ৳ ১২৫']);
  });

  test('recent sales show the last five stored, newest first; alerts the first five low products; the strip six products', async ({ page }) => {
    const sales = ['a', 'b', 'c', 'd', 'e', 'f', 'g'].map((id) => sale({ id }));
    const products = Array.from({ length: 8 }, (_, i) => product({ id: `Q${i}`, nameBn: `পণ্য ${i}`, qty: i === 3 ? 99 : 1 }));
    await openApp(page, { db: { sales, products } });
    const main = page.locator('#main');
    expect((await tableRows(main.locator('.grid2 > .panel').first())).map((r) => r[0])).toEqual(['g', 'f', 'e', 'd', 'c']);
    await expect(main.locator('.alert b')).toHaveText(['পণ্য 0', 'পণ্য 1', 'পণ্য 2', 'পণ্য 4', 'পণ্য 5']);
    expect((await statCards(page))[3][1]).toBe('7');
    await expect(main.locator('.product-card h4')).toHaveText(['পণ্য 0', 'পণ্য 1', 'পণ্য 2', 'পণ্য 3', 'পণ্য 4', 'পণ্য 5']);
  });

  test('with no sales and no low stock: table headings only, and the notice "No alerts"', async ({ page }) => {
    await openApp(page, { db: { sales: [], products: [product({ qty: 11, min: 0 })] } });
    const main = page.locator('#main');
    const recent = main.locator('.grid2 > .panel').first();
    await expect(recent.locator('thead th')).toHaveCount(7);
    await expect(recent.locator('tbody tr')).toHaveCount(0);
    await expect(main.locator('.alerts')).toHaveText('No alerts');
    await expect(main.locator('.alerts .notice')).toHaveCount(1);
    expect((await statCards(page))[0][1]).toBe('৳ ০');
  });

  test('the low-stock test counts a minimum of 0 or none as 10, includes equality, and needs a quantity', async ({ page }) => {
    const products = [
      product({ id: 'a', nameBn: 'ক', qty: 10, min: 0 }), // low
      product({ id: 'b', nameBn: 'খ', qty: 11, min: 0 }), // not
      product({ id: 'c', nameBn: 'গ', qty: 5, min: 5 }), // low
      product({ id: 'd', nameBn: 'ঘ', qty: -3, min: 1 }), // low
      product({ id: 'e', nameBn: 'ঙ', qty: undefined, min: 5 }), // no quantity: never low
      product({ id: 'f', nameBn: 'চ', qty: 9, min: '' }), // low
    ];
    await openApp(page, { db: { products } });
    await expect(page.locator('#main .alert b')).toHaveText(['ক', 'গ', 'ঘ', 'চ']);
    await expect(page.locator('#main .alert small').first()).toHaveText('স্টক: 10 পিস • সর্বনিম্ন স্টক: 0');
    expect((await statCards(page))[3][1]).toBe('4');
  });

  test('counts only sales and purchases of today\'s date; a record without a total makes the sum zero taka', async ({ page }) => {
    await openApp(page, {
      db: {
        sales: [sale({ total: 1234567 }), sale({ date: '2026-05-31', total: 5 }), sale({ total: 0.5 })],
        purchases: [{ id: 'p', date: DAY, supplier: 's', product: 'x', qty: 1 }],
        customers: [{ id: 'c', name: 'n', phone: '', area: '', due: -100 }, { id: 'd', name: 'm', phone: '', area: '', due: 40 }],
      },
    });
    expect((await statCards(page)).slice(0, 3).map((c) => c[1])).toEqual(['৳ ১২,৩৪,৫৬৭.৫', '৳ ০', '৳ -৬০']);
  });

  test('a fourth sale today raises the first figure but not its caption', async ({ page }) => {
    await openApp(page);
    await goTo(page, 'sales');
    await addRecord(page, { customer: 'ক', product: 'খ', qty: 1, total: 100, paid: 100 });
    await goTo(page, 'dashboard');
    expect((await statCards(page))[0]).toEqual(['আজকের বিক্রি', '৳ ১,৫০০', '৩টি চালান']);
  });
});

test.describe('reports', () => {
  test('shows the sample set\'s revenue, floored profit, inventory value and customer due', async ({ page }) => {
    await openApp(page);
    await goTo(page, 'reports');
    await expect(page.locator('#main .pagehead p')).toHaveText('বিক্রি, লাভ ও স্টকের সারাংশ');
    expect(await statCards(page)).toEqual([
      ['বিক্রির সারাংশ', '৳ ১,৪০০', null],
      ['আনুমানিক লাভ', '৳ ০', null],
      ['স্টক মূল্য', '৳ ২৬,২৭০', null],
      ['গ্রাহক বাকি', '৳ ২,৫৯০', null],
    ]);
  });

  // Each case: catalogue, sales and expenses; the profit card shows what the cost estimate came to.
  const tea = product({ id: 't', nameBn: 'চা', nameEn: 'Tea', buy: 95 });
  const biscuit = product({ id: 'b', nameBn: 'মেরি বিস্কুট', nameEn: 'Marie Biscuit', buy: 18 });
  const dal = product({ id: 'd', nameBn: 'মসুর ডাল', nameEn: 'Dal', buy: 10 });
  const rice = product({ id: 'r', nameBn: 'চাল', nameEn: 'Rice', buy: 20 });
  const cases = [
    ['a name inside the text matches: "বিস্কুট/চা" is tea, not biscuit',
      [biscuit, tea], [sale({ product: 'বিস্কুট/চা', qty: 6, total: 1000 })], [], '৳ ৪৩০'],
    ['the first product in the catalogue wins, whichever of its names matched',
      [dal, rice], [sale({ product: 'চাল + Dal', qty: 2, total: 100 })], [], '৳ ৮০'],
    ['a quantity of 0 is costed as one unit',
      [tea], [sale({ product: 'চা', qty: 0, total: 100 })], [], '৳ ৫'],
    ['names match case-sensitively', [tea], [sale({ product: 'tea', qty: 1, total: 100 })], [], '৳ ১০০'],
    ['a sale that names no product costs nothing, and past days count',
      [tea], [sale({ product: 'কিছু', date: '2020-01-01', total: 70 })], [], '৳ ৭০'],
    ['revenue 1,000, cost 800 and expenses 500 show a profit of zero',
      [product({ nameBn: 'চা', nameEn: 'Tea', buy: 100 })], [sale({ product: 'চা', qty: 8, total: 1000 })],
      [{ id: 'e', date: DAY, category: 'c', note: 'n', amount: 500 }], '৳ ০'],
    ['an empty product name matches nothing',
      [product({ nameBn: '', nameEn: '', buy: 50 })], [sale({ product: 'যেকোনো', total: 100 })], [], '৳ ১০০'],
  ];

  for (const [what, products, sales, expenses, profit] of cases) {
    test(`estimated profit: ${what}`, async ({ page }) => {
      await openApp(page, { db: { products, sales, expenses } });
      await goTo(page, 'reports');
      expect((await statCards(page))[1][1]).toBe(profit);
    });
  }

  test('a sale without a total makes revenue and profit zero taka; inventory value keeps fractions', async ({ page }) => {
    await openApp(page, {
      db: {
        products: [product({ buy: 2.5, qty: 3 }), product({ buy: 10, qty: 1 })],
        sales: [sale({ total: 500 }), { id: 'y', date: DAY, customer: '', product: '', qty: 1, paid: 1 }],
        expenses: [],
      },
    });
    await goTo(page, 'reports');
    expect((await statCards(page)).map((c) => c[1])).toEqual(['৳ ০', '৳ ০', '৳ ১৭.৫', '৳ ২,৫৯০']);
  });
});

// A new shop starts with the sample's records; once the shopkeeper's own are in, the sample's can
// be taken out, and only they: a sample record the shopkeeper changed is his.
test.describe('the sample records', () => {
  const ALL = '12 products, 3 sales, 3 purchases, 3 customers, 3 suppliers and 3 expenses';

  test('offered on the dashboard and the settings page; asked first, a backup first, then exactly the sample\'s records go', async ({ page, context }) => {
    await openApp(page, { lang: 'en' });
    await goTo(page, 'sales');
    await addRecord(page, { customer: 'Karim', product: 'চিনি', qty: 2, total: 176, paid: 176 });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await goTo(page, 'products');
    await editProduct(page, 'P001', { psell: '75' });
    await expect(page.locator('#modalRoot')).toBeEmpty();
    const own = await readDB(page);
    await page.close();

    // A week later: the sample's records carry the first day's date, and are found all the same.
    const later = await context.newPage();
    await fixClock(later, '2026-06-08T10:00:00Z');
    await later.goto('./');
    const offer = later.locator('#main [data-warn="sample"]');
    await expect(offer).toHaveText(`The sample records that came with the new shop are still here: ${ALL}. ` +
      'They count in the shop\'s figures (today\'s sales, dues, reports).Remove the sample records');
    const dialogs = answerDialogs(later);

    // Declined: nothing is downloaded or removed.
    dialogs.accept = false;
    await offer.getByRole('button', { name: 'Remove the sample records' }).click();
    await expect.poll(() => dialogs.questions).toEqual([
      `Remove the sample records? ${ALL} will be removed; everything you entered stays. A backup is downloaded first.`]);
    expect(await readDB(later)).toEqual(own);

    // From the settings page, accepted: the backup holds the shop as it was; the shop keeps what was entered.
    dialogs.accept = true;
    await goTo(later, 'settings');
    const download = later.waitForEvent('download');
    await later.locator('#main .samplepanel').getByRole('button', { name: 'Remove the sample records' }).click();
    const backup = JSON.parse(require('fs').readFileSync(await (await download).path(), 'utf8'));
    expect(backup).toEqual(own);
    await expect.poll(() => dialogs.messages).toEqual([`Sample records removed: ${ALL}.`]);
    const left = await readDB(later);
    expect(left).toEqual({
      ...own,
      products: own.products.filter((p) => p.id === 'P001'),
      sales: own.sales.filter((x) => x.customer === 'Karim'),
      purchases: [], customers: [], suppliers: [], expenses: [],
    });
    expect(left.products[0].sell).toBe(75);
    await expect(later.locator('#main .samplepanel')).toHaveCount(0);
    await goTo(later, 'dashboard');
    await expect(later.locator('#main [data-warn="sample"]')).toHaveCount(0);
    await expect(later.locator('#main .cards .stat strong').nth(2)).toHaveText('৳ ০'); // the sample's dues are gone
  });

  test('a first start still shows the sample, with the offer, in Bengali', async ({ page }) => {
    await openApp(page);
    expect(await statCards(page)).toEqual(SAMPLE_DAY_CARDS);
    await expect(page.locator('#main [data-warn="sample"] button')).toHaveText('নমুনা হিসাব মুছুন');
    await expect(page.locator('#main [data-warn="sample"] span')).toContainText('১৩টি পণ্য, ৩টি বিক্রি, ৩টি ক্রয়, ৩ জন গ্রাহক, ৩ জন সরবরাহকারী ও ৩টি খরচ');
  });
});
