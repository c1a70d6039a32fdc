// At the counter: the add form's suggestions from the catalogue and the lists of people, the total
// that follows the chosen product's price, a sale made from the keyboard alone, and a sale's cash
// memo printed on roll paper (read back from the printed file with poppler's pdftotext and pdfinfo).
const { test, expect } = require('@playwright/test');
const {
  HOSTILE, openApp, readDB, readStorage, fixClock, product, goTo, tableRows, pwned, letters, readPdf, MM, countPrints,
} = require('./helpers');

const DAY = '2026-06-01';
const NOON = `${DAY}T10:00:00Z`;
const STAMP = String(Date.parse(NOON)); // the millisecond clock while it is paused at NOON
const MEMOKEY = 'vantri_grocery_memo_paper';

// য় as one code point and as য with the nukta: keyboards type the one, stored names hold the other.
const YA_ONE = '\u09DF';
const YA_TWO = '\u09AF\u09BC';

test.beforeEach(async ({ page }) => {
  await fixClock(page, NOON);
});

const form = (page) => page.locator('#simpleForm');
const options = (page, key) => page.locator(`#f_${key}_list [role="option"]`);
/** The names the open suggestion list of field `key` shows, in order. */
const suggested = (page, key) => page.locator(`#f_${key}_list .sugname`).allTextContents();

async function openForm(page, pageKey) {
  await goTo(page, pageKey);
  await page.locator('#main [data-addsimple]').click();
  await expect(form(page)).toBeVisible();
}

test.describe('a sale from the keyboard alone', () => {
  test('product prefix, Enter, quantity, Tab, paid, Enter: stored with exactly the fields of a sale', async ({ page }) => {
    await openApp(page);
    await goTo(page, 'sales');
    await page.locator('#main [data-addsimple="sales"]').focus();
    await page.keyboard.press('Enter');
    // The form opens on the product; the customer shows the walk-in customer, as the shop writes it.
    await expect(page.locator('#f_product')).toBeFocused();
    await expect(page.locator('#f_customer')).toHaveValue('সাধারণ ক্রেতা');
    await expect(page.locator('#f_paid')).toHaveValue('');

    await page.keyboard.type('মিনি');
    await expect(page.locator('#f_product')).toHaveAttribute('aria-expanded', 'true');
    expect(await suggested(page, 'product')).toEqual(['মিনিকেট চাল']);
    await page.keyboard.press('Enter');
    await expect(page.locator('#f_product')).toHaveValue('মিনিকেট চাল');
    await expect(page.locator('#f_qty')).toBeFocused();
    await page.keyboard.type('3');
    await expect(page.locator('#f_total')).toHaveValue('216'); // ৳ 72 a kilo
    await page.keyboard.press('Tab');
    await expect(page.locator('#f_paid')).toBeFocused();
    await page.keyboard.type('200');
    await page.keyboard.press('Enter');
    await expect(page.locator('#modalRoot')).toBeEmpty();

    const sales = (await readDB(page)).sales;
    expect(sales).toHaveLength(4);
    expect(sales[3]).toEqual({
      id: `S${STAMP}`, date: DAY, customer: 'সাধারণ ক্রেতা', product: 'মিনিকেট চাল', qty: 3, total: 216, paid: 200,
    });
    expect(Object.keys(sales[3])).toEqual(['id', 'date', 'customer', 'product', 'qty', 'total', 'paid']);
    expect((await tableRows(page.locator('#main')))[0]).toEqual([`S${STAMP}`, DAY, 'সাধারণ ক্রেতা', 'মিনিকেট চাল', '3', '৳ ২১৬', '৳ ১৬']);
  });

  test('a purchase in English: the supplier taken by its phone, the product by its code, the total by the buying price', async ({ page }) => {
    await openApp(page, { lang: 'en' });
    await openForm(page, 'purchase');
    await expect(page.locator('#f_supplier')).toBeFocused();
    await page.keyboard.type('০১৮১২'); // Bengali digits of Fresh Distribution's phone
    await expect(options(page, 'supplier')).toHaveText(['ফ্রেশ ডিস্ট্রিবিউশন 01812000002']);
    await page.keyboard.press('Enter');
    await expect(page.locator('#f_product')).toBeFocused();
    await page.keyboard.type('oil-0');
    // The list shows the English name; what it fills in is the catalogue's Bengali name, shown beside it.
    await expect.poll(async () => (await options(page, 'product').allTextContents()).map((t) => t.normalize('NFC')))
      .toEqual(['Soybean Oil সয়াবিন তেল · লিটার · ৳ ১৬৮'.normalize('NFC')]);
    await page.keyboard.press('Enter');
    await page.keyboard.type('10');
    await expect(page.locator('#f_total')).toHaveValue('1680');
    // The supplier's bill sets the total: Tab from the quantity goes to it, not past it.
    await page.keyboard.press('Tab');
    await expect(page.locator('#f_total')).toBeFocused();
    await page.keyboard.press('Control+a');
    await page.keyboard.type('1640');
    await page.keyboard.press('Enter');
    await expect(page.locator('#modalRoot')).toBeEmpty();
    const added = (await readDB(page)).purchases[3];
    expect(added).toEqual({ id: `P${STAMP}`, date: DAY, supplier: 'ফ্রেশ ডিস্ট্রিবিউশন', product: 'স\u09DFাবিন তেল', qty: 10, total: 1640 });
  });
});

test.describe('the total', () => {
  test('follows price × quantity until it is typed in; once typed it is never changed', async ({ page }) => {
    await openApp(page);
    await openForm(page, 'sales');
    const total = page.locator('#f_total');
    await page.keyboard.type('চিনি');
    await page.keyboard.press('Enter'); // ৳ 88
    for (const [qty, shown] of [['2', '176'], ['5', '440'], ['', ''], ['-1', '-88'], ['12', '1056']]) {
      await page.locator('#f_qty').fill(qty);
      await expect(total, `quantity ${qty}`).toHaveValue(shown);
    }
    await total.fill('1000');
    // Neither the quantity nor another product chosen moves it now, nor emptying it.
    await page.locator('#f_qty').fill('20');
    await expect(total).toHaveValue('1000');
    await page.locator('#f_product').fill('চা');
    await page.locator('#f_product').press('Enter');
    await expect(page.locator('#f_product')).toHaveValue('চা');
    await expect(total).toHaveValue('1000');
    await total.fill('');
    await page.locator('#f_qty').fill('3');
    await expect(total).toHaveValue('');
    await total.fill('950');
    await page.locator('#f_paid').fill('950');
    await page.locator('#f_paid').press('Enter');
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await readDB(page)).sales[3]).toMatchObject({ product: 'চা', qty: 3, total: 950, paid: 950 });
  });

  test('nothing is filled in for a product typed out but not chosen, or without a price; a chosen one typed over lets go', async ({ page }) => {
    await openApp(page, { db: { products: [product({ id: 'A', nameBn: 'চিনি', sell: 88 }), product({ id: 'B', nameBn: 'ফ্রি ব্যাগ', sell: 0 })] } });
    await openForm(page, 'sales');
    const total = page.locator('#f_total');
    // Typed out whole and left with Tab: the text stays as typed, the total is the shopkeeper's to fill.
    await page.keyboard.type('চিনি');
    await page.keyboard.press('Tab');
    await expect(page.locator('#f_product')).toHaveValue('চিনি');
    await page.keyboard.type('2');
    await page.keyboard.press('Tab');
    await expect(total).toBeFocused();
    await expect(total).toHaveValue('');
    // Chosen, then typed over: the figure that followed its price goes.
    await page.locator('#f_product').fill('চি');
    await page.locator('#f_product').press('Enter');
    await expect(total).toHaveValue('176');
    await page.locator('#f_product').press('End');
    await page.keyboard.type(' ২ কেজি');
    await expect(total).toHaveValue('');
    // A product without a price gives no figure, and Tab from the quantity goes to the total.
    await page.locator('#f_product').fill('ব্যাগ');
    await page.locator('#f_product').press('Enter');
    await page.locator('#f_qty').fill('4');
    await expect(total).toHaveValue('');
    await page.locator('#f_qty').press('Tab');
    await expect(total).toBeFocused();
  });

  test('the amount paid is never filled in: without it the sale is not saved', async ({ page }) => {
    await openApp(page);
    await openForm(page, 'sales');
    await page.keyboard.type('মিনি');
    await page.keyboard.press('Enter');
    await page.keyboard.type('1');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await expect(form(page)).toBeVisible();
    expect(await page.locator('#f_paid').evaluate((el) => el.validity.valueMissing)).toBe(true);
    expect(await readDB(page)).toBeNull();
  });
});

test.describe('suggestions', () => {
  // Names with য় in each of its two spellings, digits of either script, codes, and names that
  // hold the typed text at a field's start, at a word's start or inside a word.
  const catalogue = [
    product({ id: 'P1', nameBn: 'মিনিকেট চাল', nameEn: 'Miniket Rice', code: 'RICE-001', unit: 'কেজি', sell: 72, buy: 68 }),
    product({ id: 'P2', nameBn: `আ${YA_ONE}োডিন লবণ`, nameEn: 'Iodized Salt', code: 'SALT-01', unit: 'প্যাকেট', sell: 42 }),
    product({ id: 'P3', nameBn: `স${YA_TWO}াবিন তেল`, nameEn: 'Soybean Oil', code: 'OIL-001', unit: 'লিটার', sell: 175 }),
    product({ id: 'P4', nameBn: 'সফট ড্রিংক ৫০০ মি.লি.', nameEn: 'Soft Drink 500 ml', code: 'DRK-15', unit: 'বোতল', sell: 50 }),
    product({ id: 'P5', nameBn: 'চালের গুঁড়া', nameEn: 'Rice Flour', code: 'RF-1', unit: 'কেজি', sell: 60 }),
    product({ id: 'P6', nameBn: 'পোলাও চাল', nameEn: 'Polao Rice', code: 'RICE-002', unit: 'কেজি', sell: 140 }),
    product({ id: 'P7', nameBn: 'ব্রাউন রাইস', nameEn: 'Brown rice', code: 'BR-1', unit: 'কেজি', sell: 150 }),
  ];
  const cases = [
    ['case: names and codes in capitals, a whole word before a code\'s start', 'RICE', ['মিনিকেট চাল', 'চালের গুঁড়া', 'পোলাও চাল', 'ব্রাউন রাইস']],
    ['a code, any case', 'rice-0', ['মিনিকেট চাল', 'পোলাও চাল']],
    ['য় typed as one code point finds the name stored with the nukta', `স${YA_ONE}া`, [`স${YA_TWO}াবিন তেল`]],
    ['য় typed with the nukta finds the name stored as one code point', `আ${YA_TWO}ো`, [`আ${YA_ONE}োডিন লবণ`]],
    ['Bengali digits find a code in ASCII digits', 'drk-১৫', ['সফট ড্রিংক ৫০০ মি.লি.']],
    ['ASCII digits find a name in Bengali digits', '500 মি', ['সফট ড্রিংক ৫০০ মি.লি.']],
    ['spaces at the ends and runs of spaces count as one', '  পোলাও   চাল ', ['পোলাও চাল']],
    ['a whole word, then a word\'s start', 'চাল', ['মিনিকেট চাল', 'পোলাও চাল', 'চালের গুঁড়া']],
    ['nothing found: no list', 'কফি', []],
  ];
  for (const [what, typed, names] of cases) {
    test(`folding: ${what}`, async ({ page }) => {
      await openApp(page, { db: { products: catalogue } });
      await openForm(page, 'sales');
      await page.locator('#f_product').fill(typed);
      const shown = (await suggested(page, 'product')).map((n) => n.normalize('NFC'));
      expect(shown).toEqual(names.map((n) => n.normalize('NFC')));
      await expect(page.locator('#f_product')).toHaveAttribute('aria-expanded', String(names.length > 0));
      await expect(page.locator('#f_product_list')).toBeVisible({ visible: names.length > 0 });
    });
  }

  // What the typed text most likely means comes first: a whole name or code, a whole word, a
  // word's start, then anywhere; the catalogue's order within each.
  const ranked = [
    product({ id: 'R0', nameBn: 'ডিম', nameEn: 'Eggs', code: '1001' }),
    product({ id: 'R1', nameBn: 'নাজিরশাইল চাল', nameEn: 'Nazirshail Rice', code: 'NZ-1' }),
    product({ id: 'R2', nameBn: 'মুড়ি চানাচুর', nameEn: 'Muri Chanachur', code: 'CH-1' }),
    product({ id: 'R3', nameBn: 'সাবান ১০০ গ্রাম', nameEn: 'Soap 100 g', code: 'SP-100' }),
    product({ id: 'R4', nameBn: 'ইস্পাহানি চা', nameEn: 'Ispahani Tea', code: 'TEA-1' }),
    product({ id: 'R5', nameBn: 'চা', nameEn: 'Loose Tea', code: '100' }),
  ];
  for (const [typed, names] of [
    ['চা', ['চা', 'ইস্পাহানি চা', 'নাজিরশাইল চাল', 'মুড়ি চানাচুর']],
    ['100', ['চা', 'সাবান ১০০ গ্রাম', 'ডিম']],
    ['tea', ['ইস্পাহানি চা', 'চা']],
  ]) {
    test(`ranked by what "${typed}" most likely means, and Enter takes the first`, async ({ page }) => {
      await openApp(page, { db: { products: ranked } });
      await openForm(page, 'sales');
      await page.locator('#f_product').fill(typed);
      expect(await suggested(page, 'product')).toEqual(names);
      await page.locator('#f_product').press('Enter');
      await expect(page.locator('#f_product')).toHaveValue(names[0]);
    });
  }

  test('each shows the name in the interface language, the unit and the price: the sale price, or for a purchase the buying price; each fills in the Bengali name', async ({ page }) => {
    const english = product({ id: 'P8', nameBn: '', nameEn: 'Basmati Rice', code: 'RICE-003', unit: 'কেজি', sell: 200 });
    await openApp(page, { db: { products: [...catalogue, english] }, lang: 'en' });
    await openForm(page, 'sales');
    await page.locator('#f_product').fill('polao');
    await expect(options(page, 'product')).toHaveText(['Polao Rice পোলাও চাল · কেজি · ৳ ১৪০']);
    await page.locator('#f_product').press('Enter');
    await expect(page.locator('#f_product')).toHaveValue('পোলাও চাল');
    // A product without a Bengali name fills in its English one.
    await page.locator('#f_product').fill('basmati');
    await expect(options(page, 'product')).toHaveText(['Basmati Rice কেজি · ৳ ২০০']);
    await page.locator('#f_product').press('Enter');
    await expect(page.locator('#f_product')).toHaveValue('Basmati Rice');
    page.once('dialog', (q) => q.accept());
    await page.keyboard.press('Escape');
    await openForm(page, 'purchase');
    await page.locator('#f_product').fill('মিনি');
    await expect(options(page, 'product')).toHaveText(['Miniket Rice মিনিকেট চাল · কেজি · ৳ ৬৮']);
    // In Bengali the list shows what it fills in, once.
    page.once('dialog', (q) => q.accept());
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await page.locator('[data-lang="bn"]').click();
    await openForm(page, 'sales');
    await page.locator('#f_product').fill('polao');
    await expect(options(page, 'product')).toHaveText(['পোলাও চাল কেজি · ৳ ১৪০']);
  });

  test('a long catalogue shows eight, and the people\'s lists are found by name or phone', async ({ page }) => {
    const products = Array.from({ length: 30 }, (_, i) => product({ id: `X${i}`, nameBn: `সাবান ${i}`, nameEn: `Soap ${i}` }));
    const customers = [
      { id: 'C1', name: 'রহিম উদ্দিন', phone: '01711000001', area: '', due: 0 },
      { id: 'C2', name: 'Rahima Begum', phone: '01911000003', area: '', due: 0 },
    ];
    await openApp(page, { db: { products, customers } });
    await openForm(page, 'sales');
    await page.locator('#f_product').fill('সাবান');
    await expect(options(page, 'product')).toHaveCount(8);
    await page.locator('#f_customer').fill('rahi');
    await expect(options(page, 'customer')).toHaveText(['Rahima Begum 01911000003']);
    await page.locator('#f_customer').fill('০১৭১১');
    await expect(options(page, 'customer')).toHaveText(['রহিম উদ্দিন 01711000001']);
  });

  test('a combobox for assistive technology: arrows move the active suggestion, Escape closes only the list, a click takes one', async ({ page }) => {
    await openApp(page, { db: { products: catalogue } });
    await openForm(page, 'sales');
    const field = page.locator('#f_product');
    await expect(field).toHaveAttribute('role', 'combobox');
    await expect(field).toHaveAttribute('aria-controls', 'f_product_list');
    await expect(page.locator('#f_product_list')).toHaveAttribute('role', 'listbox');
    await page.keyboard.type('চাল');
    const active = async () => {
      const id = await field.getAttribute('aria-activedescendant');
      const selected = await page.locator('#f_product_list [aria-selected="true"]').getAttribute('id');
      expect(selected).toBe(id);
      return page.locator(`#${id} .sugname`).textContent();
    };
    expect(await active()).toBe('মিনিকেট চাল');
    await page.keyboard.press('ArrowDown');
    expect(await active()).toBe('পোলাও চাল');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp'); // round to the last
    expect(await active()).toBe('চালের গুঁড়া');
    await page.keyboard.press('Escape');
    await expect(field).toHaveAttribute('aria-expanded', 'false');
    expect(await field.getAttribute('aria-activedescendant')).toBeNull();
    await expect(form(page)).toBeVisible();
    await expect(field).toHaveValue('চাল');
    // Down opens the list again; a click on a suggestion takes it.
    await page.keyboard.press('ArrowDown');
    await expect(field).toHaveAttribute('aria-expanded', 'true');
    await options(page, 'product').nth(1).click();
    await expect(field).toHaveValue('পোলাও চাল');
    await expect(page.locator('#f_qty')).toBeFocused();
    await expect(field).toHaveAttribute('aria-expanded', 'false');
    // Leaving the field closes its list; a second Escape closes the dialog, once it is told that
    // what was typed may go.
    await field.fill('চা');
    await page.keyboard.press('Tab');
    await expect(page.locator('#f_product_list')).toBeHidden();
    page.once('dialog', (q) => q.accept());
    await page.keyboard.press('Escape');
    await expect(page.locator('#modalRoot')).toBeEmpty();
  });

  test('names with markup characters are shown and taken as typed', async ({ page }) => {
    await openApp(page, { db: { products: HOSTILE.map((t, i) => product({ id: `H${i}`, nameBn: `${t} নং${i}`, unit: t })) } });
    await openForm(page, 'sales');
    await page.locator('#f_product').fill('নং১');
    await expect(options(page, 'product')).toHaveText([`${HOSTILE[1]} নং1 ${HOSTILE[1]} · ৳ ১২`]);
    await page.locator('#f_product').press('Enter');
    await expect(page.locator('#f_product')).toHaveValue(`${HOSTILE[1]} নং1`);
    expect(await pwned(page)).toBe(false);
  });
});

const AXE = require.resolve('axe-core/axe.min.js');

test.describe('axe-core', () => {
  for (const theme of ['dark', 'light']) {
    for (const lang of ['bn', 'en']) {
      test(`${theme}, ${lang}: the add form with suggestions open has no findings`, async ({ page }) => {
        await openApp(page, { theme, lang });
        await openForm(page, 'sales');
        await page.keyboard.type(lang === 'bn' ? 'চ' : 's');
        await page.keyboard.press('ArrowDown');
        await expect(page.locator('#f_product_list')).toBeVisible();
        await page.clock.resume(); // axe waits on timers
        await page.addScriptTag({ path: AXE });
        const found = await page.evaluate(async () => {
          const result = await window.axe.run({ include: ['#modalRoot'] }, { resultTypes: ['violations'] });
          return result.violations.flatMap((v) => v.nodes.map((n) => `${v.id} ${n.target.join(' ')}: ${n.failureSummary}`));
        });
        expect(found).toEqual([]);
      });
    }
  }
});

// A barcode scanner types a product's code and Enter, faster than anyone types: a second scan
// that lands in the quantity must not be saved as one.
test.describe('scans in the figures', () => {
  const shop = {
    products: [
      product({ id: 'P1', nameBn: 'সয়াবিন তেল ৫ লিটার', nameEn: 'Soybean Oil 5 L', code: '8941100500019', sell: 890 }),
      product({ id: 'P2', nameBn: 'মসুর ডাল', nameEn: 'Masoor Dal', code: '8941193000013', sell: 125 }),
    ],
    sales: [],
  };

  test('two scans are two lines on the bill, never a quantity; a code left in the quantity is refused in words, and a quantity of 2 then saves', async ({ page }) => {
    await openApp(page, { lang: 'en', db: shop });
    const messages = [];
    page.on('dialog', (d) => { messages.push(d.message()); d.accept(); });
    await openForm(page, 'sales');
    for (const code of ['8941100500019', '8941193000013']) {
      await page.keyboard.type(code, { delay: 0 });
      await page.keyboard.press('Enter');
      await expect(page.locator('#f_product')).toBeFocused();
    }
    await expect(page.locator('#billLines tbody tr')).toHaveText([/সয়াবিন তেল ৫ লিটার\s*1/, /মসুর ডাল\s*1/]);
    await expect(page.locator('#f_qty')).toHaveValue('');
    // A code that reaches the quantity otherwise (pasted) is refused at the save, in words.
    await page.keyboard.type('সয়াবিন');
    await page.keyboard.press('Enter');
    await page.locator('#f_qty').fill('8941193000013');
    await page.locator('#f_paid').fill('500');
    await page.locator('#f_paid').press('Enter');
    await expect.poll(() => messages).toEqual([
      'Not saved: "8941193000013" in Quantity is the code of Masoor Dal, not a figure (a scan, perhaps). The field was emptied; type the figure again.']);
    await expect(form(page)).toBeVisible();
    await expect(page.locator('#f_qty')).toHaveValue('');
    await expect(page.locator('#f_qty')).toBeFocused();
    expect((await readDB(page)).sales).toEqual([]);
    await page.keyboard.type('2');
    await expect(page.locator('#f_total')).toHaveValue('1780');
    await page.keyboard.press('Tab');
    await expect(page.locator('#f_paid')).toBeFocused();
    await page.locator('#f_paid').fill('2795');
    await page.keyboard.press('Enter');
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect((await readDB(page)).sales.map((s) => [s.product, s.qty, s.total, s.paid])).toEqual([
      ['সয়াবিন তেল ৫ লিটার', 1, 890, 890], ['মসুর ডাল', 1, 125, 125], ['সয়াবিন তেল ৫ লিটার', 2, 1780, 1780]]);
  });

  // A slip of a zero: paid 4250 on a total of 425. Change of ৳ 100 or less, or up to twice the
  // total, is what a counter hands back every day, and saves without a word.
  for (const [total, paid, asks] of [[425, 4250, true], [425, 500, false], [40, 140, false], [40, 150, true]]) {
    test(`paid ${paid} on a total of ${total}: ${asks ? 'asks first, showing the change' : 'saves without a word'}`, async ({ page }) => {
      await openApp(page, { lang: 'en', db: shop });
      const messages = [];
      page.on('dialog', (d) => { messages.push(d.message()); d.dismiss(); });
      await openForm(page, 'sales');
      for (const [k, v] of [['product', 'মসুর ডাল'], ['qty', '1'], ['total', String(total)], ['paid', String(paid)]]) await page.locator(`#f_${k}`).fill(v);
      await page.locator('#f_paid').press('Enter');
      if (asks) {
        await expect.poll(() => messages).toEqual([expect.stringContaining(`the change to hand back would be ৳ ${paid - total === 3825 ? '৩,৮২৫' : '১১০'}`)]);
        await expect(form(page)).toBeVisible();
        expect((await readDB(page)).sales).toEqual([]);
      } else {
        await expect(page.locator('#modalRoot')).toBeEmpty();
        expect(messages).toEqual([]);
        expect((await readDB(page)).sales.map((s) => s.paid)).toEqual([paid]);
      }
    });
  }

  test('a figure beyond a sale asks first: kept out when the answer is no, saved when it is yes', async ({ page }) => {
    await openApp(page, { lang: 'en', db: shop });
    const answers = [false, true];
    const messages = [];
    page.on('dialog', (d) => {
      messages.push(d.message());
      return answers.shift() ? d.accept() : d.dismiss();
    });
    await openForm(page, 'sales');
    for (const [k, v] of [['product', 'মসুর ডাল'], ['qty', '1'], ['total', '250000000'], ['paid', '0']]) await page.locator(`#f_${k}`).fill(v);
    await page.locator('#f_paid').press('Enter');
    await expect.poll(() => messages.length).toBe(1);
    await expect(page.locator('#f_total')).toBeFocused();
    expect((await readDB(page)).sales).toEqual([]);
    await page.locator('#f_total').press('Enter');
    await expect(page.locator('#modalRoot')).toBeEmpty();
    expect(messages).toEqual(Array(2).fill('Total is 250,000,000, more than ৳ ১০,০০,০০,০০০, beyond what a sale can be. Save it all the same?'));
    expect((await readDB(page)).sales.map((s) => s.total)).toEqual([250000000]);
  });
});

test.describe('cash memo', () => {
  const shop = (settings) => ({
    settings,
    sales: [
      { id: 'INV-7', date: '2026-05-30', customer: 'করিম মিয়া', product: 'বিস্কুট/চা', qty: 6, total: 1390, paid: 300 },
      { id: 'INV-8', date: DAY, customer: 'Walk-in', product: 'Tea', qty: 1, total: 110, paid: 110 },
    ],
  });

  for (const [paper, width] of [['80', 80], ['58', 58]]) {
    test(`printed from its row on ${paper} mm roll paper: one page as wide as the roll, holding the memo alone`, async ({ page }, testInfo) => {
      await countPrints(page);
      await openApp(page, { lang: 'en', db: shop({ shop: 'Rahman Store', phone: '01711000000', address: '' }), extra: { [MEMOKEY]: paper } });
      await goTo(page, 'sales');
      // The rows list the newest first: the second row is INV-7.
      await page.locator('#main tbody tr').nth(1).getByRole('button', { name: 'Cash memo' }).click();
      expect(await page.evaluate(() => window.__prints)).toBe(1);
      const file = testInfo.outputPath(`memo-${paper}.pdf`);
      await page.pdf({ path: file, preferCSSPageSize: true });
      const { text, sizes } = readPdf(file);
      expect(sizes).toHaveLength(1);
      expect(Math.abs(sizes[0][0] - width * MM), `page width ${sizes[0][0]} pt`).toBeLessThan(1);
      expect(sizes[0][1]).toBeGreaterThan(40 * MM);
      // Each line as label | value (laid out apart on the line); the thanks wrap as the roll's width lets them.
      const lines = text.split('\n').map((l) => l.trim().split(/\s{2,}/).map(letters).join(' | ')).filter(Boolean);
      expect(lines.slice(0, 11)).toEqual([
        'Rahman Store', 'Phone: 01711000000', 'Cash memo',
        'ID | INV-7', 'Date | 2026-05-30',
        // The quantity with the unit of the product the sale names (the sample's biscuits) and the
        // price of one unit as the sale charged it.
        'Customer | করিম মিয়া', 'Product | বিস্কুট/চা', 'Quantity | 6 প্যাকেট × ৳ ২৩১.৬৭',
        'Total | ৳ ১,৩৯০', 'Paid | ৳ ৩০০', 'Due | ৳ ১,০৯০',
      ].map((l) => l.split(' | ').map(letters).join(' | ')));
      expect(letters(lines.slice(11).join(''))).toBe(letters('Thank you for shopping with us. Please come again!'));

      // Once printed (afterprint), the memo is gone. Printed again on A4, it keeps its width and
      // stays on one sheet.
      await expect(page.locator('body > .memo')).toHaveCount(0);
      await page.locator('#main tbody tr').nth(1).getByRole('button', { name: 'Cash memo' }).click();
      const a4 = testInfo.outputPath(`memo-${paper}-a4.pdf`);
      await page.pdf({ path: a4, format: 'A4' });
      const onA4 = readPdf(a4);
      expect(onA4.sizes).toEqual([[595.92, 842.88]]);
      expect(letters(onA4.text)).toBe(letters(text));
    });
  }

  test('in Bengali, with the shop\'s details escaped and the empty ones left out; the page prints as before afterwards', async ({ page }, testInfo) => {
    await countPrints(page);
    await openApp(page, { db: shop({ shop: HOSTILE[1], phone: ' ', address: 'বাজার রোড, ঢাকা' }) });
    await goTo(page, 'sales');
    await page.locator('#main tbody tr').first().getByRole('button', { name: 'ক্যাশ মেমো' }).click();
    const file = testInfo.outputPath('memo-bn.pdf');
    await page.pdf({ path: file, preferCSSPageSize: true });
    const text = letters(readPdf(file).text);
    expect(text).toBe(letters(`${HOSTILE[1]} বাজার রোড, ঢাকা ক্যাশ মেমো আইডি INV-8 তারিখ ${DAY} গ্রাহক Walk-in পণ্য Tea পরিমাণ 1 প্যাকেট × ৳ ১১০ ` +
      'মোট ৳ ১১০ পরিশোধ ৳ ১১০ বাকি ৳ ০ কেনাকাটার জন্য ধন্যবাদ। আবার আসবেন!'));
    expect(await pwned(page)).toBe(false);

    // The page's own print button prints the page, not the memo.
    await page.locator('#main .printbtn').click();
    expect(await page.evaluate(() => [window.__prints, document.querySelectorAll('.memo').length])).toEqual([2, 0]);
    const sheet = testInfo.outputPath('sales-page.pdf');
    await page.pdf({ path: sheet, format: 'A4' });
    const printed = readPdf(sheet).text;
    expect(printed).toContain('INV-7');
    expect(letters(printed)).not.toContain(letters('ধন্যবাদ'));
  });

  test('offered beside the add button as soon as a sale is saved, one Tab away', async ({ page }, testInfo) => {
    await countPrints(page);
    await openApp(page, { lang: 'en' });
    await goTo(page, 'sales');
    await page.locator('#main [data-addsimple="sales"]').click();
    await page.keyboard.type('sugar');
    await page.keyboard.press('Enter');
    await page.keyboard.type('2');
    await page.keyboard.press('Tab');
    await page.keyboard.type('200');
    await page.keyboard.press('Enter');
    await expect(page.locator('#modalRoot')).toBeEmpty();
    await expect(page.locator('#main [data-addsimple="sales"]')).toBeFocused();
    await page.keyboard.press('Tab');
    const offer = page.locator('#main .memooffer');
    await expect(offer).toBeFocused();
    await expect(offer).toHaveText(`Saved: S${STAMP}. Cash memo`);
    await page.keyboard.press('Enter');
    expect(await page.evaluate(() => window.__prints)).toBe(1);
    const file = testInfo.outputPath('memo-offer.pdf');
    await page.pdf({ path: file, preferCSSPageSize: true });
    const text = letters(readPdf(file).text);
    // Paid 200 on 176: the memo hands back the change; no due below zero.
    // The walk-in customer and the product are written as in Bengali, whatever the interface shows.
    for (const seen of [`S${STAMP}`, 'সাধারণ ক্রেতা', 'চিনি', 'Total৳ ১৭৬', 'Paid৳ ২০০', 'Change৳ ২৪']) expect(text, seen).toContain(letters(seen));
    expect(text).not.toContain(letters('৳ -'));
    expect(text).not.toContain('Due');
  });

  test('the paper is a preference kept beside the theme, not in the shop\'s record, and the settings page says what the memo takes', async ({ page }) => {
    await openApp(page, { lang: 'en' });
    await goTo(page, 'settings');
    const paper = page.getByLabel('Cash memo paper');
    await expect(paper).toHaveValue('80');
    await expect(paper.locator('option')).toHaveText(['80 mm roll', '58 mm roll']);
    await expect(page.locator('#main .memopanel .notice')).toContainText('shop name, address and phone');
    await paper.selectOption('58');
    const stored = await readStorage(page);
    expect(stored[MEMOKEY]).toBe('58');
    expect(await readDB(page)).toBeNull();
    await page.reload();
    await goTo(page, 'settings');
    await expect(page.getByLabel('Cash memo paper')).toHaveValue('58');
  });
});
