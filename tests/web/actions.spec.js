// The controls' actions: every `data-action` that the page script or the page's frame carries is
// handled for some event in ACTIONS, and every handler there is reached by some control.
const fs = require('fs');
const path = require('path');
const { test, expect } = require('@playwright/test');

const SCRIPT = fs.readFileSync(path.join(__dirname, '../../web/app.js'), 'utf8');
const FRAME = fs.readFileSync(path.join(__dirname, '../../web/index.html'), 'utf8');

/** ACTIONS' handler names by event kind, read from the page script's text. */
function handlers() {
  const start = SCRIPT.indexOf('  const ACTIONS = {');
  const block = SCRIPT.slice(start, SCRIPT.indexOf('\n  };', start));
  const byKind = {};
  let kind = null;
  for (const line of block.split('\n')) {
    const k = line.match(/^ {4}(\w+): \{$/);
    if (k) kind = byKind[k[1]] = [];
    const h = line.match(/^ {6}(\w+):/);
    if (h && kind) kind.push(h[1]);
  }
  return byKind;
}

test('every data-action has a handler, and every handler a control', () => {
  const byKind = handlers();
  expect(Object.keys(byKind).sort()).toEqual(['change', 'click', 'focusin', 'input', 'submit']);
  const handled = new Set(Object.values(byKind).flat());
  const carried = new Set([...(SCRIPT + FRAME).matchAll(/data-action="([A-Za-z]+)"/g)].map((m) => m[1]));
  expect(carried.size).toBeGreaterThan(20);
  expect([...carried].filter((a) => !handled.has(a))).toEqual([]);
  expect([...handled].filter((a) => !carried.has(a))).toEqual([]);
});
