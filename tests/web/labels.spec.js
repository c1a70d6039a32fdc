// The label table: every label the page script asks for exists in both languages.
const { test, expect } = require('@playwright/test');
const { constantNode, constantValue, entries, literalArguments } = require('./script-tables');

/** The table T as the page script defines it, evaluated from its literals. */
function labelTable() {
  return constantValue(constantNode('T'));
}

/** The label key of each page in the page table PAGES, in table order. */
function pageKeys() {
  const pages = constantNode('PAGES');
  expect(pages.type, 'PAGES is an array literal').toBe('ArrayExpression');
  return pages.elements.map((page) => {
    const key = entries(page).find(([name]) => name === 'key');
    return key ? constantValue(key[1]) : undefined;
  });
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
    const used = new Set(literalArguments('tr'));
    // The page table names each page by its label key.
    const keys = pageKeys();
    expect(keys).toHaveLength(13);
    for (const k of keys) {
      expect(typeof k, 'each page has a literal key').toBe('string');
      used.add(k);
    }
    expect(used.size).toBeGreaterThan(30);
    const missing = [...used].filter((k) => !Object.hasOwn(T, k) && !SHOWN_AS_KEY.includes(k));
    expect(missing).toEqual([]);
  });
});
