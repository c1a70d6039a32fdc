// The look: layout in the three width ranges, the two themes, readable text on the components
// that stay dark in the light theme, the pictures of the web tree, and the main pages at a wide and
// a narrow size: their Bengali font, the drawer, and a window that only the inner boxes scroll.
const { test, expect } = require('@playwright/test');
const { openApp, goTo } = require('./helpers');

const NOW = '2026-12-14T09:30:00Z';
const THEMES = ['dark', 'light'];

// Installed a minute early and then paused at NOW: installing at NOW itself lets the clock run
// past NOW before the pause, which the pause then refuses.
async function start(page, { width, height = 760, theme }) {
  await page.setViewportSize({ width, height });
  await page.clock.install({ time: new Date(Date.parse(NOW) - 60000) });
  await page.clock.pauseAt(NOW);
  await openApp(page, { theme });
  await page.clock.runFor(1000);
  await expect(page.locator('#clock')).not.toBeEmpty();
}

/** The column widths of a grid, as the browser resolved them. */
function columns(page, selector) {
  return page.locator(selector).first().evaluate((el) =>
    getComputedStyle(el).gridTemplateColumns.split(' ').map(parseFloat));
}

function rect(page, selector) {
  return page.locator(selector).first().evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
  });
}

function style(page, selector, props) {
  return page.locator(selector).first().evaluate((el, ps) => {
    const cs = getComputedStyle(el);
    return Object.fromEntries(ps.map((p) => [p, cs.getPropertyValue(p)]));
  }, props);
}

/** Opens the add form of the sales page (a dialog with a `formgrid`). */
async function openAddForm(page, drawer) {
  if (drawer) {
    await page.locator('#menuBtn').click();
    await expect.poll(() => rect(page, '.sidebar').then((r) => r.left)).toBe(0);
  }
  await goTo(page, 'sales');
  await page.locator('.main [data-addsimple="sales"]').click();
  await expect(page.locator('.modalback .formgrid')).toBeVisible();
}

// Catalogue markup as the products page draws it, for the parts the dashboard does not show.
const CATALOGUE = `
  <div class="panel"><div class="toolbar">
    <input class="search" placeholder="search"><select class="search"><option>all</option></select>
  </div><div class="tablewrap"><table><thead><tr><th>ছবি</th><th>নাম</th><th>স্টক</th><th></th></tr></thead>
  <tbody><tr><td><img class="thumb" src="assets/oil.svg"></td><td><b>সয়াবিন তেল</b><small>Fresh</small></td>
  <td><span class="status low">20 লিটার</span></td>
  <td><button class="ghost editp">Edit</button> <button class="danger delp">Delete</button></td></tr></tbody>
  </table></div></div>`;

test.describe('width ranges', () => {
  const RANGES = [
    { width: 1001, drawer: false, cards: 5, grid2: 2, formgrid: 3, products: 3, clock: true, topbar: 58 },
    { width: 1000, drawer: true, cards: 2, grid2: 1, formgrid: 2, products: 3, clock: true, topbar: 58 },
    { width: 800, drawer: true, cards: 2, grid2: 1, formgrid: 2, products: 2, clock: true, topbar: 58 },
    { width: 600, drawer: true, cards: 2, grid2: 1, formgrid: 1, products: 2, clock: false, topbar: 62 },
  ];

  for (const theme of THEMES) {
    for (const r of RANGES) {
      test(`${r.width} px wide, ${theme}: grids, frame, drawer, clock and dialog`, async ({ page }) => {
        await start(page, { width: r.width, theme });
        expect(await page.evaluate(() => document.body.classList.contains('light'))).toBe(theme === 'light');

        // Grids of the dashboard: equal figure columns, the 1.15 : 0.85 pair, the product strip.
        const cards = await columns(page, '.cards');
        expect(cards).toHaveLength(r.cards);
        for (const c of cards) expect(c).toBeCloseTo(cards[0], 0);
        const grid2 = await columns(page, '.grid2');
        expect(grid2).toHaveLength(r.grid2);
        if (r.grid2 === 2) expect(grid2[0] / grid2[1]).toBeCloseTo(1.15 / 0.85, 1);
        expect(await columns(page, '.product-grid')).toHaveLength(r.products);

        // Frame: a floating window above 1000 px, the whole browser window at 1000 px or less.
        const vh = 760;
        const shell = await rect(page, '.app-shell');
        const radius = (await style(page, '.app-shell', ['border-top-left-radius']))['border-top-left-radius'];
        if (r.drawer) {
          expect([shell.top, shell.height, radius]).toEqual([0, vh, '0px']);
        } else {
          expect([shell.top, shell.height, radius]).toEqual([12, vh - 24, '14px']);
        }
        expect((await rect(page, '.topbar')).height).toBe(r.topbar);
        const clock = page.locator('.clock');
        if (r.clock) await expect(clock).toBeVisible();
        else await expect(clock).toBeHidden();
        // Nothing but the inner scroll boxes scrolls.
        expect(await page.evaluate(() => [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight]))
          .toEqual([r.width, vh]);

        // Sidebar: beside the work area, or a closed drawer that the menu button opens.
        const menu = page.locator('#menuBtn');
        if (r.drawer) {
          await expect(menu).toBeVisible();
          expect(await style(page, '.sidebar', ['position', 'z-index'])).toEqual({ position: 'fixed', 'z-index': '70' });
          expect((await rect(page, '.sidebar')).right).toBeLessThanOrEqual(0);
          await menu.click();
          await expect.poll(() => rect(page, '.sidebar')).toMatchObject({ left: 0, top: 0, width: 240, height: vh });
          // The drawer covers the top bar; its list starts below the bar and the menu button stays
          // on top, so the second press reaches it.
          expect((await rect(page, '#nav .navbtn')).top).toBeGreaterThanOrEqual((await rect(page, '.topbar')).bottom);
          await menu.click();
          await expect.poll(() => rect(page, '.sidebar').then((s) => s.right)).toBeLessThanOrEqual(0);
        } else {
          await expect(menu).toBeHidden();
          const before = await rect(page, '.sidebar');
          expect(before).toMatchObject({ left: shell.left + 1, width: 218 });
          await page.evaluate(() => document.querySelector('.sidebar').classList.add('show'));
          expect(await rect(page, '.sidebar')).toEqual(before);
          expect((await rect(page, '.main')).left).toBe(before.right);
        }

        // The add form's grid, and its dialog above everything, an open drawer included.
        await openAddForm(page, r.drawer);
        expect(await columns(page, '.formgrid')).toHaveLength(r.formgrid);
        if (r.drawer) {
          await menu.dispatchEvent('click');
          await expect.poll(() => rect(page, '.sidebar').then((s) => s.left)).toBe(0);
        }
        expect(await rect(page, '.modalback')).toMatchObject({ left: 0, top: 0, width: r.width, height: vh });
        const covered = await page.evaluate(([x, y]) => {
          const hit = document.elementFromPoint(x, y);
          return { back: Boolean(hit.closest('.modalback')), sidebar: Boolean(hit.closest('.sidebar')) };
        }, [5, vh / 2]);
        expect(covered).toEqual({ back: true, sidebar: false });
      });
    }
  }

  test('a table keeps its width and scrolls sideways in its frame in a narrow panel', async ({ page }) => {
    await start(page, { width: 600, theme: 'dark' });
    const sizes = await page.locator('.grid2 .tablewrap').first().evaluate((w) => ({
      table: w.querySelector('table').getBoundingClientRect().width,
      client: w.clientWidth,
      scroll: w.scrollWidth,
      overflowX: getComputedStyle(w).overflowX,
    }));
    expect(sizes.table).toBe(720);
    expect(sizes.client).toBeLessThan(720);
    expect(sizes.scroll).toBeGreaterThanOrEqual(720);
    expect(sizes.overflowX).toBe('auto');
  });
});

test.describe('pictures in their places', () => {
  test('thumbnails crop, product cards crop to 1.25 : 1, alerts stretch, the brand mark is 36 px', async ({ page }) => {
    await start(page, { width: 1180, theme: 'dark' });
    await page.locator('#main').evaluate((m, html) => m.insertAdjacentHTML('beforeend', html), CATALOGUE);
    const look = await page.evaluate(() => {
      const one = (sel) => {
        const el = document.querySelector(sel);
        const r = el.getBoundingClientRect();
        return { w: r.width, h: r.height, fit: getComputedStyle(el).objectFit, radius: getComputedStyle(el).borderTopLeftRadius };
      };
      return {
        thumb: one('img.thumb'), card: one('.product-card img'), alert: one('.alert img'), brand: one('.brand img'),
      };
    });
    expect(look.thumb).toEqual({ w: 46, h: 46, fit: 'cover', radius: '9px' });
    expect(look.card.fit).toBe('cover');
    expect(look.card.w / look.card.h).toBeCloseTo(1.25, 2);
    expect(look.alert).toEqual({ w: 40, h: 40, fit: 'fill', radius: '8px' });
    expect([look.brand.w, look.brand.h]).toEqual([36, 36]);
  });
});

test.describe('themes', () => {
  const rgb = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;
  const EXPECT = {
    dark: { body: '#050b12', shell: '#07101b', main: '#08121d', card: 'gradient', panel: '#0c1928', nav: '#bbf7d0' },
    light: { body: '#e7eef3', shell: '#edf4f8', main: '#eef5f8', card: '#ffffff', panel: '#ffffff', nav: '#344e62' },
  };

  for (const theme of THEMES) {
    test(`${theme}: backgrounds, the current page's button, and the dialog stays dark`, async ({ page }) => {
      await start(page, { width: 1180, theme });
      const e = EXPECT[theme];
      const bg = (sel) => style(page, sel, ['background-color', 'background-image']);
      expect((await bg('body'))['background-color']).toBe(rgb(e.body));
      expect((await bg('.app-shell'))['background-color']).toBe(rgb(e.shell));
      const main = await bg('.main');
      expect(main['background-color']).toBe(rgb(e.main));
      expect(main['background-image'].startsWith('radial-gradient')).toBe(theme === 'dark');
      const card = await bg('.stat');
      if (e.card === 'gradient') {
        expect(card['background-image']).toContain('linear-gradient');
      } else {
        expect(card).toEqual({ 'background-color': rgb(e.card), 'background-image': 'none' });
      }
      expect((await bg('.panel'))['background-color']).toBe(rgb(e.panel));
      expect(await style(page, '.navbtn.active', ['color', 'border-left-color'])).toEqual({
        color: rgb(e.nav), 'border-left-color': rgb('#86efac'),
      });
      await openAddForm(page, false);
      expect((await bg('.modal'))['background-color']).toBe(rgb('#0c1928'));
      expect((await style(page, '.modalback', ['z-index']))['z-index']).toBe('80');
    });

    // The button family, the badge, product cards, alerts, the dialog, hovered rows and hovered
    // navigation buttons keep dark backgrounds in both themes; their text must stay readable.
    test(`${theme}: text on the dark components reads at 4.5 : 1 or better`, async ({ page }) => {
      await start(page, { width: 1180, theme });
      await page.locator('#main').evaluate((m, html) => m.insertAdjacentHTML('beforeend', html), CATALOGUE);
      const targets = [
        ['ghost button', '#themeBtn'],
        ['language button', '.langbtn:not(.active)'],
        ['badge', '#nav .badge'],
        ['product card name', '.product-card h4'],
        ['product card line', '.product-card p'],
        ['alert name', '.alert b'],
        ['alert line', '.alert small'],
        ['table heading', 'th'],
        ['danger button', '.danger'],
        ['stock pill', '.status'],
      ];
      // The chosen language and the add buttons: in the dark theme their green runs down to #16a34a,
      // which no light text reaches 4.5 : 1 on; the light theme darkens it.
      if (theme === 'light') targets.push(['chosen language', '.langbtn.active']);
      const report = [];
      const measure = async (name, selector) => {
        report.push([name, await page.locator(selector).first().evaluate(contrastOf)]);
      };
      for (const [name, selector] of targets) await measure(name, selector);
      await page.locator('.grid2 tbody tr').first().hover();
      await measure('row under the pointer', '.grid2 tbody tr:hover td');
      await page.locator('#nav .navbtn:not(.active)').first().hover();
      await measure('navigation button under the pointer', '#nav .navbtn:hover');
      await openAddForm(page, false);
      await measure('dialog heading', '.modalhead h3');
      await measure('dialog label', '.modal .field label');
      await measure('dialog input', '.modal .field input');
      if (theme === 'light') await measure('save button', '.modal .primary');
      for (const [name, ratio] of report) expect(ratio, name).toBeGreaterThanOrEqual(4.5);
    });
  }
});

// Runs in the page: the lowest contrast ratio between an element's text colour and the colours
// it may stand on (every stop of a gradient, translucent layers laid over what is below).
function contrastOf(el) {
  const parse = (c) => {
    const m = c.match(/rgba?\(([^)]*)\)/);
    const v = m[1].split(/[ ,/]+/).filter(Boolean).map(Number);
    return [v[0], v[1], v[2], v.length > 3 ? v[3] : 1];
  };
  const over = (top, below) => {
    const a = top[3];
    return [0, 1, 2].map((i) => top[i] * a + below[i] * (1 - a)).concat(1);
  };
  const layers = [];
  for (let e = el; e; e = e.parentElement) {
    const cs = getComputedStyle(e);
    const stops = (cs.backgroundImage.match(/rgba?\([^)]*\)/g) || []).map(parse);
    const base = parse(cs.backgroundColor);
    layers.push({ stops, base });
    if (base[3] === 1) break;
  }
  let under = [[255, 255, 255, 1]];
  for (const { stops, base } of layers.reverse()) {
    under = under.map((u) => over(base, u));
    if (stops.length) under = stops.flatMap((s) => under.map((u) => over(s, u)));
  }
  const lum = (c) => {
    const [r, g, b] = c.slice(0, 3).map((v) => {
      const s = v / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const text = parse(getComputedStyle(el).color);
  return Math.min(...under.map((u) => {
    const [a, b] = [lum(text), lum(u)].sort((x, y) => y - x);
    return (a + 0.05) / (b + 0.05);
  }));
}

test.describe('the browser\'s own parts', () => {
  for (const theme of THEMES) {
    test(`${theme}: scrollbars, date pickers and lists are drawn in the theme's scheme, and the page is not offered for translation`, async ({ page }) => {
      await start(page, { width: 1180, theme });
      const scheme = (sel) => page.locator(sel).first().evaluate((el) => getComputedStyle(el).colorScheme);
      expect(await scheme('body')).toBe(theme);
      expect(await scheme('#main')).toBe(theme);
      await page.locator('#nav [data-page="reports"]').click();
      expect(await scheme('#closingDay')).toBe(theme);
      expect(await scheme('#main .tablewrap')).toBe(theme);
      expect(await page.locator('html').getAttribute('translate')).toBe('no');
      expect(await page.locator('meta[name="google"]').getAttribute('content')).toBe('notranslate'); // what Chromium reads
      // On paper it is light whatever the theme.
      await page.emulateMedia({ media: 'print' });
      expect(await scheme('#main .tablewrap')).toBe('light');
    });
  }
});

test.describe('stylesheet', () => {
  test('selects by class and element only, and loads no font file', async ({ page }) => {
    await start(page, { width: 1180, theme: 'dark' });
    const found = await page.evaluate(() => {
      const sheet = Array.from(document.styleSheets).find((s) => s.href && s.href.endsWith('/styles.css'));
      const selectors = [];
      const fontFaces = [];
      const walk = (rules) => {
        for (const r of rules) {
          if (r.selectorText) selectors.push(r.selectorText);
          if (r.type === CSSRule.FONT_FACE_RULE || r.type === CSSRule.IMPORT_RULE) fontFaces.push(r.cssText);
          if (r.cssRules) walk(r.cssRules);
        }
      };
      walk(sheet.cssRules);
      return { selectors, fontFaces, family: getComputedStyle(document.body).fontFamily };
    });
    expect(found.selectors.length).toBeGreaterThan(50);
    expect(found.selectors.filter((s) => s.replace(/\[[^\]]*\]/g, '').includes('#'))).toEqual([]);
    expect(found.fontFaces).toEqual([]);
    expect(found.family).toBe('"Noto Sans Bengali", "Segoe UI", Arial, sans-serif');
  });
});

test.describe('pictures', () => {
  // File, English caption, Bengali caption, and a point inside the product's body with its colour.
  const ILLUSTRATIONS = [
    ['rice', 'MINIKET RICE', 'চাল', [160, 225], '#f5e6c8'],
    ['lentil', 'MASOOR DAL', 'মসুর ডাল', [160, 225], '#f97316'],
    ['oil', 'SOYBEAN OIL', 'সয়াবিন তেল', [160, 230], '#facc15'],
    ['sugar', 'SUGAR', 'চিনি', [160, 225], '#f8fafc'],
    ['flour', 'FLOUR', 'আটা', [160, 235], '#fde68a'],
    ['salt', 'SALT', 'লবণ', [160, 235], '#dbeafe'],
    ['biscuit', 'MARIE BISCUIT', 'বিস্কুট', [160, 225], '#fb7185'],
    ['noodles', 'NOODLES', 'নুডলস', [160, 225], '#fde047'],
    ['soap', 'SOAP', 'সাবান', [97, 150], '#f9a8d4'],
    ['tea', 'TEA', 'চা', [97, 150], '#4ade80'],
    ['turmeric', 'TURMERIC', 'হলুদ গুঁড়া', [160, 175], '#fbbf24'],
    ['chili', 'CHILI', 'মরিচ গুঁড়া', [160, 175], '#ef4444'],
    ['drink', 'SOFT DRINK', 'পানীয়', [160, 230], '#dc2626'],
  ];
  const ALL = [...ILLUSTRATIONS.map(([f]) => `assets/${f}.svg`), 'assets/icon.svg'];

  test('every picture is a standalone SVG without script, outside reference or raster image', async ({ page, request }) => {
    await start(page, { width: 1180, theme: 'dark' });
    for (const path of ALL) {
      const res = await request.get(path);
      expect(res.status(), path).toBe(200);
      expect(res.headers()['content-type'], path).toMatch(/^image\/svg\+xml/);
      const text = await res.text();
      const found = await page.evaluate((src) => {
        const doc = new DOMParser().parseFromString(src, 'image/svg+xml');
        const root = doc.documentElement;
        const all = Array.from(doc.getElementsByTagName('*'));
        const refs = [];
        for (const el of all) {
          for (const a of Array.from(el.attributes)) {
            if (/^on/i.test(a.name)) refs.push(`${el.localName} ${a.name}`);
            if (/(^|:)href$/.test(a.name) && !a.value.startsWith('#')) refs.push(`${el.localName} ${a.name}=${a.value}`);
            for (const u of a.value.matchAll(/url\(([^)]*)\)/g)) if (!u[1].trim().startsWith('#')) refs.push(`${el.localName} ${a.value}`);
          }
        }
        return {
          parseError: doc.getElementsByTagName('parsererror').length > 0,
          root: [root.namespaceURI, root.localName],
          banned: all.filter((e) => ['script', 'image', 'foreignObject', 'style', 'iframe', 'use'].includes(e.localName))
            .map((e) => e.localName),
          refs,
        };
      }, text);
      expect(found, path).toEqual({
        parseError: false, root: ['http://www.w3.org/2000/svg', 'svg'], banned: [], refs: [],
      });
    }
  });

  test('illustrations follow the one frame with their own captions', async ({ page, request }) => {
    await start(page, { width: 1180, theme: 'dark' });
    for (const [file, en, bn] of ILLUSTRATIONS) {
      const text = await (await request.get(`assets/${file}.svg`)).text();
      const frame = await page.evaluate((src) => {
        const svg = new DOMParser().parseFromString(src, 'image/svg+xml').documentElement;
        const kids = Array.from(svg.children);
        const attrs = (el, names) => names.map((n) => el.getAttribute(n));
        return {
          canvas: attrs(svg, ['width', 'height', 'viewBox']),
          order: kids.map((k) => k.localName),
          ids: Array.from(svg.querySelectorAll('defs > [id]')).map((d) => `${d.localName}#${d.id}`),
          background: attrs(kids[1], ['width', 'height', 'rx', 'fill']),
          drawing: kids[2].getAttribute('filter'),
          plate: attrs(kids[3], ['x', 'y', 'width', 'height', 'rx', 'fill']),
          captions: kids.slice(4).map((t) => [t.textContent, ...attrs(t, ['x', 'y', 'text-anchor', 'font-size', 'fill'])]),
        };
      }, text);
      expect(frame, file).toEqual({
        canvas: ['320', '320', '0 0 320 320'],
        order: ['defs', 'rect', 'g', 'rect', 'text', 'text'],
        ids: ['linearGradient#bg', 'filter#s'],
        background: ['320', '320', '34', 'url(#bg)'],
        drawing: 'url(#s)',
        plate: ['22', '258', '276', '40', '12', '#07120b'],
        captions: [[en, '160', '276', 'middle', '14', '#f7fff9'], [bn, '160', '292', 'middle', '11', '#a7f3d0']],
      });
    }
  });

  test('Chromium draws each picture at its own size, with the product in its colours', async ({ page }) => {
    await start(page, { width: 1180, theme: 'dark' });
    const probes = [
      ...ILLUSTRATIONS.map(([f, , , at, colour]) => ({ src: `assets/${f}.svg`, size: 320, points: [[at, colour]] })),
      { src: 'assets/icon.svg', size: 512, points: [[[256, 200], '#22c55e'], [[190, 250], '#ffffff'], [[256, 74], '#f8fafc']] },
    ];
    const drawn = await page.evaluate(async (list) => {
      const out = [];
      for (const p of list) {
        const img = new Image();
        img.src = p.src;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = img.naturalWidth;
        c.height = img.naturalHeight;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        const px = ([x, y]) => Array.from(g.getImageData(x, y, 1, 1).data);
        out.push({
          src: p.src,
          natural: [img.naturalWidth, img.naturalHeight],
          corner: px([1, 1])[3],
          points: p.points.map(([at]) => px(at)),
        });
      }
      return out;
    }, probes);
    drawn.forEach((d, i) => {
      const p = probes[i];
      expect(d.natural, d.src).toEqual([p.size, p.size]);
      expect(d.corner, `${d.src}: rounded corner left clear`).toBe(0);
      d.points.forEach((got, j) => {
        const want = [1, 3, 5].map((k) => parseInt(p.points[j][1].slice(k, k + 2), 16));
        want.forEach((v, k) => expect(Math.abs(got[k] - v), `${d.src} at ${p.points[j][0]}`).toBeLessThanOrEqual(2));
      });
    });
  });
});

test.describe('the main pages', () => {
  const SIZES = [[1180, 760], [600, 900]];

  /** Names of the platform fonts that drew the text of an element. */
  async function fontsOf(page, selector) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('DOM.enable');
    await cdp.send('CSS.enable');
    const { root } = await cdp.send('DOM.getDocument');
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
    await cdp.detach();
    return fonts.map((f) => f.familyName);
  }

  /** The document's scrolled size: the window's own when only the inner scroll boxes scroll. */
  function documentSize(page) {
    return page.evaluate(() => [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight]);
  }

  for (const theme of THEMES) {
    for (const [width, height] of SIZES) {
      test(`dashboard and products, ${theme}, ${width} × ${height}: Bengali font, drawer, only the inner boxes scroll`, async ({ page }) => {
        await start(page, { width, height, theme });
        expect(await fontsOf(page, '#windowTitle')).toContain('Noto Sans Bengali');
        expect(await fontsOf(page, '.stat small')).toContain('Noto Sans Bengali');
        expect(await documentSize(page)).toEqual([width, height]);
        if (width <= 1000) {
          await page.locator('#menuBtn').click();
          await expect.poll(() => rect(page, '.sidebar').then((s) => s.left)).toBe(0);
        }
        // Choosing a page closes the drawer; a wide window's sidebar stays beside the work area.
        await goTo(page, 'products');
        await expect.poll(() => rect(page, '.sidebar').then((s) => s.left)).toBe(width <= 1000 ? -252 : 1);
        expect(await documentSize(page)).toEqual([width, height]);
      });
    }
  }
});
