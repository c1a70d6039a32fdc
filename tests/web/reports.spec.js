// The reports page below its figure cards: the day's closing with its date field, thirty days as
// a chart (and as a table for assistive technology), twelve months as a table, and the best
// sellers. Every figure is checked against a direct reading of the rules over small shops.
const { execFileSync } = require('child_process');
const { test, expect } = require('@playwright/test');
const {
  openApp, fixClock, goTo, product, statCards, readDB, answerDialogs, addRecord, editProduct, standInPicker, archiveBefore,
} = require('./helpers');

// ---- The rules, read directly ---------------------------------------------------------------

// Sums add the stored values as numbers in stored order; a missing field makes them not-a-number.
const sum = (rows, value) => rows.reduce((s, r) => s + value(r), 0);
const num = (key) => (r) => Number(r[key]);
const saleDue = (s) => (s.total || 0) - (s.paid || 0);
const of = (rows, test) => (rows || []).filter(test);

function closingOf(db, day) {
  const sales = of(db.sales, (s) => s.date === day);
  const paid = sum(sales, num('paid'));
  const purchases = sum(of(db.purchases, (r) => r.date === day), num('total'));
  const expenses = sum(of(db.expenses, (r) => r.date === day), num('amount'));
  return {
    count: sales.length, total: sum(sales, num('total')), paid, due: sum(sales, saleDue), purchases, expenses,
    net: paid - purchases - expenses,
  };
}

// The first catalogue product whose Bengali or English name occurs in the text.
function costOf(products, sale) {
  const p = products.find((q) => [q.nameBn, q.nameEn].some((n) => typeof n === 'string' && n !== '' &&
    typeof sale.product === 'string' && sale.product.normalize('NFC').includes(n.normalize('NFC'))));
  return p ? Number(p.buy) * (Number(sale.qty) || 1) : 0;
}

function monthsOf(db, today) {
  const out = [];
  const at = new Date(`${today.slice(0, 7)}-01T00:00:00Z`);
  for (let i = 0; i < 12; i++) {
    const m = new Date(Date.UTC(at.getUTCFullYear(), at.getUTCMonth() - i, 1)).toISOString().slice(0, 7);
    const inMonth = (r) => typeof r.date === 'string' && r.date.startsWith(`${m}-`);
    const sales = of(db.sales, inMonth);
    const total = sum(sales, num('total'));
    const expenses = sum(of(db.expenses, inMonth), num('amount'));
    const cost = sum(sales, (s) => costOf(db.products || [], s));
    out.push({
      month: m, total, paid: sum(sales, num('paid')), due: sum(sales, saleDue),
      purchases: sum(of(db.purchases, inMonth), num('total')), expenses, profit: Math.max(0, total - cost - expenses),
    });
  }
  return out;
}

// Groups by the product text as the searches compare texts: lowered, in one Unicode form, Bengali
// digits as ASCII, ends trimmed and runs of spaces as one; blank texts and non-texts left out.
// A text that is one of a catalogue product's names (so compared; the first product of a name)
// counts as that product, whichever of its names it is.
// A group shows its most frequent spelling, the first of equally frequent ones.
const sellerKey = (t) => t.toLowerCase().replace(/[০-৯]/g, (d) => String(d.charCodeAt(0) - 0x09E6)).normalize('NFC').replace(/\s+/g, ' ').trim();
function sellersOf(db) {
  const groups = new Map();
  const products = db.products || [];
  for (const s of db.sales || []) {
    if (typeof s.product !== 'string' || s.product.trim() === '') continue;
    const own = products.findIndex((p) => [p.nameBn, p.nameEn].some((n) => typeof n === 'string' && n.trim() !== '' && sellerKey(n) === sellerKey(s.product)));
    const key = own >= 0 ? `product ${own}` : `text ${sellerKey(s.product)}`;
    if (!groups.has(key)) groups.set(key, { spellings: new Map(), qty: 0, total: 0, order: groups.size });
    const g = groups.get(key);
    g.spellings.set(s.product, (g.spellings.get(s.product) || 0) + 1);
    g.qty += Number(s.qty);
    g.total += Number(s.total);
  }
  for (const g of groups.values()) {
    g.text = [...g.spellings].reduce((best, next) => (next[1] > best[1] ? next : best))[0];
  }
  const rank = (g) => (Number.isNaN(g.total) ? -Infinity : g.total);
  return [...groups.values()].sort((a, b) => rank(b) - rank(a) || a.order - b.order).slice(0, 10);
}

function thirtyDaysOf(db, today) {
  const end = Date.parse(`${today}T00:00:00Z`);
  return Array.from({ length: 30 }, (_, i) => {
    const date = new Date(end - (29 - i) * 86400000).toISOString().slice(0, 10);
    return { date, ...closingOf(db, date) };
  });
}

// ---- How the page writes figures ------------------------------------------------------------

const bnFormat = new Intl.NumberFormat('bn-BD');
const money = (n) => `৳ ${bnFormat.format(Number.isNaN(n) ? 0 : n)}`;
const count = (n, lang) => (lang === 'bn' ? bnFormat.format(n) : n.toLocaleString('en-US'));
const BN_MONTHS = new Intl.DateTimeFormat('bn-BD', { month: 'long', year: 'numeric', timeZone: 'UTC' });
const EN_MONTHS = new Intl.DateTimeFormat('en-US', { month: 'long', year: 'numeric', timeZone: 'UTC' });
const monthName = (m, lang) => (lang === 'bn' ? BN_MONTHS : EN_MONTHS).format(new Date(`${m}-15T00:00:00Z`));
// A number written in either digits, with grouping commas.
const readNumber = (text) => Number(text.replace(/[০-৯]/g, (d) => String(d.charCodeAt(0) - 0x09e6)).replace(/,/g, ''));

// ---- Small shops ----------------------------------------------------------------------------

const sale = (date, fields) => ({ id: `S-${date}`, date, customer: 'ক', product: 'চাল', qty: 1, total: 100, paid: 100, ...fields });
const purchase = (date, total) => ({ id: `P-${date}`, date, supplier: 'স', product: 'চাল', qty: 1, total });
const expense = (date, amount) => ({ id: `E-${date}`, date, category: 'ভাড়া', note: '', amount });
const rice = product({ id: 'R', nameBn: 'চাল', nameEn: 'Rice', buy: 40 });
// One product each, typed as a counter types it: spaces at the ends, another case, the other digits.
const SPELLINGS = {
  products: [],
  sales: [
    sale('2026-06-01', { id: 'a', product: 'চিনি', total: 880, qty: 2 }),
    sale('2026-06-01', { id: 'b', product: 'চিনি ', total: 880, qty: 2 }),
    sale('2026-06-01', { id: 'c', product: ' চিনি', total: 440, qty: 1 }),
    sale('2026-06-01', { id: 'd', product: 'Dal', total: 100 }),
    sale('2026-06-01', { id: 'e', product: 'dal', total: 100 }),
    sale('2026-06-01', { id: 'f', product: 'DAL ', total: 100 }),
    sale('2026-06-01', { id: 'g', product: 'dal', total: 100 }),
    sale('2026-06-01', { id: 'h', product: 'চা  ৫০০', total: 50 }),
    sale('2026-06-01', { id: 'i', product: 'চা 500', total: 50 }),
    sale('2026-06-01', { id: 'j', product: 'চা 500', total: 50 }),
  ],
  purchases: [],
  customers: [],
  suppliers: [],
  expenses: [],
};
const tea = product({ id: 'T', nameBn: 'চা', nameEn: 'Tea', buy: 5 });
// Two spellings of one name: য় as one code point, and as য with the nukta.
const SALT_ONE = 'আ\u09DFোডিন লবণ';
const SALT_TWO = 'আ\u09AF\u09BCোডিন লবণ';
const salt = product({ id: 'S', nameBn: SALT_ONE, nameEn: 'Salt', buy: 30 });

// Each shop: its day (today), the stored lists, and the closing days to look at (today first).
const SHOPS = [
  {
    name: 'an empty shop',
    today: '2026-06-01',
    db: { products: [], sales: [], purchases: [], customers: [], suppliers: [], expenses: [] },
    days: ['2026-06-01'],
  },
  {
    name: 'one day of trading',
    today: '2026-06-01',
    db: {
      products: [rice, tea],
      sales: [
        sale('2026-06-01', { id: 'a', product: 'চাল', qty: 5, total: 360, paid: 360 }),
        sale('2026-06-01', { id: 'b', product: 'চা', qty: 2, total: 220, paid: 100 }),
        sale('2026-06-01', { id: 'c', product: 'Rice', qty: 1, total: 75, paid: 0 }),
      ],
      purchases: [purchase('2026-06-01', 3400)],
      customers: [],
      suppliers: [],
      expenses: [expense('2026-06-01', 700), expense('2026-06-01', 900)],
    },
    days: ['2026-06-01', '2026-05-31'],
  },
  {
    name: 'a month boundary',
    today: '2026-06-01',
    db: {
      products: [rice],
      sales: [
        sale('2026-05-31', { id: 'a', total: 500, paid: 200, qty: 2 }),
        sale('2026-06-01', { id: 'b', total: 150, paid: 150 }),
        sale('2026-05-01', { id: 'c', total: 40, paid: 40 }),
        sale('2026-04-30', { id: 'd', total: 1000, paid: 1000, qty: 10 }),
        sale('2025-06-30', { id: 'old', total: 999, paid: 999 }), // thirteen months back: in no row
      ],
      purchases: [purchase('2026-05-31', 1200), purchase('2026-06-01', 80)],
      customers: [],
      suppliers: [],
      expenses: [expense('2026-05-31', 50), expense('2026-04-30', 10)],
    },
    days: ['2026-06-01', '2026-05-31'],
  },
  {
    name: 'a year boundary',
    today: '2027-01-01',
    db: {
      products: [tea],
      sales: [
        sale('2026-12-31', { id: 'a', product: 'চা', total: 300, paid: 250, qty: 3 }),
        sale('2027-01-01', { id: 'b', product: 'চা', total: 20, paid: 20, qty: 0 }),
        sale('2026-02-01', { id: 'c', product: 'চা', total: 7, paid: 7 }), // the twelfth month back
        sale('2026-01-31', { id: 'd', product: 'চা', total: 8, paid: 8 }), // the thirteenth
      ],
      purchases: [purchase('2026-12-31', 100)],
      customers: [],
      suppliers: [],
      expenses: [expense('2027-01-01', 5)],
    },
    days: ['2027-01-01', '2026-12-31'],
  },
  {
    name: 'negative and fractional amounts',
    today: '2026-06-01',
    db: {
      products: [rice],
      sales: [
        sale('2026-06-01', { id: 'a', total: 12.5, paid: 20 }), // paid beyond its total: a due of -7.5
        sale('2026-06-01', { id: 'b', total: -50, paid: -50 }), // money given back
        sale('2026-06-01', { id: 'c', total: 0.1, paid: 0.2 }),
        sale('2026-05-30', { id: 'd', total: 1234567.891, paid: 0.009 }),
      ],
      purchases: [purchase('2026-06-01', 0.25)],
      customers: [],
      suppliers: [],
      expenses: [expense('2026-06-01', -3), expense('2026-05-30', 1.5)],
    },
    days: ['2026-06-01', '2026-05-30'],
  },
  {
    name: 'sales whose texts name no product, and texts in two cases and two spellings',
    today: '2026-06-01',
    db: {
      products: [rice, tea, salt],
      sales: [
        sale('2026-06-01', { id: 'a', product: 'তেল ও ডাল', total: 650, paid: 650, qty: 3 }),
        sale('2026-06-01', { id: 'b', product: '', total: 70, paid: 70 }),
        sale('2026-06-01', { id: 'c', product: '   ', total: 30, paid: 0 }),
        sale('2026-06-01', { id: 'd', product: 'TEA', total: 10, paid: 10, qty: 2 }),
        sale('2026-06-01', { id: 'e', product: 'Tea', total: 15, paid: 15, qty: 3 }),
        sale('2026-06-01', { id: 'f', product: SALT_TWO, total: 42, paid: 42 }),
        sale('2026-06-01', { id: 'g', product: SALT_ONE, total: 42, paid: 0, qty: 2 }),
        sale('2026-05-31', { id: 'h', product: 'কিছু না', total: 5, paid: 5 }),
      ],
      purchases: [],
      customers: [],
      suppliers: [],
      expenses: [],
    },
    days: ['2026-06-01'],
  },
  {
    name: 'one product typed with spaces, cases and digits of both keyboards',
    today: '2026-06-01',
    db: SPELLINGS,
    days: ['2026-06-01'],
  },
  {
    name: 'more than ten product texts, and a sale without a total',
    today: '2026-06-01',
    db: {
      products: [rice],
      sales: [
        ...Array.from({ length: 12 }, (_, i) => sale('2026-06-01', { id: `s${i}`, product: `পণ্য ${i}`, total: (i % 5) * 10, paid: 0 })),
        { id: 'x', date: '2026-05-20', customer: 'ক', product: 'মোট নেই', qty: 1, paid: 5 },
      ],
      purchases: [],
      customers: [],
      suppliers: [],
      expenses: [],
    },
    days: ['2026-06-01', '2026-05-20'],
  },
];

// ---- Reading the page -----------------------------------------------------------------------

/** The date field of the day's closing, found by its label in either language. */
function closingDay(page) {
  return page.getByLabel(/^(হিসাবের দিন|Day of the closing)$/);
}

async function closingShown(page) {
  return page.locator('#main .closingfigures dd').allTextContents();
}

function closingExpected(db, day, lang) {
  const c = closingOf(db, day);
  return [count(c.count, lang), money(c.total), money(c.paid), money(c.due), money(c.purchases), money(c.expenses), money(c.net)];
}

async function bodyRows(locator) {
  return locator.locator('tbody tr').evaluateAll((rows) => rows.map((r) => Array.from(r.cells, (c) => c.textContent)));
}

/**
 * The chart as drawn: the amount axis (label values and their heights), the day axis labels, and
 * per day group the value each bar part stands for, read back from its geometry through the axis.
 */
async function chartShown(page) {
  const drawn = await page.locator('#main svg.chart').evaluate((svg) => ({
    ticks: Array.from(svg.querySelectorAll('.amounts text'), (t) => [t.textContent, Number(t.getAttribute('y'))]),
    days: Array.from(svg.querySelectorAll('.days text'), (t) => t.textContent),
    bars: Array.from(svg.querySelectorAll('.bars > g'), (g) => ({
      date: g.getAttribute('data-day'),
      parts: Array.from(g.querySelectorAll('rect'), (r) => ({
        part: r.getAttribute('class'), y: Number(r.getAttribute('y')), height: Number(r.getAttribute('height')),
      })),
    })),
  }));
  const values = drawn.ticks.map(([text, y]) => [readNumber(text), y]);
  const [v0, y0] = values[0];
  const [v1, y1] = values[values.length - 1];
  const perUnit = (y0 - y1) / (v1 - v0); // pixels per taka, upwards
  const zero = y0 + v0 * perUnit;
  const bars = drawn.bars.map((b) => {
    // Parts stack from zero: positive parts upwards in order, negative ones downwards.
    let up = zero;
    let down = zero;
    const out = { date: b.date };
    for (const p of b.parts) {
      const top = p.y;
      const bottom = p.y + p.height;
      if (Math.abs(bottom - up) < 0.02 && p.height > 0) {
        out[p.part] = p.height / perUnit;
        up = top;
      } else if (Math.abs(top - down) < 0.02 && p.height > 0) {
        out[p.part] = -p.height / perUnit;
        down = bottom;
      } else {
        out[p.part] = p.height === 0 ? 0 : NaN; // a part that does not start where the stack ends
      }
    }
    return out;
  });
  // Positions are written to a hundredth of a pixel: a part may be off by a few hundredths.
  return { ticks: values, days: drawn.days, bars, tolerance: 0.03 / perUnit };
}

// ---- Tests ----------------------------------------------------------------------------------

test.describe('figures against the rules', () => {
  for (const shop of SHOPS) {
    for (const lang of ['bn', 'en']) {
      test(`${shop.name} (${lang}): closing, chart, twelve months and best sellers`, async ({ page }) => {
        await fixClock(page, `${shop.today}T10:00:00Z`);
        await openApp(page, { db: shop.db, lang });
        await goTo(page, 'reports');
        const main = page.locator('#main');

        // The closing starts at today; each other day is chosen through the date field.
        await expect(closingDay(page)).toHaveValue(shop.today);
        for (const day of shop.days) {
          await closingDay(page).fill(day);
          await expect(main.locator('.closingdate')).toHaveText(day);
          expect(await closingShown(page), day).toEqual(closingExpected(shop.db, day, lang));
        }

        // Thirty days ending today: each bar part stands for the day's paid and due.
        const expected = thirtyDaysOf(shop.db, shop.today);
        const chart = await chartShown(page);
        expect(chart.bars.map((b) => b.date)).toEqual(expected.map((d) => d.date));
        expect(chart.days).toEqual(expected.map((d) => count(Number(d.date.slice(8)), lang)));
        chart.bars.forEach((b, i) => {
          const d = expected[i];
          for (const part of ['paid', 'due']) {
            const want = Number.isNaN(d[part]) ? 0 : d[part];
            expect(Math.abs(b[part] - want), `${d.date} ${part}: drawn ${b[part]}, figure ${want}`).toBeLessThanOrEqual(chart.tolerance);
          }
        });
        // The amount axis covers every bar and zero, with labels in the interface's digits.
        const labels = await main.locator('svg.chart .amounts text').allTextContents();
        expect(labels.every((t) => (lang === 'bn' ? !/[0-9]/.test(t) : !/[০-৯]/.test(t)))).toBe(true);
        expect(chart.ticks.map((t) => t[0])).toContain(0);
        // The same figures as a table for assistive technology.
        expect(await bodyRows(main.locator('table.onlyread'))).toEqual(
          expected.map((d) => [d.date, money(d.total), money(d.paid), money(d.due)]));

        // Twelve months, newest first.
        const months = monthsOf(shop.db, shop.today);
        expect(await bodyRows(main.locator('.months table'))).toEqual(months.map((m) => [
          monthName(m.month, lang), money(m.total), money(m.paid), money(m.due), money(m.purchases), money(m.expenses), money(m.profit),
        ]));

        // The ten best sellers.
        const sellers = sellersOf(shop.db);
        if (sellers.length === 0) {
          await expect(main.locator('.sellers .notice')).toHaveText(lang === 'bn' ? 'এখনও কোনো বিক্রি নেই' : 'No sales yet');
        } else {
          expect(await bodyRows(main.locator('.sellers table'))).toEqual(sellers.map((g, i) => [
            count(i + 1, lang), g.text, count(Number.isNaN(g.qty) ? 0 : g.qty, lang), money(g.total),
          ]));
        }
      });
    }
  }

  test('the rules give what a shopkeeper would work out by hand', () => {
    // The direct reading above, pinned on two shops, so that it cannot drift with the page.
    const oneDay = SHOPS[1].db;
    expect(closingOf(oneDay, '2026-06-01')).toEqual({ count: 3, total: 655, paid: 460, due: 195, purchases: 3400, expenses: 1600, net: -4540 });
    const texts = SHOPS[5].db;
    expect(sellersOf(texts).map((g) => [g.text, g.qty, g.total])).toEqual([
      ['তেল ও ডাল', 3, 650], [SALT_TWO, 3, 84], ['TEA', 5, 25], ['কিছু না', 1, 5],
    ]);
    expect(sellersOf(SPELLINGS).map((g) => [g.text, g.qty, g.total])).toEqual([['চিনি', 5, 2200], ['dal', 4, 400], ['চা 500', 3, 150]]);
    // Rice sold as "চাল" and as "Rice" is one product: 6 for 435.
    expect(sellersOf(oneDay).map((g) => [g.text, g.qty, g.total])).toEqual([['চাল', 6, 435], ['চা', 2, 220]]);
    // December: 300 of sales less 3 tea at 5 and nothing spent; January: 20 less one tea at 5 (a quantity of 0 is one) less 5.
    expect(monthsOf(SHOPS[3].db, '2027-01-01').slice(0, 2).map((m) => [m.month, m.profit])).toEqual([['2027-01', 10], ['2026-12', 285]]);
    expect(monthsOf(SHOPS[3].db, '2027-01-01')[11].month).toBe('2026-02');
  });

  test('the cost estimate follows a new buying price and a renamed product between two draws', async ({ page }) => {
    await fixClock(page, '2026-06-01T10:00:00Z');
    const db = {
      products: [product({ id: 'T', nameBn: 'চা', nameEn: 'Tea', buy: 5 })],
      sales: [sale('2026-06-01', { product: 'চা', qty: 2, total: 100 })], purchases: [], customers: [], suppliers: [], expenses: [],
    };
    await openApp(page, { db });
    const profit = async () => {
      await goTo(page, 'reports');
      return (await statCards(page))[1][1];
    };
    const edit = async (fields) => {
      await goTo(page, 'products');
      await editProduct(page, 'T', fields);
      await expect(page.locator('#modalRoot')).toBeEmpty();
    };
    expect(await profit()).toBe('৳ ৯০');
    await edit({ pbuy: '20' });
    expect(await profit()).toBe('৳ ৬০');
    await edit({ pbn: 'কফি', pen: 'Coffee' });
    expect(await profit()).toBe('৳ ১০০');
    // The month's profit follows too.
    await expect(page.locator('#main .months tbody tr').first().locator('td').last()).toHaveText('৳ ১০০');
  });

  test('the figure cards stay as they were beside the new blocks, without an empty caption', async ({ page }) => {
    await fixClock(page, '2026-06-01T10:00:00Z');
    await openApp(page);
    await goTo(page, 'reports');
    expect(await statCards(page)).toEqual([
      ['বিক্রির সারাংশ', '৳ ১,৪০০', null],
      ['আনুমানিক লাভ', '৳ ০', null],
      ['স্টক মূল্য', '৳ ২৬,২৭০', null],
      ['গ্রাহক বাকি', '৳ ২,৫৯০', null],
    ]);
  });
});

test.describe('the closing day', () => {
  const db = SHOPS[2].db; // a month boundary: figures on both days

  test('choosing a day redraws only the closing, and the field keeps focus', async ({ page }) => {
    await fixClock(page, '2026-06-01T10:00:00Z');
    await openApp(page, { db, lang: 'en' });
    await goTo(page, 'reports');
    await expect(page.locator('#closingTitle')).toHaveText("The day's closing 2026-06-01");
    // Marks on what must not be drawn again.
    await page.evaluate(() => {
      for (const el of document.querySelectorAll('#main .cards, #main svg.chart, #main .months table, #closingDay')) el.__kept = true;
    });
    await closingDay(page).fill('2026-05-31');
    await expect(page.locator('#closingTitle')).toHaveText("The day's closing 2026-05-31");
    expect(await closingShown(page)).toEqual(closingExpected(db, '2026-05-31', 'en'));
    expect(await page.evaluate(() => Array.from(
      document.querySelectorAll('#main .cards, #main svg.chart, #main .months table, #closingDay'), (el) => el.__kept === true)))
      .toEqual([true, true, true, true]);
    await expect(closingDay(page)).toBeFocused();
  });

  test('a chosen day holds across a change of language and another window\'s write, until the page is opened again', async ({ context, page }) => {
    await fixClock(page, '2026-06-01T10:00:00Z');
    await openApp(page, { db, lang: 'en' });
    await goTo(page, 'reports');
    await closingDay(page).fill('2026-05-31');
    await expect(page.locator('#closingTitle')).toContainText('2026-05-31');

    await page.getByRole('button', { name: /^বাংলা/ }).click();
    await expect(page.locator('#closingTitle')).toHaveText('দিনের শেষ হিসাব 2026-05-31');
    await expect(closingDay(page)).toHaveValue('2026-05-31');
    expect(await closingShown(page)).toEqual(closingExpected(db, '2026-05-31', 'bn'));

    // Another window adds a purchase today: the page follows it, the chosen day stays.
    const other = await context.newPage();
    await other.goto('./');
    await expect(other.locator('#nav .navbtn')).toHaveCount(13);
    answerDialogs(other);
    await goTo(other, 'purchase');
    await addRecord(other, { supplier: 'স', product: 'চাল', qty: 1, total: 321 });
    await expect(other.locator('#modalRoot')).toBeEmpty();
    const stored = await readDB(other);
    await expect(page.locator('#main .months tbody tr').first().locator('td').nth(4)).toHaveText(money(80 + 321));
    await expect(closingDay(page)).toHaveValue('2026-05-31');
    expect(await closingShown(page)).toEqual(closingExpected(stored, '2026-05-31', 'bn'));
    await closingDay(page).fill('2026-06-01');
    expect(await closingShown(page)).toEqual(closingExpected(stored, '2026-06-01', 'bn'));

    await closingDay(page).fill('2026-05-31');
    await goTo(page, 'sales');
    await goTo(page, 'reports');
    await expect(closingDay(page)).toHaveValue('2026-06-01');
  });

  test('a field emptied or half typed leaves the day shown as it was', async ({ page }) => {
    await fixClock(page, '2026-06-01T10:00:00Z');
    await openApp(page, { db, lang: 'en' });
    await goTo(page, 'reports');
    await closingDay(page).fill('2026-05-31');
    const shown = await closingShown(page);
    await closingDay(page).focus();
    await page.keyboard.press('Backspace'); // clears the focused part of the date
    await closingDay(page).dispatchEvent('change');
    await expect(page.locator('#closingTitle')).toContainText('2026-05-31');
    expect(await closingShown(page)).toEqual(shown);
  });

  test('a day chosen, then the field emptied: a change of language draws no note of another window', async ({ page }) => {
    await fixClock(page, '2026-06-01T10:00:00Z');
    await openApp(page, { db, lang: 'bn' });
    await goTo(page, 'reports');
    await closingDay(page).fill('2026-12-10');
    await expect(page.locator('#closingTitle')).toHaveText('দিনের শেষ হিসাব 2026-12-10');
    await closingDay(page).fill('');
    await expect(closingDay(page)).toHaveValue('');

    await page.getByRole('button', { name: /^English/ }).click();
    // The page is drawn in English with the day still chosen; nothing was saved anywhere else.
    await expect(page.locator('#closingTitle')).toHaveText("The day's closing 2026-12-10");
    await expect(page.locator('#main .stale')).toHaveText([]);
  });
});

// ---- Look, paper and assistive technology ---------------------------------------------------

// A month of trading for the chart: every day some sales, some on credit, and one refund.
function monthShop() {
  const sales = [];
  for (let i = 0; i < 45; i++) {
    const date = new Date(Date.UTC(2026, 4, 18 + i)).toISOString().slice(0, 10);
    if (i % 7 === 3) continue;
    sales.push(sale(date, { id: `a${i}`, product: ['চাল', 'চা', SALT_ONE, 'মসুর ডাল'][i % 4], qty: 1 + (i % 3), total: 400 + ((i * 137) % 900), paid: 300 + ((i * 61) % 500) }));
  }
  sales.push(sale('2026-06-20', { id: 'refund', total: -150, paid: -150 }));
  return {
    products: [rice, tea, salt], sales, customers: [], suppliers: [],
    purchases: [purchase('2026-07-01', 2500)], expenses: [expense('2026-07-01', 300)],
    settings: { shop: 'Vantri Grocery Shop', phone: '', address: '' },
  };
}
const MONTH_DAY = '2026-07-01';

test.describe('look and paper', () => {
  for (const theme of ['dark', 'light']) {
    for (const lang of ['bn', 'en']) {
      test(`${theme}, ${lang}: paid and due bars in colours of their own, neither they nor the text in the panel's; the screen reader's table takes no room`, async ({ page }) => {
        await page.setViewportSize({ width: 1280, height: 1600 });
        await fixClock(page, `${MONTH_DAY}T10:00:00Z`);
        await openApp(page, { db: monthShop(), lang, theme });
        await goTo(page, 'reports');
        const fills = await page.locator('#main svg.chart').evaluate((svg) => {
          const fill = (sel) => getComputedStyle(svg.querySelector(sel)).fill;
          return { paid: fill('rect.paid'), due: fill('rect.due'), text: fill('text'), panel: getComputedStyle(svg.closest('.panel')).backgroundColor };
        });
        expect(fills.paid).not.toBe(fills.due);
        expect(new Set([fills.paid, fills.due, fills.text]).has(fills.panel)).toBe(false);
        // The screen reader's table takes no room on screen.
        const box = await page.locator('#main table.onlyread').boundingBox();
        expect(box.width * box.height).toBeLessThanOrEqual(1);
      });
    }
  }

  test('on paper: black and white bars, the day named instead of the field, no hidden table; the printed file', async ({ page }, testInfo) => {
    await fixClock(page, `${MONTH_DAY}T10:00:00Z`);
    await openApp(page, { db: monthShop(), lang: 'en' });
    await goTo(page, 'reports');
    await closingDay(page).fill('2026-06-30');
    await page.emulateMedia({ media: 'print' });
    await expect(page.locator('#closingDay')).toBeHidden();
    await expect(page.locator('#main table.onlyread')).toBeHidden();
    await expect(page.locator('#closingTitle')).toHaveText("The day's closing 2026-06-30");
    const fills = await page.locator('#main svg.chart').evaluate((svg) => {
      const cs = (sel) => getComputedStyle(svg.querySelector(sel));
      return [cs('rect.paid').fill, cs('rect.due').fill, cs('rect.due').stroke, cs('text').fill];
    });
    expect(fills).toEqual(['rgb(0, 0, 0)', 'rgb(255, 255, 255)', 'rgb(0, 0, 0)', 'rgb(0, 0, 0)']);
    // The legend's swatches as the bars: paid filled black, due outlined in black.
    const swatches = await page.locator('#main .swatch').evaluateAll((els) => els.map((el) => {
      const cs = getComputedStyle(el);
      return [el.className, cs.borderTopColor, cs.borderTopWidth];
    }));
    expect(swatches).toEqual([['swatch paid', 'rgb(0, 0, 0)', '6px'], ['swatch due', 'rgb(0, 0, 0)', '1px']]);

    const file = testInfo.outputPath('reports.pdf');
    await page.pdf({ path: file, format: 'A4' });
    const text = execFileSync('pdftotext', ['-layout', '-enc', 'UTF-8', file, '-'], { encoding: 'utf8' });
    for (const seen of ["The day's closing 2026-06-30", 'Sales over the last 30 days', 'The last twelve months', 'July 2026',
      'June 2026', 'The ten best sellers', 'Came in less went out']) {
      expect(text, seen).toContain(seen);
    }
    expect(text).not.toContain('Day of the closing');
  });
});

// After an archive the figures cover what the page says they cover: the records from the cut on.
// A sale before it that is kept for its due counts in the dues only; a day or a month before it
// shows as archived, with no figures of its own.
test.describe('after an archive', () => {
  const CUT = '2026-03-01';
  const TODAY = '2026-03-15';
  const shop = {
    products: [rice, tea],
    sales: [
      sale('2026-02-20', { id: 'kept', qty: 2, total: 300, paid: 100 }), // before the cut, with a due: stays
      sale('2026-02-25', { id: 'gone', product: 'চা', total: 200, paid: 200 }), // archived
      sale('2026-03-05', { id: 'c', qty: 3, total: 400, paid: 400 }),
      sale('2026-03-10', { id: 'd', product: 'Tea', total: 500, paid: 300 }),
    ],
    purchases: [purchase('2026-02-10', 1000), purchase('2026-03-06', 600)],
    customers: [{ id: 'C1', name: 'ক', phone: '017', area: '', due: 400 }],
    suppliers: [],
    expenses: [expense('2026-02-28', 700), expense('2026-03-07', 100)],
    settings: { shop: 'দোকান', phone: '', address: '' },
  };
  // The records from the cut on: what every figure after the archive is of.
  const covered = { ...shop, sales: shop.sales.slice(2), purchases: shop.purchases.slice(1), expenses: shop.expenses.slice(1) };
  const ARCHIVED = 'Archived';

  async function shown(page) {
    const main = page.locator('#main');
    return {
      cards: (await statCards(page)).map((c) => c[1]),
      months: await bodyRows(main.locator('.months table')),
      days: await bodyRows(main.locator('table.onlyread')),
      sellers: await bodyRows(main.locator('.sellers table')),
      archivedBars: await main.locator('svg.chart .bars > g[data-archived] rect.archived').count(),
      summary: await main.locator('#thirtySummary').textContent(),
    };
  }

  function expected(db, from) {
    const before = (date) => from && date < from;
    const revenue = sum(db.sales, num('total'));
    const cost = sum(db.sales, (x) => costOf(db.products, x));
    const spent = sum(db.expenses, num('amount'));
    return {
      cards: [money(revenue), money(Math.max(0, revenue - cost - spent)), money(sum(db.products, (q) => q.buy * q.qty)), money(400)],
      months: monthsOf(db, TODAY).map((m) => (before(`${m.month}-31`)
        ? [monthName(m.month, 'en'), ARCHIVED, '—', '—', '—', '—', '—']
        : [monthName(m.month, 'en'), money(m.total), money(m.paid), money(m.due), money(m.purchases), money(m.expenses), money(m.profit)])),
      days: thirtyDaysOf(db, TODAY).map((d) => (before(d.date) ? [d.date, ARCHIVED] : [d.date, money(d.total), money(d.paid), money(d.due)])),
      sellers: sellersOf(db).map((g, i) => [count(i + 1, 'en'), g.text, count(g.qty, 'en'), money(g.total)]),
    };
  }

  test('every card, month, chart day, closing day and best seller, before and after', async ({ page }) => {
    await fixClock(page, `${TODAY}T10:00:00Z`);
    await standInPicker(page, 'file');
    await openApp(page, { lang: 'en', db: shop });
    const dialogs = answerDialogs(page);
    await goTo(page, 'reports');
    const was = await shown(page);
    expect(was).toMatchObject(expected(shop, null));
    expect(was.cards.slice(0, 2)).toEqual(['৳ ১,৪০০', '৳ ৩৯০']); // 1,400 less a cost of 210 and 800 spent
    expect(was.archivedBars).toBe(0);
    await closingDay(page).fill('2026-02-20');
    expect(await closingShown(page)).toEqual(closingExpected(shop, '2026-02-20', 'en'));

    await archiveBefore(page, CUT);
    await page.getByRole('button', { name: 'Archive to a file' }).click();
    await expect.poll(() => dialogs.messages.length).toBe(1);
    expect((await readDB(page)).sales.map((x) => x.id)).toEqual(['kept', 'c', 'd']);
    await goTo(page, 'reports');
    const now = await shown(page);
    const want = expected(covered, CUT);
    expect(now).toMatchObject(want);
    // By hand: 900 of sales from the cut on less a cost of 3 rice at 40 and a tea at 5, less 100 spent.
    expect(now.cards.slice(0, 2)).toEqual(['৳ ৯০০', '৳ ৬৭৫']);
    expect(now.sellers).toEqual([['1', 'Tea', '1', '৳ ৫০০'], ['2', 'চাল', '3', '৳ ৪০০']]);
    expect(now.months.slice(0, 2)).toEqual([
      ['March 2026', '৳ ৯০০', '৳ ৭০০', '৳ ২০০', '৳ ৬০০', '৳ ১০০', '৳ ৬৭৫'],
      ['February 2026', ARCHIVED, '—', '—', '—', '—', '—']]);
    expect(now.archivedBars).toBe(15); // 14 to 28 February
    expect(now.summary).toBe('2026-03-01 to 2026-03-15: sales ৳ ৯০০, paid ৳ ৭০০, due ৳ ২০০. Highest day 2026-03-10, ৳ ৫০০. ' +
      'The days before 2026-03-01 were archived to a file.');
    // The kept sale's due is still in the dues; its day has no closing of its own.
    await expect(page.locator('#main .closingarchived')).toHaveCount(0);
    await closingDay(page).fill('2026-02-20');
    await expect(page.locator('#main .closingarchived')).toHaveText(
      'The records of 2026-02-20 were archived to a file; this day has no figures here.');
    await closingDay(page).fill('2026-03-10');
    expect(await closingShown(page)).toEqual(closingExpected(covered, '2026-03-10', 'en'));
  });
});
