// A bill of several items at the counter: one customer, several lines, one payment, one cash memo
// with the bill's total; each line stored as a sale of its own, exactly as a sale is stored.
const { test, expect } = require('@playwright/test');
const {
  openApp, readDB, readStorage, fixClock, product, goTo, fillQuota, readPdf, letters, countPrints,
} = require('./helpers');

const DAY = '2026-06-01';
const NOON = `${DAY}T10:00:00Z`;
const STAMP = Date.parse(NOON); // the millisecond clock while it is paused at NOON
const AXE = require.resolve('axe-core/axe.min.js');

const SHOP = {
  products: [
    product({ id: 'P1', nameBn: 'মিনিকেট চাল', nameEn: 'Miniket Rice', code: '8941000000011', unit: 'কেজি', sell: 72 }),
    product({ id: 'P2', nameBn: 'মসুর ডাল', nameEn: 'Masoor Dal', code: '8941000000028', unit: 'কেজি', sell: 125 }),
    product({ id: 'P3', nameBn: 'সয়াবিন তেল', nameEn: 'Soybean Oil', code: '8941000000035', unit: 'লিটার', sell: 168 }),
    product({ id: 'P4', nameBn: 'চিনি', nameEn: 'Sugar', code: '8941000000042', unit: 'কেজি', sell: 88 }),
    product({ id: 'P5', nameBn: 'লবণ', nameEn: 'Salt', code: '8941000000059', unit: 'প্যাকেট', sell: 42 }),
  ],
  sales: [{ id: 'S1', date: '2026-05-30', customer: 'করিম', product: 'চা', qty: 1, total: 10, paid: 10 }],
  customers: [],
};

const form = (page) => page.locator('#simpleForm');
/** The lines on the bill as the form lists them: product, quantity, amount. */
const billLines = (page) => page.locator('#billLines tbody tr').evaluateAll((rows) => rows.map((r) => Array.from(r.cells).slice(0, 3).map((c) => c.textContent)));

async function openSaleForm(page) {
  await goTo(page, 'sales');
  await page.locator('#main [data-addsimple="sales"]').focus();
  await page.keyboard.press('Enter');
  await expect(page.locator('#f_product')).toBeFocused();
}

/** A barcode scanner: the code at once, then Enter. */
async function scan(page, code) {
  await page.keyboard.type(code, { delay: 0 });
  await page.keyboard.press('Enter');
}

/** The memo laid out for printing, as lines of text. */
const memoLines = (page) => page.locator('body > .memo li').evaluateAll((items) => items.map((li) => Array.from(li.children, (c) => c.textContent).join(' | ')));

test.beforeEach(async ({ page }) => {
  await fixClock(page, NOON);
});

test.describe('a bill of several items', () => {
  test('five items from the keyboard alone with a part payment: five sales, paid line by line, one memo', async ({ page }, testInfo) => {
    await countPrints(page);
    await openApp(page, { lang: 'en', db: SHOP });
    await openSaleForm(page);
    // Each item: its first letters, Enter, the quantity, Enter; the last one's quantity, Tab.
    const items = [['মিনি', '3'], ['মসুর', '2'], ['সয়া', '1'], ['চিনি', '2'], ['লবণ', '4']];
    for (let i = 0; i < items.length; i++) {
      await page.keyboard.type(items[i][0]);
      await page.keyboard.press('Enter');
      await expect(page.locator('#f_qty')).toBeFocused();
      await page.keyboard.type(items[i][1]);
      await page.keyboard.press(i < items.length - 1 ? 'Enter' : 'Tab');
      if (i < items.length - 1) await expect(page.locator('#f_product')).toBeFocused();
    }
    // 216 + 250 + 168 + 176 + 168 = 978, of which 600 is paid now.
    expect(await billLines(page)).toEqual([['মিনিকেট চাল', '3', '৳ ২১৬'], ['মসুর ডাল', '2', '৳ ২৫০'], ['সয়াবিন তেল', '1', '৳ ১৬৮'], ['চিনি', '2', '৳ ১৭৬']]);
    await expect(page.locator('#billTotal')).toHaveText('৳ ৯৭৮');
    await expect(page.locator('#f_paid')).toBeFocused();
    await page.keyboard.type('600');
    await page.keyboard.press('Enter');
    await expect(page.locator('#modalRoot')).toBeEmpty();

    const sales = (await readDB(page)).sales.slice(1);
    expect(sales.map((s) => Object.keys(s))).toEqual(Array(5).fill(['id', 'date', 'customer', 'product', 'qty', 'total', 'paid']));
    // Paid in full line by line until the payment runs out (216 + 250 = 466, 134 of the oil's 168).
    expect(sales).toEqual([
      { id: `S${STAMP}`, date: DAY, customer: 'সাধারণ ক্রেতা', product: 'মিনিকেট চাল', qty: 3, total: 216, paid: 216 },
      { id: `S${STAMP + 1}`, date: DAY, customer: 'সাধারণ ক্রেতা', product: 'মসুর ডাল', qty: 2, total: 250, paid: 250 },
      { id: `S${STAMP + 2}`, date: DAY, customer: 'সাধারণ ক্রেতা', product: 'সয়াবিন তেল', qty: 1, total: 168, paid: 134 },
      { id: `S${STAMP + 3}`, date: DAY, customer: 'সাধারণ ক্রেতা', product: 'চিনি', qty: 2, total: 176, paid: 0 },
      { id: `S${STAMP + 4}`, date: DAY, customer: 'সাধারণ ক্রেতা', product: 'লবণ', qty: 4, total: 168, paid: 0 },
    ]);
    // Every line is a row of its own; the dues count them all.
    await expect(page.locator('#main tbody tr')).toHaveCount(6);

    // The memo of the whole bill, printed from the offer after the save, read back from paper.
    await page.locator('#main .memooffer').click();
    expect(await page.evaluate(() => window.__prints)).toBe(1);
    const file = testInfo.outputPath('bill.pdf');
    await page.pdf({ path: file, preferCSSPageSize: true });
    const text = letters(readPdf(file).text);
    for (const [name, amount] of [['মিনিকেটচাল', '৳২১৬'], ['মসুরডাল', '৳২৫০'], ['সয়াবিনতেল', '৳১৬৮'], ['চিনি', '৳১৭৬'], ['লবণ', '৳১৬৮']]) {
      expect(text).toContain(letters(name));
      expect(text).toContain(amount);
    }
    expect(text).toContain(letters('3 কেজি × ৳ ৭২'));
    expect(text).toContain('Total৳৯৭৮');
    expect(text).toContain('Paid৳৬০০');
    expect(text).toContain('Due৳৩৭৮');
    expect(text).toContain(`S${STAMP}`);
  });

  test('scans: three products, one of them twice, give three lines, one of two; a scan with no form open opens a bill', async ({ page }) => {
    await openApp(page, { lang: 'en', db: SHOP });
    await goTo(page, 'sales');
    // After a save, focus is on the add button: a scan there opens the form with its product.
    await page.locator('#main [data-addsimple="sales"]').focus();
    await scan(page, '8941000000028');
    await expect(form(page)).toBeVisible();
    await expect(page.locator('#f_product')).toBeFocused();
    for (const code of ['8941000000011', '8941000000028', '8941000000059']) await scan(page, code);
    expect(await billLines(page)).toEqual([['মসুর ডাল', '2', '৳ ২৫০'], ['মিনিকেট চাল', '1', '৳ ৭২'], ['লবণ', '1', '৳ ৪২']]);
    await expect(page.locator('#billTotal')).toHaveText('৳ ৩৬৪');
    // A scan that lands in the quantity of a line being typed: the line is one of its product, and
    // the scanned product a line of its own; never a quantity.
    await page.keyboard.type('চিনি');
    await page.keyboard.press('Enter');
    await expect(page.locator('#f_qty')).toBeFocused();
    await scan(page, '8941000000035');
    expect(await billLines(page)).toEqual([['মসুর ডাল', '2', '৳ ২৫০'], ['মিনিকেট চাল', '1', '৳ ৭২'], ['লবণ', '1', '৳ ৪২'],
      ['চিনি', '1', '৳ ৮৮'], ['সয়াবিন তেল', '1', '৳ ১৬৮']]);
    // A line taken off before saving.
    await page.getByRole('button', { name: 'Remove: লবণ' }).click();
    await expect(page.locator('#billTotal')).toHaveText('৳ ৫৭৮');
    await page.locator('#f_paid').fill('578');
    await page.locator('#f_paid').press('Enter');
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await readDB(page)).sales.slice(1).map((s) => [s.product, s.qty, s.total, s.paid])).toEqual([
      ['মসুর ডাল', 2, 250, 250], ['মিনিকেট চাল', 1, 72, 72], ['চিনি', 1, 88, 88], ['সয়াবিন তেল', 1, 168, 168],
    ]);
  });

  test('a code typed into the quantity by hand is refused in words; a quantity of 2 typed then goes on the bill', async ({ page }) => {
    await openApp(page, { lang: 'en', db: SHOP });
    const messages = [];
    page.on('dialog', (d) => { messages.push(d.message()); d.accept(); });
    await openSaleForm(page);
    // Keys are told from a scan by their times: the clock runs for this.
    await page.clock.resume();
    await page.keyboard.type('চিনি');
    await page.keyboard.press('Enter');
    await page.keyboard.type('8941000000028', { delay: 120 });
    await page.keyboard.press('Enter');
    await expect.poll(() => messages).toEqual([
      'Not saved: "8941000000028" in Quantity is the code of Masoor Dal, not a figure (a scan, perhaps). The field was emptied; type the figure again.']);
    await expect(page.locator('#f_qty')).toHaveValue('');
    await expect(page.locator('#billLines')).toBeHidden();
    await page.keyboard.type('2');
    await page.keyboard.press('Enter');
    expect(await billLines(page)).toEqual([['চিনি', '2', '৳ ১৭৬']]);
  });

  test('more paid than the bill: the change is on the memo, and the last line\'s due is negative by as much', async ({ page }) => {
    await countPrints(page);
    await openApp(page, { lang: 'en', db: SHOP });
    await openSaleForm(page);
    for (const code of ['8941000000011', '8941000000042']) await scan(page, code);
    await page.locator('#f_paid').fill('200');
    await page.locator('#f_paid').press('Enter');
    await expect(page.locator('#modalRoot')).toBeEmpty();
    const sales = (await readDB(page)).sales.slice(1);
    expect(sales.map((s) => [s.total, s.paid])).toEqual([[72, 72], [88, 128]]);
    await expect(page.locator('#main tbody tr').first().locator('td').last()).toHaveText('৳ -৪০');
    await page.locator('#main .memooffer').click();
    await expect(page.locator('body > .memo .memosums')).toContainText('Change৳ ৪০');
    await expect(page.locator('body > .memo .memosums')).not.toContainText('Due');
    expect(await memoLines(page)).toEqual(['মিনিকেট চাল | 1 কেজি × ৳ ৭২ | ৳ ৭২', 'চিনি | 1 কেজি × ৳ ৮৮ | ৳ ৮৮']);
  });

  test('a save that storage refuses keeps every line typed, and nothing is stored', async ({ page }) => {
    await openApp(page, { lang: 'en', db: SHOP });
    const messages = [];
    page.on('dialog', (d) => { messages.push(d.message()); d.accept(); });
    await openSaleForm(page);
    for (const code of ['8941000000011', '8941000000028', '8941000000035']) await scan(page, code);
    await fillQuota(page);
    const before = await readStorage(page);
    await page.locator('#f_paid').fill('100');
    await page.locator('#f_paid').press('Enter');
    await expect.poll(() => messages).toEqual(['Not saved: the browser storage for this application is full or unavailable. Nothing was changed.']);
    await expect(form(page)).toBeVisible();
    expect(await billLines(page)).toEqual([['মিনিকেট চাল', '1', '৳ ৭২'], ['মসুর ডাল', '1', '৳ ১২৫'], ['সয়াবিন তেল', '1', '৳ ১৬৮']]);
    await expect(page.locator('#f_paid')).toHaveValue('100');
    expect(await readStorage(page)).toEqual(before);
    // Room again: the same bill saves whole.
    await page.evaluate(() => localStorage.removeItem('filler'));
    await page.locator('#f_paid').press('Enter');
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await readDB(page)).sales.slice(1).map((s) => s.product)).toEqual(['মিনিকেট চাল', 'মসুর ডাল', 'সয়াবিন তেল']);
  });

  test('the bill\'s memo from any of its rows, after a reload and in a second window; a sale on its own stays a memo of one', async ({ page, context }) => {
    await countPrints(page);
    await openApp(page, { lang: 'en', db: SHOP });
    await openSaleForm(page);
    for (const code of ['8941000000011', '8941000000028', '8941000000035']) await scan(page, code);
    await page.locator('#f_paid').fill('365');
    await page.locator('#f_paid').press('Enter');
    await expect(page.locator('#modalRoot')).toBeEmpty();
    // The next sale, on its own a moment later, is not taken into the bill.
    await page.clock.runFor(1);
    await openSaleForm(page);
    await scan(page, '8941000000042');
    await page.locator('#f_paid').fill('88');
    await page.locator('#f_paid').press('Enter');
    await expect(page.locator('#modalRoot')).toBeEmpty();
    const ids = (await readDB(page)).sales.map((s) => s.id);
    expect(new Set(ids).size).toBe(5);

    const bill = ['মিনিকেট চাল | 1 কেজি × ৳ ৭২ | ৳ ৭২', 'মসুর ডাল | 1 কেজি × ৳ ১২৫ | ৳ ১২৫', 'সয়াবিন তেল | 1 লিটার × ৳ ১৬৮ | ৳ ১৬৮'];
    const memoOfRow = async (p, n) => {
      await p.locator('#main tbody tr').nth(n).getByRole('button', { name: /Cash memo/ }).click();
      return { lines: await memoLines(p), sums: await p.locator('body > .memo .memosums').textContent() };
    };
    await page.reload();
    await goTo(page, 'sales');
    // Newest first: the lone sale, then the bill's three lines.
    expect((await memoOfRow(page, 0)).lines).toEqual([]);
    await expect(page.locator('body > .memo')).toContainText('চিনি');
    for (const n of [1, 2, 3]) {
      const memo = await memoOfRow(page, n);
      expect(memo.lines, `row ${n}`).toEqual(bill);
      expect(memo.sums).toContain('Total৳ ৩৬৫');
    }
    const second = await context.newPage();
    await countPrints(second);
    await second.goto('/');
    await goTo(second, 'sales');
    expect((await memoOfRow(second, 2)).lines).toEqual(bill);
    await second.close();
  });

  test('axe finds nothing in the sale form with three lines on the bill', async ({ page }) => {
    await openApp(page, { db: SHOP });
    await openSaleForm(page);
    for (const code of ['8941000000011', '8941000000028', '8941000000035']) await scan(page, code);
    await page.clock.resume(); // axe's own timers
    await page.addScriptTag({ path: AXE });
    const found = await page.evaluate(async () => {
      const result = await window.axe.run({ include: ['#modalRoot'] }, { resultTypes: ['violations'] });
      return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
    });
    expect(found).toEqual([]);
  });
});
