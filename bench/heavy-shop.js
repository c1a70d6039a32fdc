// A year of trading in one shop, as the page stores it: 2,000 products, 20,000 sales, 3,000
// purchases, 1,000 customers, 300 suppliers and 3,000 expenses, scaled down together until the
// stored text fits the page's storage with room to spare. Deterministic: the same options give
// the same record, character for character (a seeded generator, no Math.random, no clock).
//
//   const { heavyShop, heavyShopUnderQuota } = require('./bench/heavy-shop');
//   heavyShop({ scale: 0.1 })            // the record, every list at a tenth of its size
//   heavyShopUnderQuota().text            // the stored text of the largest record under the limit
//
// From the command line, `node bench/heavy-shop.js [end-date]` prints that stored text and
// writes its sizes to stderr.

// Sizes of a shop after a year at about 55 sales a day.
const SIZES = { products: 2000, sales: 20000, purchases: 3000, customers: 1000, suppliers: 300, expenses: 3000 };

// The stored text must stay under this many characters: the origin's local-storage quota is
// 5,242,880 UTF-16 units, and a benchmark or test must still be able to add records.
const STORED_LIMIT = 4500000;

// The last day of the generated year, unless the caller gives another (YYYY-MM-DD).
const END_DATE = '2026-12-14';

const DAY_MS = 86400000;

// mulberry32: a small, fast generator with a 32-bit state; plenty for test data.
function generator(seed) {
  let a = seed >>> 0;
  const next = function () {
    a = (a + 0x6D2B79F5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int(lo, hi) { return lo + Math.floor(next() * (hi - lo + 1)); }, // lo..hi, both included
    pick(list) { return list[Math.floor(next() * list.length)]; },
    chance(p) { return next() < p; },
    shuffle(list) {
      for (let i = list.length - 1; i > 0; i--) {
        const j = Math.floor(next() * (i + 1));
        [list[i], list[j]] = [list[j], list[i]];
      }
      return list;
    },
  };
}

// Catalogue bases: category, Bengali and English name, unit word, picture, code prefix, sizes
// kind, and the buying price of the smallest size in taka.
const BASES = [
  ['rice', 'মিনিকেট চাল', 'Miniket Rice', 'কেজি', 'rice', 'RICE', 'kg', 68],
  ['rice', 'নাজিরশাইল চাল', 'Nazirshail Rice', 'কেজি', 'rice', 'RICE', 'kg', 78],
  ['rice', 'বাসমতি চাল', 'Basmati Rice', 'কেজি', 'rice', 'RICE', 'kg', 160],
  ['rice', 'আতপ চাল', 'Atop Rice', 'কেজি', 'rice', 'RICE', 'kg', 58],
  ['rice', 'চিনিগুঁড়া চাল', 'Chinigura Rice', 'কেজি', 'rice', 'RICE', 'kg', 120],
  ['pulse', 'মসুর ডাল', 'Masoor Dal', 'কেজি', 'lentil', 'DAL', 'kg', 118],
  ['pulse', 'মুগ ডাল', 'Moong Dal', 'কেজি', 'lentil', 'DAL', 'kg', 140],
  ['pulse', 'ছোলা', 'Chickpea', 'কেজি', 'lentil', 'DAL', 'kg', 95],
  ['pulse', 'খেসারি ডাল', 'Khesari Dal', 'কেজি', 'lentil', 'DAL', 'kg', 80],
  ['pulse', 'মাষকলাই ডাল', 'Mashkalai Dal', 'কেজি', 'lentil', 'DAL', 'kg', 150],
  ['oil', 'সয়াবিন তেল', 'Soybean Oil', 'লিটার', 'oil', 'OIL', 'l', 168],
  ['oil', 'সরিষার তেল', 'Mustard Oil', 'লিটার', 'oil', 'OIL', 'l', 210],
  ['oil', 'পাম তেল', 'Palm Oil', 'লিটার', 'oil', 'OIL', 'l', 130],
  ['oil', 'সূর্যমুখী তেল', 'Sunflower Oil', 'লিটার', 'oil', 'OIL', 'l', 260],
  ['oil', 'ঘি', 'Ghee', 'বোতল', 'oil', 'OIL', 'g', 450],
  ['grocery', 'চিনি', 'Sugar', 'কেজি', 'sugar', 'SUG', 'kg', 82],
  ['grocery', 'আটা', 'Flour', 'কেজি', 'flour', 'FLOUR', 'kg', 55],
  ['grocery', 'ময়দা', 'Maida', 'কেজি', 'flour', 'FLOUR', 'kg', 65],
  ['grocery', 'আয়োডিন লবণ', 'Iodized Salt', 'প্যাকেট', 'salt', 'SALT', 'kg', 36],
  ['grocery', 'সুজি', 'Semolina', 'প্যাকেট', 'flour', 'SUJI', 'g', 30],
  ['grocery', 'আখের গুড়', 'Jaggery', 'কেজি', 'sugar', 'GUR', 'kg', 140],
  ['snacks', 'মেরি বিস্কুট', 'Marie Biscuit', 'প্যাকেট', 'biscuit', 'BIS', 'pack', 18],
  ['snacks', 'চানাচুর', 'Chanachur', 'প্যাকেট', 'biscuit', 'SNK', 'g', 20],
  ['snacks', 'ইনস্ট্যান্ট নুডলস', 'Instant Noodles', 'প্যাকেট', 'noodles', 'NOO', 'pack', 20],
  ['snacks', 'আলুর চিপস', 'Potato Chips', 'প্যাকেট', 'biscuit', 'SNK', 'g', 15],
  ['snacks', 'কাপ কেক', 'Cup Cake', 'পিস', 'biscuit', 'CAKE', 'pack', 10],
  ['household', 'গোসলের সাবান', 'Bath Soap', 'পিস', 'soap', 'SOAP', 'piece', 48],
  ['household', 'ডিটারজেন্ট পাউডার', 'Detergent Powder', 'প্যাকেট', 'soap', 'DET', 'kg', 120],
  ['household', 'শ্যাম্পু', 'Shampoo', 'বোতল', 'soap', 'SHM', 'ml', 90],
  ['household', 'টুথপেস্ট', 'Toothpaste', 'পিস', 'soap', 'TP', 'g', 70],
  ['household', 'ডিশ ওয়াশ', 'Dish Wash', 'বোতল', 'soap', 'DW', 'ml', 60],
  ['beverage', 'চা পাতা', 'Tea Leaves', 'প্যাকেট', 'tea', 'TEA', 'g', 95],
  ['beverage', 'কফি', 'Coffee', 'প্যাকেট', 'tea', 'COF', 'g', 220],
  ['beverage', 'সফট ড্রিংক', 'Soft Drink', 'বোতল', 'drink', 'DRK', 'ml', 42],
  ['beverage', 'আমের জুস', 'Mango Juice', 'বোতল', 'drink', 'JUI', 'ml', 30],
  ['beverage', 'মিনারেল ওয়াটার', 'Mineral Water', 'বোতল', 'drink', 'WAT', 'ml', 18],
  ['spice', 'হলুদ গুঁড়া', 'Turmeric Powder', 'প্যাকেট', 'turmeric', 'SPI', 'g', 68],
  ['spice', 'মরিচ গুঁড়া', 'Chili Powder', 'প্যাকেট', 'chili', 'SPI', 'g', 72],
  ['spice', 'ধনিয়া গুঁড়া', 'Coriander Powder', 'প্যাকেট', 'turmeric', 'SPI', 'g', 55],
  ['spice', 'জিরা গুঁড়া', 'Cumin Powder', 'প্যাকেট', 'turmeric', 'SPI', 'g', 90],
  ['spice', 'গরম মসলা', 'Garam Masala', 'প্যাকেট', 'chili', 'SPI', 'g', 60],
];

// Pack sizes per kind: Bengali text, English text, price factor against the smallest.
const PACKS = {
  kg: [['১ কেজি', '1 kg', 1], ['২ কেজি', '2 kg', 2], ['৫ কেজি', '5 kg', 5], ['১০ কেজি', '10 kg', 10], ['২৫ কেজি', '25 kg', 25], ['৫০০ গ্রাম', '500 g', 0.5]],
  l: [['১ লিটার', '1 L', 1], ['২ লিটার', '2 L', 2], ['৫ লিটার', '5 L', 5], ['৫০০ মি.লি.', '500 ml', 0.5], ['৮ লিটার', '8 L', 8]],
  g: [['১০০ গ্রাম', '100 g', 1], ['২০০ গ্রাম', '200 g', 2], ['৫০০ গ্রাম', '500 g', 5], ['৫০ গ্রাম', '50 g', 0.5], ['১ কেজি', '1 kg', 10]],
  ml: [['২৫০ মি.লি.', '250 ml', 1], ['৫০০ মি.লি.', '500 ml', 2], ['১ লিটার', '1 L', 4], ['২ লিটার', '2 L', 8], ['১০০ মি.লি.', '100 ml', 0.5]],
  pack: [['ছোট প্যাকেট', 'Small Pack', 1], ['বড় প্যাকেট', 'Large Pack', 2], ['ফ্যামিলি প্যাক', 'Family Pack', 4], ['১২টির বক্স', 'Box of 12', 12]],
  piece: [['১০০ গ্রাম', '100 g', 1], ['১৫০ গ্রাম', '150 g', 1.4], ['৩টির প্যাক', 'Pack of 3', 3], ['৭৫ গ্রাম', '75 g', 0.8]],
};

// Makers: Bengali and English spelling; the company field takes either.
const BRANDS = [
  ['প্রাণ', 'Pran'], ['এসিআই', 'ACI'], ['তীর', 'Teer'], ['ফ্রেশ', 'Fresh'], ['রূপচাঁদা', 'Rupchanda'],
  ['বসুন্ধরা', 'Bashundhara'], ['রাঁধুনী', 'Radhuni'], ['স্কয়ার', 'Square'], ['ইউনিলিভার', 'Unilever'],
  ['ইস্পাহানি', 'Ispahani'], ['অলিম্পিক', 'Olympic'], ['কোকোলা', 'Kokola'], ['মেঘনা', 'Meghna'],
  ['সিটি', 'City'], ['আকিজ', 'Akij'], ['ড্যানিশ', 'Danish'], ['বিডি ফুডস', 'BD Foods'], ['ইগলু', 'Igloo'],
  ['কিষোয়ান', 'Kishwan'], ['মোল্লা', 'Molla'], ['হক', 'Haque'], ['নাবিস্কো', 'Nabisco'], ['সজীব', 'Sajeeb'],
  ['গ্রিন', 'Green'], ['দেশি', 'Deshi'], ['লোকাল', 'Local'], ['আরকু', 'Arku'], ['সোনালী', 'Sonali'],
];

const PRODUCT_NOTES = ['প্রিমিয়াম', 'বোতল', 'নতুন চালান', 'দাম বেড়েছে', 'Fast moving', 'পাইকারি দরে কেনা', 'ফ্রিজে রাখুন', 'Offer: buy 2 get 1'];

const FIRST_NAMES = [
  'আব্দুল', 'রহিম', 'করিম', 'জসিম', 'সালমা', 'রাশেদা', 'নাসির', 'হাবিবুর', 'মোস্তফা', 'শাহানা', 'ফাতেমা',
  'আনোয়ার', 'কামাল', 'জামাল', 'রফিক', 'শফিক', 'মাহমুদা', 'নুসরাত', 'তানভীর', 'সাকিব', 'রুবিনা', 'মিজানুর',
  'আলমগীর', 'শিরিন', 'পারভীন', 'বিল্লাল', 'সুমন', 'লিপি', 'রত্না', 'গোপাল', 'সুব্রত', 'অমল', 'দীপা',
];
const LAST_NAMES = [
  'উদ্দিন', 'মিয়া', 'বেগম', 'হোসেন', 'আহমেদ', 'ইসলাম', 'খাতুন', 'রহমান', 'চৌধুরী', 'সরকার', 'মণ্ডল',
  'দাস', 'পাল', 'শেখ', 'হাওলাদার', 'তালুকদার', 'আক্তার', 'ভূঁইয়া',
];
const ENGLISH_NAMES = [
  'Rahim Uddin', 'Karim Mia', 'Salma Begum', 'Nasir Hossain', 'Tanvir Ahmed', 'Nusrat Jahan', 'Shakib Hasan',
  'Farzana Akter', 'Imran Chowdhury', 'Sumon Das', 'Rubina Khatun', 'Mizanur Rahman', 'Dipa Paul',
];
const AREAS = [
  'বাজার রোড', 'পূর্ব পাড়া', 'স্টেশন রোড', 'কলেজ রোড', 'মসজিদ গলি', 'স্কুল পাড়া', 'নতুন বাজার', 'হাসপাতাল রোড',
  'উত্তর পাড়া', 'দক্ষিণ পাড়া', 'Main Road', 'College Para', 'Block C', 'পুরাতন থানা মোড়',
];
const FIRM_FORMS = [
  (n) => `মেসার্স ${n} ট্রেডার্স`, (n) => `${n} এন্টারপ্রাইজ`, (n) => `${n} ডিস্ট্রিবিউশন`,
  (n) => `${n} স্টোর`, (n) => `${n} ভান্ডার`,
];
const WALK_IN = 'সাধারণ ক্রেতা';

// Sale texts that name no catalogue product, so some sales add nothing to the cost estimate.
const LOOSE_GOODS = [
  'খুচরা মাল', 'ডিম ১ ডজন', 'পেঁয়াজ ও রসুন', 'আলু ৫ কেজি', 'মিশ্র পণ্য', 'Eggs (12)', 'Onion 2 kg',
  'ব্যাগ/প্যাকেট', 'কাঁচা মরিচ', 'Misc. items', 'পান-সুপারি', 'মোমবাতি ও দিয়াশলাই',
];

const EXPENSE_KINDS = [
  ['পরিবহন', ['মাল আনা', 'ভ্যান ভাড়া', 'ট্রাক ভাড়া', 'কুরিয়ার']],
  ['বিদ্যুৎ', ['দোকান বিল', 'মাসিক বিল', 'মিটার রিচার্জ']],
  ['দোকান ভাড়া', ['মাসিক ভাড়া', 'অগ্রিম']],
  ['বেতন', ['কর্মচারী বেতন', 'ঈদ বোনাস', 'Helper salary']],
  ['অন্যান্য', ['প্যাকেট/ব্যাগ', 'চা-নাস্তা', 'পরিষ্কার', 'খাতা-কলম']],
  ['Internet', ['Monthly package', 'bKash fee']],
  ['মেরামত', ['ফ্রিজ মেরামত', 'শাটার মেরামত', 'লাইট বদল']],
];

function bengaliDigits(n) {
  return String(n).replace(/[0-9]/g, (d) => '০১২৩৪৫৬৭৮৯'[d]);
}

function dayText(ms) {
  return new Date(ms).toISOString().slice(0, 10);
}

function endMs(end) {
  const ms = Date.parse(`${end}T00:00:00Z`);
  if (!/^\d{4}-\d{2}-\d{2}$/.test(end) || Number.isNaN(ms)) throw new Error(`heavy shop: bad end date ${end}`);
  return ms;
}

function count(kind, scale) {
  return Math.max(1, Math.round(SIZES[kind] * scale));
}

function phone(rng, prefix) {
  return `01${rng.pick(prefix)}${String(rng.int(0, 99999999)).padStart(8, '0')}`;
}

function personName(rng) {
  if (rng.chance(0.1)) return rng.pick(ENGLISH_NAMES);
  return `${rng.pick(FIRST_NAMES)} ${rng.pick(LAST_NAMES)}`;
}

// `n` dates spread evenly over the year ending on `end`, oldest first, each with a time of day
// (shop hours) that only grows, for the clock-based ids.
function yearOfMoments(rng, n, end) {
  const first = endMs(end) - 364 * DAY_MS;
  const out = [];
  for (let i = 0; i < n; i++) {
    const day = Math.floor((i * 365) / n);
    const withinDay = (i * 365) / n - day; // 0..1, growing within the day
    out.push(first + day * DAY_MS + Math.floor((8 + 13 * withinDay) * 3600000) + rng.int(0, 999));
  }
  return out;
}

function makeProducts(rng, n, end) {
  // Every (base, maker, pack) once, in a shuffled order; the catalogue takes the first n.
  const combos = [];
  BASES.forEach((base, b) => BRANDS.forEach((brand, m) => PACKS[base[6]].forEach((pack, k) => combos.push([b, m, k]))));
  if (n > combos.length) throw new Error(`heavy shop: at most ${combos.length} products`);
  rng.shuffle(combos);
  const endAt = endMs(end);
  const firstAdded = endAt - 3 * 365 * DAY_MS;
  const codes = {};
  return combos.slice(0, n).map(([b, m, k], i) => {
    const [category, nameBn, nameEn, unit, picture, prefix, packs, price] = BASES[b];
    const [brandBn, brandEn] = BRANDS[m];
    const [packBn, packEn, factor] = PACKS[packs][k];
    const buy = Math.max(5, Math.round(price * factor * (0.9 + rng.next() * 0.25)));
    const min = rng.pick([0, 5, 10, 10, 12, 15, 20, 25]);
    const low = rng.chance(0.12);
    codes[prefix] = (codes[prefix] || 0) + 1;
    return {
      id: `P${firstAdded + i * 45000000 + rng.int(0, 999)}`,
      category,
      nameBn: `${brandBn} ${nameBn} ${packBn}`,
      nameEn: `${brandEn} ${nameEn} ${packEn}`,
      company: rng.chance(0.5) ? brandBn : brandEn,
      code: `${prefix}-${String(codes[prefix]).padStart(4, '0')}`,
      unit,
      qty: low ? rng.int(0, min || 10) : rng.int((min || 10) + 1, 240),
      min,
      buy,
      sell: Math.round(buy * (1.05 + rng.next() * 0.15)),
      expiry: rng.chance(0.15) ? '' : dayText(endAt + rng.int(-45, 900) * DAY_MS),
      image: `assets/${picture}.svg`,
      note: rng.chance(0.25) ? rng.pick(PRODUCT_NOTES) : '',
    };
  });
}

function makeCustomers(rng, n, end) {
  const moments = yearOfMoments(rng, n, end);
  return moments.map((at) => ({
    id: `C${at}`,
    date: dayText(at),
    name: personName(rng),
    phone: phone(rng, [3, 5, 6, 7, 8, 9]),
    area: rng.pick(AREAS),
    due: rng.chance(0.45) ? 0 : rng.int(1, 120) * 50,
  }));
}

function makeSuppliers(rng, n, end) {
  const moments = yearOfMoments(rng, n, end);
  return moments.map((at) => {
    const name = rng.chance(0.3) ? `${rng.pick(BRANDS)[0]} ডিলার` : rng.pick(FIRM_FORMS)(rng.pick(LAST_NAMES));
    return {
      id: `S${at}`,
      date: dayText(at),
      name,
      phone: phone(rng, [3, 7, 8, 9]),
      due: rng.chance(0.3) ? 0 : rng.int(1, 400) * 100,
    };
  });
}

// What a sale's `product` text says: mostly one catalogue name (Bengali more often than English,
// sometimes with a note after it), at times two names, and at times goods that are not in the
// catalogue, so that the report's cost estimate finds matches all over the catalogue and misses.
function saleText(rng, products) {
  const p = rng.pick(products);
  const name = rng.chance(0.7) ? p.nameBn : p.nameEn;
  const roll = rng.next();
  if (roll < 0.12) return rng.pick(LOOSE_GOODS);
  if (roll < 0.22) {
    const q = rng.pick(products);
    return `${name} ও ${rng.chance(0.7) ? q.nameBn : q.nameEn}`;
  }
  if (roll < 0.32) return `${name} (${bengaliDigits(rng.int(1, 5))}টি)`;
  return name;
}

function makeSales(rng, n, end, products, customers) {
  return yearOfMoments(rng, n, end).map((at) => {
    const product = saleText(rng, products);
    const qty = rng.int(1, 12);
    const total = Math.max(10, Math.round(qty * rng.pick(products).sell / 5) * 5);
    const owes = rng.chance(0.18);
    return {
      id: `S${at}`,
      date: dayText(at),
      customer: rng.chance(0.4) ? WALK_IN : rng.pick(customers).name,
      product,
      qty,
      total,
      paid: owes ? Math.floor(total * rng.next() / 10) * 10 : total,
    };
  });
}

function makePurchases(rng, n, end, products, suppliers) {
  return yearOfMoments(rng, n, end).map((at) => {
    const p = rng.pick(products);
    const qty = rng.int(5, 120);
    return {
      id: `P${at}`,
      date: dayText(at),
      supplier: rng.pick(suppliers).name,
      product: rng.chance(0.8) ? p.nameBn : p.nameEn,
      qty,
      total: qty * p.buy,
    };
  });
}

function makeExpenses(rng, n, end) {
  return yearOfMoments(rng, n, end).map((at) => {
    const [category, notes] = rng.pick(EXPENSE_KINDS);
    return { id: `E${at}`, date: dayText(at), category, note: rng.pick(notes), amount: rng.int(2, 400) * 25 };
  });
}

/**
 * The business data of a heavy shop, members and fields in the page's stored order.
 *   scale  every list's size is SIZES times this (at least one record each); default 1
 *   end    the last day of the year of records, YYYY-MM-DD; default END_DATE
 *   seed   the generator's seed; default 11
 */
function heavyShop({ scale = 1, end = END_DATE, seed = 11 } = {}) {
  if (!(scale > 0)) throw new Error(`heavy shop: bad scale ${scale}`);
  const rng = generator(seed);
  const products = makeProducts(rng, count('products', scale), end);
  const customers = makeCustomers(rng, count('customers', scale), end);
  const suppliers = makeSuppliers(rng, count('suppliers', scale), end);
  const sales = makeSales(rng, count('sales', scale), end, products, customers);
  const purchases = makePurchases(rng, count('purchases', scale), end, products, suppliers);
  const expenses = makeExpenses(rng, count('expenses', scale), end);
  return {
    products,
    sales,
    purchases,
    customers,
    suppliers,
    expenses,
    settings: { shop: 'মায়ের দোয়া জেনারেল স্টোর', phone: '01711223344', address: 'স্টেশন রোড, ময়মনসিংহ' },
  };
}

/**
 * The largest heavy shop whose stored text is shorter than `limit` characters: full size if it
 * fits, otherwise every list scaled down by one common factor. Returns { db, text, scale }, where
 * `text` is exactly what the page stores (compact JSON).
 */
function heavyShopUnderQuota({ end = END_DATE, seed = 11, limit = STORED_LIMIT } = {}) {
  let scale = 1;
  for (;;) {
    const db = heavyShop({ scale, end, seed });
    const text = JSON.stringify(db);
    if (text.length < limit) return { db, text, scale };
    scale *= Math.min(0.97, (limit / text.length) * 0.99);
  }
}

module.exports = { heavyShop, heavyShopUnderQuota, SIZES, STORED_LIMIT, END_DATE };

if (require.main === module) {
  const { db, text, scale } = heavyShopUnderQuota({ end: process.argv[2] || END_DATE });
  const sizes = Object.keys(SIZES).map((k) => `${db[k].length} ${k}`).join(', ');
  process.stderr.write(`heavy shop: scale ${scale.toFixed(3)}, ${sizes}; ${text.length} characters stored\n`);
  process.stdout.write(text);
}
