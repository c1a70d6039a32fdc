// The label table: every label the page script asks for exists in both languages.
const fs = require('fs');
const path = require('path');
const { test, expect } = require('@playwright/test');

const SOURCE = fs.readFileSync(path.join(__dirname, '../../web/app.js'), 'utf8');

/** The table T as the page script defines it, evaluated on its own. */
function labelTable() {
  const start = SOURCE.indexOf('  const T = {');
  const end = SOURCE.indexOf('\n  };', start);
  return new Function(`return ${SOURCE.slice(start + '  const T = '.length, end + 4)}`)();
}

// Keys that are shown as they are on purpose (the expenses table's heading `amount`).
const SHOWN_AS_KEY = ['amount'];

test.describe('labels', () => {
  test('every label is a pair of two non-empty texts, Bengali first', () => {
    const T = labelTable();
    expect(Object.keys(T).length).toBeGreaterThan(50);
    for (const [key, pair] of Object.entries(T)) {
      expect(Array.isArray(pair) && pair.length === 2, key).toBe(true);
      expect(typeof pair[0] === 'string' && pair[0].length > 0, `${key} (Bengali)`).toBe(true);
      expect(typeof pair[1] === 'string' && pair[1].length > 0, `${key} (English)`).toBe(true);
      expect(/[\u0980-\u09FF]/.test(pair[0]) || pair[0] === pair[1], `${key} reads as Bengali`).toBe(true);
    }
  });

  test('every key the page script looks up by name is in the table', () => {
    const T = labelTable();
    const used = new Set([...SOURCE.matchAll(/\btr\('([A-Za-z0-9_]+)'\)/g)].map((m) => m[1]));
    // The page table names each page by its label key.
    const pages = SOURCE.slice(SOURCE.indexOf('  const PAGES = ['), SOURCE.indexOf('\n  ];', SOURCE.indexOf('  const PAGES = [')));
    const pageKeys = [...pages.matchAll(/\{ key: '([A-Za-z0-9_]+)'/g)].map((m) => m[1]);
    expect(pageKeys).toHaveLength(13);
    pageKeys.forEach((k) => used.add(k));
    expect(used.size).toBeGreaterThan(30);
    const missing = [...used].filter((k) => !(k in T) && !SHOWN_AS_KEY.includes(k));
    expect(missing).toEqual([]);
  });
});
