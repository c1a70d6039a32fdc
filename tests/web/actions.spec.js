// The controls' actions: every `data-action` that the page script or the page's frame carries is
// handled for some event in ACTIONS, and every handler there is reached by some control.
const fs = require('fs');
const path = require('path');
const { test, expect } = require('@playwright/test');
const { pageScript, constantNode, entries } = require('./script-tables');

const FRAME = fs.readFileSync(path.join(__dirname, '../../web/index.html'), 'utf8');

/**
 * ACTIONS' handler names by event kind, read from the page script's syntax tree: the members of
 * each kind's object literal, whatever each handler is (a function's name, a function, or an
 * object that describes the handler).
 */
function handlers() {
  const byKind = {};
  for (const [kind, table] of entries(constantNode('ACTIONS'))) byKind[kind] = entries(table).map(([name]) => name);
  return byKind;
}

test('every data-action has a handler, and every handler a control', () => {
  const byKind = handlers();
  expect(Object.keys(byKind).sort()).toEqual(['change', 'click', 'focusin', 'input', 'submit']);
  const handled = new Set(Object.values(byKind).flat());
  const carried = new Set([...(pageScript().text + FRAME).matchAll(/data-action="([A-Za-z]+)"/g)].map((m) => m[1]));
  expect(carried.size).toBeGreaterThan(20);
  expect([...carried].filter((a) => !handled.has(a))).toEqual([]);
  expect([...handled].filter((a) => !carried.has(a))).toEqual([]);
});
