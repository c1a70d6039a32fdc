// The label table: every label the page script asks for exists in both languages.
const { test, expect } = require('@playwright/test');
const {
  constantNode, constantValue, entries, literalArguments, membersRead, textsOutside,
} = require('./script-tables');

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

/**
 * The label keys that the table of the record's lists (RECORD_LISTS) names: each list's message of
 * a record added, its counts, its form's fields, its columns, its spreadsheet button and headings.
 * Its members that are made at run time (functions) are passed over; the keys are literals.
 */
function listTableKeys() {
  const keys = [];
  const member = (list, name) => {
    const found = entries(list).find(([k]) => k === name);
    return found ? found[1] : null;
  };
  for (const [, list] of entries(constantNode('RECORD_LISTS'))) {
    keys.push(constantValue(member(list, 'added')), ...constantValue(member(list, 'counted')));
    const fields = member(list, 'fields');
    if (fields.type === 'ArrayExpression') keys.push(...fields.elements.map((f) => constantValue(f.elements[0])));
    const cols = member(list, 'cols');
    if (cols.type === 'ArrayExpression') keys.push(...constantValue(cols));
    const csv = member(list, 'csv');
    keys.push(constantValue(member(csv, 'label')), ...member(csv, 'cols').elements.map((c) => constantValue(c.elements[0])));
  }
  expect(keys.length).toBeGreaterThan(60);
  return keys;
}

// Keys that are shown as they are on purpose (the expenses table's heading `amount`, the
// purchases table's heading `id`).
const SHOWN_AS_KEY = ['amount', 'id'];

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
    // Labels (tr), sentences (sentence), counts (counted: one, many), the tables of label keys,
    // and the pairs read whole (T.key).
    const used = new Set([
      ...literalArguments('tr'), ...literalArguments('sentence'), ...literalArguments('counted', 0),
      ...literalArguments('counted', 1), ...membersRead('T'),
      ...listTableKeys(),
    ]);
    expect(literalArguments('sentence').length).toBeGreaterThan(20);
    // The page table names each page by its label key.
    const keys = pageKeys();
    expect(keys).toHaveLength(13);
    for (const k of keys) {
      expect(typeof k, 'each page has a literal key').toBe('string');
      used.add(k);
    }
    // And the label key of its subtitle.
    for (const page of constantNode('PAGES').elements) used.add(constantValue(entries(page).find(([name]) => name === 'sub')[1]));
    expect(used.size).toBeGreaterThan(30);
    const missing = [...used].filter((k) => !Object.hasOwn(T, k) && !SHOWN_AS_KEY.includes(k));
    expect(missing).toEqual([]);
  });

  test('no sentence stands outside the label table', () => {
    // Bengali words outside the tables of labels, categories and the sample shop are only what
    // the script keeps on purpose (its KEPT ON PURPOSE block) and a new product's unit. (Digits
    // and the taka sign are no words.)
    const KEPT = new Set([
      '৩টি চালান', '৩টি ক্রয়', 'গ্রাহক বকেয়া', 'স্টক সতর্কতা', '১২০ দিনের মধ্যে', // the dashboard's card captions
      'বাংলা নাম', // the editor's Bengali name label, in Bengali in both languages
      'পিস', // a new product's unit
    ].map((t) => t.normalize('NFC')));
    const bengali = textsOutside(['T', 'cats', 'SAMPLE']).filter(({ text }) => /[\u0980-\u09E5]/.test(text));
    expect(bengali.filter(({ text }) => !KEPT.has(text.normalize('NFC')))).toEqual([]);
    expect(literalArguments('bx')).toEqual([]);
  });
});
