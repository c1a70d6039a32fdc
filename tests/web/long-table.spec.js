// A long table: every row present, laid out only where seen, in columns that line up.
// No fixed clock here: a paused clock holds animation frames, which the walk waits for. No trace
// either: it would copy the whole document, twenty thousand rows, at every step.
const { test, expect } = require('@playwright/test');
const { openApp, goTo } = require('./helpers');

test.use({ trace: 'off' });

function sale(n) {
  return { id: `S${String(n).padStart(5, '0')}`, date: '2026-06-01', customer: `গ্রাহক ${n}`, product: 'চা', qty: 1, total: n, paid: 0 };
}

function sales(count) {
  return Array.from({ length: count }, (_, i) => sale(i + 1));
}

test.describe('a long table', () => {
  test.beforeEach(() => {
    test.setTimeout(120000);
  });

  test('scrolled to the end, it shows the last record, in the same columns as the first', async ({ page }) => {
    const list = sales(20000);
    // A long unbroken name in the first row must not move any column.
    list[19999].customer = 'ক'.repeat(200);
    await openApp(page, { db: { sales: list } });
    await goTo(page, 'sales');
    // Every row is in, in groups far fewer than the rows, so that the browser tracks groups rather
    // than rows: all of one size but the group at the top, where new sales come in, which holds
    // what is left over.
    const held = await page.locator('#main table').evaluate((t) => Array.from(t.tBodies, (b) => b.rows.length));
    expect(held.reduce((a, b) => a + b, 0)).toBe(list.length);
    expect(held.length).toBeGreaterThan(2);
    expect(held.length).toBeLessThanOrEqual(list.length / 10);
    const [top, ...rest] = held;
    expect(new Set(rest)).toEqual(new Set([rest[0]]));
    expect(top).toBeGreaterThan(0);
    expect(top).toBeLessThanOrEqual(rest[0]);

    const columns = (row) => row.evaluate((r) => Array.from(r.cells, (c) => {
      const b = c.getBoundingClientRect();
      return [Math.round(b.left), Math.round(b.width)];
    }));
    const first = page.locator('#main tbody tr').first();
    const last = page.locator('#main tbody tr').last();
    const firstColumns = await columns(first);

    await page.locator('#main').evaluate((m) => { m.scrollTop = m.scrollHeight; });
    await expect(last).toBeInViewport();
    await expect(last.locator('td').first()).toHaveText('S00001');
    // What is drawn there is that row, not a placeholder: the point hits its first cell.
    const hit = await last.locator('td').first().evaluate((td) => {
      const b = td.getBoundingClientRect();
      const el = document.elementFromPoint(b.left + 4, b.top + b.height / 2);
      return el && el.closest('td') === td;
    });
    expect(hit).toBe(true);
    expect(await columns(last)).toEqual(firstColumns);

    // Find in page reaches a row whose group has not been drawn.
    await page.locator('#main').evaluate((m) => { m.scrollTop = 0; });
    expect(await page.evaluate(() => window.find('গ্রাহক 10000'))).toBe(true);
    expect(await page.evaluate(() => window.getSelection().anchorNode.parentElement.closest('tr').cells[0].textContent)).toBe('S10000');
  });

  // Nothing is done to the page after it opens: the rows not written at first come in while it is
  // quiet, and the table says it is busy until the last of them is in. How soon that is, is for the
  // benchmarks to measure; the wait here is only a bound on a stuck table.
  test('opens with the rows in view, and fills in every other row by itself while the page is quiet', async ({ page }) => {
    const count = 3000;
    await openApp(page, { db: { sales: sales(count) } });
    await page.locator('#nav .navbtn[data-page="sales"]').click();
    const table = page.locator('#main table');
    expect(await table.locator('tbody tr').count()).toBeLessThan(count);
    // Two frames on, every point down the visible part of the work area below the heading is on a
    // row: the groups in view have theirs, whatever is still to come.
    const inView = await page.locator('#main').evaluate(async (main) => {
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const box = main.getBoundingClientRect();
      const from = main.querySelector('thead').getBoundingClientRect().bottom + 1;
      const points = [];
      for (let y = from; y < box.bottom - 1; y += 8) {
        const hit = document.elementFromPoint(box.left + 40, y);
        points.push(Boolean(hit && hit.closest('tbody tr')));
      }
      return { points: points.length, onRows: points.filter(Boolean).length };
    });
    expect(inView.points).toBeGreaterThan(20);
    expect(inView.onRows).toBe(inView.points);
    await expect(table).not.toHaveAttribute('aria-busy', { timeout: 30000 });
    expect(await table.evaluate((t) => ({
      busy: t.getAttribute('aria-busy'),
      rows: t.querySelectorAll('tbody tr').length,
      ids: Array.from(t.querySelectorAll('tbody tr'), (r) => r.cells[0].textContent),
    }))).toEqual({ busy: null, rows: count, ids: sales(count).reverse().map((s) => s.id) });
  });

  test('walked from top to bottom, every row shows once, in order', async ({ page }) => {
    const count = 1500;
    await openApp(page, { db: { sales: sales(count) } });
    await goTo(page, 'sales');
    const seen = await page.locator('#main').evaluate(async (main) => {
      const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const box = main.getBoundingClientRect();
      const x = box.left + 40;
      const views = [];
      for (;;) {
        await frame();
        // Every 8 px down the visible part of the work area, the row drawn there.
        const ids = [];
        for (let y = box.top + 1; y < box.bottom - 1; y += 8) {
          const cell = document.elementFromPoint(x, y);
          const row = cell && cell.closest('tbody tr');
          if (!row) continue;
          const id = row.cells[0].textContent;
          if (ids[ids.length - 1] !== id) ids.push(id);
        }
        views.push(ids);
        if (main.scrollTop + main.clientHeight >= main.scrollHeight) break;
        main.scrollTop += Math.floor(main.clientHeight * 0.75);
      }
      return views;
    });
    // Each view shows a run of consecutive rows, newest first, none twice; together, all of them.
    const number = (id) => Number(id.slice(1));
    for (const ids of seen) {
      expect(ids.length).toBeGreaterThan(5);
      ids.forEach((id, i) => { if (i > 0) expect(number(ids[i - 1]) - number(id)).toBe(1); });
    }
    const all = new Set(seen.flat());
    expect(all.size).toBe(count);
    expect(number(seen[0][0])).toBe(count);
    expect(number(seen[seen.length - 1].at(-1))).toBe(1);
  });

  test('keeps its table, row, heading and cell roles for assistive technology', async ({ page }) => {
    await openApp(page);
    await goTo(page, 'sales');
    const table = page.getByRole('table');
    await expect(table).toHaveCount(1);
    await expect(table.getByRole('row')).toHaveCount(4);
    await expect(table.getByRole('columnheader', { name: 'ID' })).toBeVisible();
    await expect(table.getByRole('row').nth(1).getByRole('cell')).toHaveCount(7);
    await expect(table.getByRole('cell', { name: 'INV-0010' })).toBeVisible();
  });
});
