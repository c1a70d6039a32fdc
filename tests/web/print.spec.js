// Printing: the print button of every page heading, the pages as print media lays them out, and
// printed files read back as text (poppler's pdftotext), page by page.
const { execFileSync } = require('child_process');
const fs = require('fs');
const { test, expect } = require('@playwright/test');
const { HOSTILE, openApp, fixClock, product, goTo, addRecord } = require('./helpers');

const NOON = '2026-06-01T10:00:00Z';
// An A4 sheet less the stylesheet's 12 mm margins on either side, in CSS pixels.
const PAPER_WIDTH = Math.floor(((210 - 24) / 25.4) * 96);

// Each page's heading actions, in English: the described ones, then the print button.
const HEADINGS = [
  ['dashboard', ['Print']],
  ['products', ['＋ Add Product', 'Print']],
  ['stock', ['Print']],
  ['purchase', ['＋ Add New', 'Print']],
  ['sales', ['＋ Add New', 'Print']],
  ['customers', ['＋ Add New', 'Print']],
  ['suppliers', ['＋ Add New', 'Print']],
  ['dues', ['Print']],
  ['expiry', ['Print']],
  ['expenses', ['＋ Add New', 'Print']],
  ['reports', ['Print']],
  ['backup', ['Print']],
  ['settings', ['Print']],
];

// Replaces the browser's print dialog with a counter.
async function countPrints(page) {
  await page.addInitScript(() => {
    window.__prints = 0;
    window.print = () => { window.__prints += 1; };
  });
}

test.describe('print button', () => {
  test('every page heading ends with a print button that opens the browser\'s print, in both languages', async ({ page }) => {
    await countPrints(page);
    await openApp(page, { lang: 'en' });
    let prints = 0;
    for (const [key, actions] of HEADINGS) {
      await goTo(page, key);
      const buttons = page.locator('#main .pagehead .toolbar button');
      await expect(buttons, key).toHaveText(actions);
      await buttons.last().click();
      prints += 1;
      expect(await page.evaluate(() => window.__prints), key).toBe(prints);
      // The shop line is for paper only.
      await expect(page.locator('#main .printline'), key).toBeHidden();
    }
    await page.getByRole('button', { name: 'বাংলা' }).click();
    for (const [key] of HEADINGS) {
      await goTo(page, key);
      await expect(page.locator('#main .pagehead .toolbar button').last(), key).toHaveText('প্রিন্ট');
    }
    // A page drawn again after a change keeps a working button (the listener is not per page).
    await goTo(page, 'customers');
    await addRecord(page, { name: 'নতুন', phone: '01', area: 'হাট', due: 5 });
    await page.getByRole('button', { name: 'প্রিন্ট' }).click();
    expect(await page.evaluate(() => window.__prints)).toBe(prints + 1);
  });
});

// A shop whose tables are longer than a sheet, with a stored picture and long unbroken texts.
function longShop() {
  const long = 'x'.repeat(120);
  return {
    products: [
      product({ id: 'P1', nameEn: long, company: long, code: long, expiry: '2026-07-01' }),
      product({ id: 'P2', nameEn: 'Salt', qty: 1, expiry: '2026-06-20' }),
    ],
    sales: Array.from({ length: 80 }, (_, i) => ({
      id: `INV-${i}`, date: '2026-06-01', customer: i === 3 ? long : `Customer ${i}`, product: 'Rice', qty: 1, total: 100, paid: 40,
    })),
    purchases: [{ id: 'PUR-1', date: '2026-06-01', supplier: long, product: 'Rice', qty: 5, total: 300 }],
    customers: Array.from({ length: 60 }, (_, i) => ({ id: `C${i}`, name: `Customer ${i}`, phone: '017', area: long, due: 10 })),
    suppliers: [{ id: 'S1', name: 'Dealer', phone: '018', due: 50 }],
    expenses: [{ id: 'E1', date: '2026-06-01', category: 'Rent', note: long, amount: 5000 }],
    settings: { shop: HOSTILE[0], phone: '', address: '' },
  };
}

// The pages with tables, and how many columns paper shows of each table (the catalogue's
// buttons-only column is left off).
const TABLE_PAGES = [
  ['dashboard', [7]], ['products', [7]], ['stock', [7]], ['expiry', [7]], ['sales', [7]], ['purchase', [6]],
  ['customers', [4]], ['suppliers', [3]], ['dues', [3, 3]], ['expenses', [4]],
];

// What print media shows of the page on show: elements whose text is not black or whose
// background is neither none nor white; each table's layout; cells past the paper's edges.
function printedLayout(page, width) {
  return page.evaluate((paper) => {
    const shown = (el) => el.getClientRects().length > 0;
    const offColour = [];
    for (const el of [document.documentElement, document.body, ...document.body.querySelectorAll('*')]) {
      if (!shown(el)) continue;
      const cs = getComputedStyle(el);
      const plainBack = ['rgba(0, 0, 0, 0)', 'rgb(255, 255, 255)'].includes(cs.backgroundColor) && cs.backgroundImage === 'none';
      if (cs.color !== 'rgb(0, 0, 0)' || !plainBack) offColour.push(`${el.tagName}.${el.className}: ${cs.color} on ${cs.backgroundColor} ${cs.backgroundImage}`);
    }
    const tables = Array.from(document.querySelectorAll('#main table'), (t) => {
      const rows = Array.from(t.querySelectorAll('tbody tr'));
      const cells = Array.from(t.querySelectorAll('th, td')).filter(shown);
      return {
        display: [getComputedStyle(t).display, getComputedStyle(t.tHead).display],
        columns: Array.from(t.tHead.rows[0].cells).filter(shown).length,
        rowStyles: [...new Set(rows.map((r) => {
          const cs = getComputedStyle(r);
          return `${cs.display} ${cs.contentVisibility} ${cs.breakInside}`;
        }))],
        outside: cells.filter((c) => {
          const r = c.getBoundingClientRect();
          return r.left < 0 || r.right > paper + 0.5;
        }).map((c) => c.textContent),
      };
    });
    const pictures = Array.from(document.querySelectorAll('#main img'), (img) => img.getBoundingClientRect())
      .filter((r) => r.width > 48 || r.height > 48).length;
    return { offColour, tables, pictures, scrollWidth: document.scrollingElement.scrollWidth };
  }, width);
}

test.describe('print media', () => {
  for (const theme of ['dark', 'light']) {
    test(`${theme}: black on white, no frame or controls, the shop line, and every column on the paper`, async ({ page }) => {
      await page.setViewportSize({ width: PAPER_WIDTH, height: 1000 });
      await fixClock(page, NOON);
      await openApp(page, { db: longShop(), lang: 'en', theme });
      // A dialog left open is not printed either. (At this width the navigation is a closed drawer.)
      await page.locator('#nav .navbtn[data-page="sales"]').dispatchEvent('click');
      await page.locator('#main [data-addsimple]').click();
      await page.emulateMedia({ media: 'print' });

      for (const [key, columns] of TABLE_PAGES) {
        // The navigation is hidden on paper; the page is chosen through its button all the same.
        await page.locator(`#nav .navbtn[data-page="${key}"]`).dispatchEvent('click');
        await expect(page.locator('#main .pagehead h2'), key).toBeVisible();
        for (const part of ['.windowbar', '.topbar', '.sidebar', '.modalback']) await expect(page.locator(part), `${key} ${part}`).toBeHidden();
        const controls = page.locator('#main button, #main input, #main select');
        for (let i = 0; i < await controls.count(); i++) await expect(controls.nth(i), key).toBeHidden();
        await expect(page.locator('#main .printline'), key).toBeVisible();
        await expect(page.locator('#main .printline'), key).toHaveText(`${HOSTILE[0]}2026-06-01`);

        const printed = await printedLayout(page, PAPER_WIDTH);
        expect(printed.offColour, key).toEqual([]);
        expect(printed.tables.map((t) => t.columns), key).toEqual(columns);
        for (const t of printed.tables) {
          expect(t.display, key).toEqual(['table', 'table-header-group']);
          expect(t.rowStyles, key).toEqual(t.rowStyles.length ? ['table-row visible avoid'] : []);
          expect(t.outside, key).toEqual([]);
        }
        expect(printed.pictures, key).toBe(0);
        expect(printed.scrollWidth, key).toBeLessThanOrEqual(PAPER_WIDTH);
      }

      // Back on screen, everything is as it was: the frame, the dialog, the grid rows.
      await page.emulateMedia({ media: 'screen' });
      await expect(page.locator('.topbar')).toBeVisible();
      await expect(page.locator('.modalback')).toBeVisible();
      expect(await page.locator('#main table').first().evaluate((t) => getComputedStyle(t).display)).toBe('block');
    });
  }
});

/** The text of each page of a PDF, as pdftotext lays it out. */
function pdfPages(file) {
  const text = execFileSync('pdftotext', ['-layout', '-enc', 'UTF-8', file, '-'], { encoding: 'utf8' });
  return text.split('\f').filter((p, i, all) => i < all.length - 1 || p.trim() !== '');
}

test.describe('printed file', () => {
  test('the dues page of the sample shop prints on one sheet with the shop line, both lists and no frame', async ({ page }, testInfo) => {
    await fixClock(page, NOON);
    await openApp(page, { lang: 'en' });
    await goTo(page, 'dues');
    const file = testInfo.outputPath('dues.pdf');
    await page.pdf({ path: file, format: 'A4' });
    expect(fs.readFileSync(file).subarray(0, 5).toString()).toBe('%PDF-');

    const pages = pdfPages(file);
    expect(pages).toHaveLength(1);
    const text = pages[0];
    for (const seen of ['Vantri Grocery Shop', '2026-06-01', 'Due Accounts', 'Customer dues and supplier payable',
      'Customers', 'Suppliers', 'Phone', '01711000001', '01811000002', '01911000003', '01712000001', '01912000003']) {
      expect(text, seen).toContain(seen);
    }
    // The shop line stands above the title.
    expect(text.indexOf('Vantri Grocery Shop')).toBeLessThan(text.indexOf('Due Accounts'));
    for (const unseen of ['Print', 'Main Menu', 'LOCAL DATA', 'INVENTORY', 'English', 'Quorvex', 'Dashboard']) {
      expect(text, unseen).not.toContain(unseen);
    }
  });

  test('a long sales page printed the moment it opens has every sale on paper, down to the oldest', async ({ page }, testInfo) => {
    test.setTimeout(90000);
    const count = 600;
    const sales = Array.from({ length: count }, (_, i) => ({
      id: `S${String(i + 1).padStart(5, '0')}`, date: '2026-06-01', customer: `C${i + 1}`, product: 'Tea', qty: 1, total: 10, paid: 10,
    }));
    // The paused clock holds the idle time in which the page fills its rows: only printing fills them.
    await fixClock(page, NOON);
    await openApp(page, { lang: 'en', db: { sales } });
    await page.locator('#nav .navbtn[data-page="sales"]').click();
    const inDocument = await page.locator('#main tbody tr').count();
    expect(inDocument).toBeLessThan(count);
    const file = testInfo.outputPath('sales.pdf');
    await page.pdf({ path: file, format: 'A4' });

    const text = pdfPages(file).join('\n');
    const ids = [...text.matchAll(/\bS(\d{5})\b/g)].map((m) => Number(m[1]));
    expect(new Set(ids).size).toBe(count);
    expect(ids[0]).toBe(count);
    expect(ids.at(-1)).toBe(1);
  });

  test('a list longer than a sheet repeats its heading row on every sheet and never splits a row', async ({ page }, testInfo) => {
    // Notes long enough to wrap over several lines, so that a sheet's end falls inside some row.
    const expenses = Array.from({ length: 70 }, (_, i) => {
      const n = String(i).padStart(3, '0');
      return { id: `E${n}`, date: '2026-06-01', category: 'Rent', note: `BEGIN${n} ${'plenty of words here '.repeat(9)}END${n}`, amount: 100 + i };
    });
    await fixClock(page, NOON);
    await openApp(page, { lang: 'en', db: { expenses } });
    await goTo(page, 'expenses');
    const file = testInfo.outputPath('expenses.pdf');
    await page.pdf({ path: file, format: 'A4' });

    const pages = pdfPages(file);
    expect(pages.length).toBeGreaterThan(1);
    const where = {};
    pages.forEach((text, p) => {
      expect(text, `sheet ${p + 1}`).toMatch(/Date\s+Category\s+Note\s+amount/);
      for (const m of text.matchAll(/(BEGIN|END)(\d{3})/g)) (where[m[2]] = where[m[2]] || {})[m[1]] = p;
    });
    for (const e of expenses) {
      const n = e.id.slice(1);
      expect(where[n], e.id).toBeDefined();
      expect(where[n].BEGIN, e.id).toBeDefined();
      expect(where[n].END, e.id).toBe(where[n].BEGIN);
    }
  });
});
