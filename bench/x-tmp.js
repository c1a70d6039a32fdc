const fs = require('fs');
const { chromium } = require('/work/main/node_modules/@playwright/test');
const bench = require('/work/main/bench/pages');
const { heavyShopUnderQuota } = require('/work/main/bench/heavy-shop');
(async () => {
  const { text } = heavyShopUnderQuota({ end: new Date().toISOString().slice(0, 10) });
  const stop = await bench.startLauncher();
  const browser = await chromium.launch({ executablePath: bench.CHROMIUM, args: bench.CHROMIUM_ARGS });
  try {
    const { page, context } = await bench.newShopPage(browser, text, 4);
    for (let i = 0; i < 3; i++) {
      await bench.goTo(page, 'dashboard');
      await bench.press(page, '[data-lang="en"]'); await bench.press(page, '[data-lang="bn"]');
      await bench.goTo(page, 'sales');
      await page.waitForTimeout(1500);
    }
    for (let run = 0; run < 3; run++) {
      if (run === 0) await browser.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'blink.gc', 'blink'] });
      const r = await page.evaluate(async () => {
        const wrap = document.getElementById('main');
        wrap.scrollTop = 0;
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        const iv = [];
        const t0 = performance.now();
        await new Promise((resolve) => {
          let last; let n = 0;
          const tick = (t) => { if (last !== undefined) iv.push([t - last, t - t0]); last = t; if (++n > 600) return resolve(); wrap.scrollTop += 100; requestAnimationFrame(tick); };
          requestAnimationFrame(tick);
        });
        const big = iv.filter((x) => x[0] > 51).map((x) => x[0].toFixed(0) + '@' + x[1].toFixed(0));
        return { longest: Math.max(...iv.map((x) => x[0])).toFixed(0), big };
      });
      if (run === 0) fs.writeFileSync('/tmp/wheel-after.json', await browser.stopTracing());
      console.log(JSON.stringify(r));
    }
    await context.close();
  } finally { await browser.close(); await stop(); }
})();
