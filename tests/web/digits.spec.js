// Numbers typed on a Bangla keyboard: Bengali digits in every number field are taken as the same
// digits, typed key by key, committed by an input method, or pasted, in both languages.
const { test, expect } = require('@playwright/test');
const { openApp, readDB, goTo, product, saveButton } = require('./helpers');

const BN = '০১২৩৪৫৬৭৮৯';
const bengali = (text) => text.replace(/[0-9]/g, (d) => BN[Number(d)]);

/** Composes each text in turn through the developer protocol, as an input method does, then commits the last. */
async function compose(page, steps) {
  const cdp = await page.context().newCDPSession(page);
  for (const text of steps) await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
  await cdp.send('Input.insertText', { text: steps[steps.length - 1] });
  await cdp.detach();
}

// How a text reaches the focused field.
const METHODS = {
  typed: async (page, field, text) => field.pressSequentially(text),
  committed: async (page, field, text) => {
    await field.focus();
    await page.keyboard.insertText(text);
  },
  // As a phonetic Bengali keyboard sends it: a composition, then its commit (not cancellable).
  composed: async (page, field, text) => {
    await field.focus();
    await compose(page, [text]);
  },
  pasted: async (page, field, text) => {
    await field.focus();
    await page.evaluate((t) => navigator.clipboard.writeText(t), text);
    await page.keyboard.press('Control+V');
  },
};

// Each add form with the values typed; number fields get Bengali digits, text fields ASCII.
const FORMS = [
  ['sales', 'sales', { customer: 'c', product: 'p', qty: '12', total: '-500', paid: '0' }],
  ['purchase', 'purchases', { supplier: 's', product: 'p', qty: '7', total: '4032' }],
  ['customers', 'customers', { name: 'n', phone: '017', area: 'a', due: '-100' }],
  ['suppliers', 'suppliers', { name: 'n', phone: '018', due: '2800' }],
  ['expenses', 'expenses', { category: 'c', note: 'n', amount: '90' }],
];

test.describe('Bengali digits in number fields', () => {
  test.beforeEach(async ({ context }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  });

  for (const lang of ['bn', 'en']) {
    for (const [how, enter] of Object.entries(METHODS)) {
      test(`${lang}, ${how}: every add form stores the numbers the ASCII digits would`, async ({ page }) => {
        await openApp(page, { lang, db: { sales: [], purchases: [], customers: [], suppliers: [], expenses: [] } });
        for (const [key, list, values] of FORMS) {
          await goTo(page, key);
          await page.locator('#main [data-addsimple]').click();
          for (const [field, text] of Object.entries(values)) {
            const input = page.locator(`#f_${field}`);
            if ((await input.getAttribute('type')) === 'number') await enter(page, input, bengali(text));
            else await input.fill(text);
            await expect(input).toHaveValue(text);
          }
          await saveButton(page).click();
          await expect(page.locator('#modalRoot')).toBeEmpty();
          const stored = (await readDB(page))[list];
          expect(stored).toHaveLength(1);
          const { id, date, ...rest } = stored[0];
          expect(rest).toEqual(Object.fromEntries(Object.entries(values).map(([k, v]) =>
            [k, ['customer', 'product', 'supplier', 'name', 'phone', 'area', 'category', 'note'].includes(k) ? v : Number(v)])));
        }
      });

      test(`${lang}, ${how}: the product editor's numbers`, async ({ page }) => {
        await openApp(page, { lang, db: { products: [product({ id: 'A', qty: 0, min: 10, buy: 0, sell: 0 })] } });
        await goTo(page, 'products');
        await page.locator('#main .editp').click();
        const numbers = { pqty: '-3', pmin: '25', pbuy: '168', psell: '1750' };
        for (const [id, text] of Object.entries(numbers)) {
          await page.locator(`#${id}`).fill('');
          await enter(page, page.locator(`#${id}`), bengali(text));
          await expect(page.locator(`#${id}`)).toHaveValue(text);
        }
        await saveButton(page).click();
        await expect(page.locator('#modalRoot')).toBeEmpty();
        expect((await readDB(page)).products[0]).toMatchObject({ qty: -3, min: 25, buy: 168, sell: 1750 });
      });
    }
  }

  test('a fraction is refused where a fraction of ASCII digits is, and other characters are still dropped', async ({ page }) => {
    await openApp(page, { db: { sales: [] } });
    await goTo(page, 'sales');
    await page.locator('#main [data-addsimple]').click();
    await page.locator('#f_qty').pressSequentially('১২.৫');
    await expect(page.locator('#f_qty')).toHaveValue('12.5');
    expect(await page.locator('#f_qty').evaluate((i) => i.validity.stepMismatch)).toBe(true);
    await page.locator('#f_total').pressSequentially('৫০ক০');
    await expect(page.locator('#f_total')).toHaveValue('500');
    for (const [k, v] of [['customer', 'c'], ['product', 'p'], ['paid', '0']]) await page.locator(`#f_${k}`).fill(v);
    await saveButton(page).click();
    await expect(page.locator('#simpleForm')).toBeVisible(); // refused by the form's own check
    expect(await readDB(page)).toEqual({ sales: [] });
  });

  test('a composition is entered once, after what the field holds, whatever the field kept of it', async ({ page }) => {
    await openApp(page, { db: { sales: [] } });
    await goTo(page, 'sales');
    await page.locator('#main [data-addsimple]').click();
    const field = page.locator('#f_total');
    // Field before, the composition's steps, the value after.
    const cases = [
      ['', ['৫', '৫৫', '৫৫০'], '550'],
      ['1', ['২'], '12'],
      ['', ['৫5'], '55'], // the ASCII digit that the field kept is not doubled
      ['', ['১২.৫'], '12.5'],
      ['', ['-৩'], '-3'],
      ['৭', ['ক১'], '71'], // a letter is dropped, as typed
      ['', ['50'], '50'], // ASCII digits composed stay as they are
    ];
    for (const [start, steps, after] of cases) {
      await field.fill('');
      if (start) await field.pressSequentially(start);
      await compose(page, steps);
      await expect(field, JSON.stringify(steps)).toHaveValue(after);
    }
    // In a text field a composition is left alone.
    await page.locator('#f_customer').focus();
    await compose(page, ['০১৭']);
    await expect(page.locator('#f_customer')).toHaveValue('০১৭');
  });

  test('a text field keeps Bengali digits as typed', async ({ page }) => {
    await openApp(page, { db: { customers: [] } });
    await goTo(page, 'customers');
    await page.locator('#main [data-addsimple]').click();
    await page.locator('#f_name').fill('রহিম');
    await page.locator('#f_phone').pressSequentially('০১৭১১০০০০০১');
    await page.locator('#f_area').fill('হাট');
    await page.locator('#f_due').pressSequentially('১২৫০');
    await saveButton(page).click();
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await readDB(page)).customers[0]).toMatchObject({ phone: '০১৭১১০০০০০১', due: 1250 });
  });
});
