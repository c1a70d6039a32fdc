// The shop's page script. One closed scope that defines nothing globally: plain records as data,
// one builder per page returning its markup as text, one listener per event kind added once at
// start-up, and three state variables (db, lang, page). Every change to the data follows one path
// (apply): the change is made to the newest stored record and saved, then one redraw step draws
// what it touched.
(function () {
  'use strict';

  // ---- Constants ---------------------------------------------------------------------------

  const DBKEY = 'vantri_grocery_db_v1';
  const LANGKEY = 'vantri_grocery_lang';
  const THEMEKEY = 'vantri_grocery_theme';
  // When a backup was last downloaded, and when the records last changed (ISO times). Kept beside
  // the business data, never in it, so that backups and the record's format stay as they are.
  const BACKUPKEY = 'vantri_grocery_last_backup';
  const CHANGEKEY = 'vantri_grocery_last_change';

  // The room the browser gives the origin's local storage: UTF-16 units of keys and values summed.
  const QUOTA = 5242880;
  // From this share of the room on, the dashboard warns.
  const FULL_WARNING = 0.8;
  // A backup older than this, with changes since, is a reminder on the dashboard.
  const BACKUP_DAYS = 7;
  // Pictures are scaled to cover the largest place they are drawn in, the dashboard's product card.
  const PICTURE_WIDTH = 400;
  const PICTURE_HEIGHT = 320;
  // Rows per body group of a table (see tableMarkup). Of 50, 100 and 200, fifty opened the sales
  // page and scrolled it fastest in the page benchmark's heavy shop (a group lays out less when it
  // comes into view), at the cost of a slower search (twice the groups to resize).
  const GROUP_ROWS = 50;

  // Shown when local storage refuses to hold the record (usually its quota, filled by pictures).
  const SAVE_FAILED = 'Not saved: the browser storage for this application is full or unavailable. Nothing was changed.';
  // Shown when another window deleted the product being edited here.
  const PRODUCT_GONE = 'Not saved: this product was deleted in another window.';
  const NOT_A_PICTURE = 'This file is not a picture that can be shown. Nothing was stored.';

  // Every fixed label, by key: [Bengali, English], so that no label can lack a translation.
  const T = {
    dashboard: ['ড্যাশবোর্ড', 'Dashboard'],
    products: ['পণ্য ও ছবি', 'Products & Images'],
    stock: ['স্টক', 'Stock'],
    purchase: ['ক্রয়', 'Purchases'],
    sales: ['বিক্রি / পিওএস', 'Sales / POS'],
    customers: ['গ্রাহক', 'Customers'],
    suppliers: ['সরবরাহকারী', 'Suppliers'],
    dues: ['বাকি হিসাব', 'Due Accounts'],
    expiry: ['মেয়াদ সতর্কতা', 'Expiry Alerts'],
    expenses: ['খরচ', 'Expenses'],
    reports: ['রিপোর্ট', 'Reports'],
    backup: ['ব্যাকআপ', 'Backup'],
    settings: ['সেটিংস', 'Settings'],
    menu: ['মেইন মেনু', 'Main Menu'],
    addProduct: ['পণ্য যোগ করুন', 'Add Product'],
    search: ['খুঁজুন...', 'Search...'],
    name: ['পণ্যের নাম', 'Product Name'],
    category: ['ক্যাটাগরি', 'Category'],
    price: ['বিক্রয়মূল্য', 'Sale Price'],
    code: ['বারকোড/কোড', 'Barcode / Code'],
    product: ['পণ্য', 'Product'],
    action: ['অ্যাকশন', 'Action'],
    all: ['সব', 'All'],
    save: ['সেইভ', 'Save'],
    cancel: ['বাতিল', 'Cancel'],
    image: ['পণ্যের ছবি', 'Product Image'],
    company: ['ব্র্যান্ড/কোম্পানি', 'Brand / Company'],
    buy: ['ক্রয়মূল্য', 'Buy Price'],
    unit: ['ইউনিট', 'Unit'],
    qty: ['পরিমাণ', 'Quantity'],
    edit: ['এডিট', 'Edit'],
    delete: ['মুছুন', 'Delete'],
    todaySales: ['আজকের বিক্রি', 'Today\'s Sales'],
    todayPurchase: ['আজকের ক্রয়', 'Today\'s Purchase'],
    totalDue: ['গ্রাহক বাকি', 'Customer Due'],
    lowStock: ['কম স্টক', 'Low Stock'],
    recentSales: ['সাম্প্রতিক বিক্রি', 'Recent Sales'],
    alerts: ['কম স্টক সতর্কতা', 'Low Stock Alerts'],
    customer: ['গ্রাহক', 'Customer'],
    supplier: ['সরবরাহকারী', 'Supplier'],
    total: ['মোট', 'Total'],
    paid: ['পরিশোধ', 'Paid'],
    due: ['বাকি', 'Due'],
    date: ['তারিখ', 'Date'],
    phone: ['মোবাইল', 'Phone'],
    area: ['ঠিকানা/এলাকা', 'Address / Area'],
    note: ['বিবরণ', 'Note'],
    downloadBackup: ['ব্যাকআপ ডাউনলোড', 'Download Backup'],
    restore: ['ব্যাকআপ রিস্টোর', 'Restore Backup'],
    shop: ['দোকানের নাম', 'Shop Name'],
    address: ['ঠিকানা', 'Address'],
    salesReport: ['বিক্রির সারাংশ', 'Sales Summary'],
    profit: ['আনুমানিক লাভ', 'Estimated Profit'],
    inventoryValue: ['স্টক মূল্য', 'Inventory Value'],
    welcome: ['মুদির দোকানের বিক্রয়, স্টক, বাকি ও হিসাব এক জায়গায়', 'Grocery sales, stock, dues and accounts in one place'],
    add: ['নতুন যোগ করুন', 'Add New'],
    expiryDate: ['মেয়াদ', 'Expiry'],
    minStock: ['সর্বনিম্ন স্টক', 'Minimum Stock'],
    print: ['প্রিন্ট', 'Print'],
    exportLists: ['স্প্রেডশিটের জন্য তালিকা (CSV)', 'Lists for a spreadsheet (CSV)'],
    exportNote: ['প্রতিটি তালিকা আলাদা CSV ফাইলে ডাউনলোড হবে, যা স্প্রেডশিট প্রোগ্রামে খোলা যায়।', 'Each list downloads as a CSV file of its own that spreadsheet programs open.'],
    recordId: ['আইডি', 'ID'],
    personName: ['নাম', 'Name'],
    nameBn: ['বাংলা নাম', 'Bengali Name'],
    nameEn: ['ইংরেজি নাম', 'English Name'],
    sum: ['টাকা', 'Amount'],
    // Names of controls that show only a glyph or a bare value, for assistive technology.
    searchProducts: ['পণ্য খুঁজুন', 'Search products'],
    language: ['ভাষা', 'Language'],
    lightTheme: ['আলো থিম', 'Light theme'],
    close: ['বন্ধ করুন', 'Close'],
    // The search box of the record pages.
    searchRecords: ['এই তালিকায় খুঁজুন', 'Search this list'],
    searchedFor: ['খোঁজা হয়েছে', 'Search']
  };

  // Category key -> [Bengali label, English label], in the order of every category list.
  const cats = {
    rice: ['চাল', 'Rice'],
    pulse: ['ডাল', 'Pulse'],
    oil: ['তেল', 'Oil'],
    grocery: ['মুদি পণ্য', 'Grocery'],
    snacks: ['স্ন্যাকস', 'Snacks'],
    household: ['গৃহস্থালি', 'Household'],
    beverage: ['পানীয়/চা', 'Beverage'],
    spice: ['মসলা', 'Spice']
  };

  // Page key and the glyph before its label, in display order.
  const navs = [
    ['dashboard', '\u25A6'],
    ['products', '\u25EB'],
    ['stock', '\u25A4'],
    ['purchase', '\u21E9'],
    ['sales', '\u25A3'],
    ['customers', '\u2659'],
    ['suppliers', '\u265F'],
    ['dues', '\u09F3'],
    ['expiry', '\u26A0'],
    ['expenses', '\u2212'],
    ['reports', '\u25A5'],
    ['backup', '\u21BB'],
    ['settings', '\u2699']
  ];

  // The fields of the add form, per list: key and input type, in form order.
  const FORMS = {
    sales: [['customer', 'text'], ['product', 'text'], ['qty', 'number'], ['total', 'number'], ['paid', 'number']],
    purchases: [['supplier', 'text'], ['product', 'text'], ['qty', 'number'], ['total', 'number']],
    customers: [['name', 'text'], ['phone', 'text'], ['area', 'text'], ['due', 'number']],
    suppliers: [['name', 'text'], ['phone', 'text'], ['due', 'number']],
    expenses: [['category', 'text'], ['note', 'text'], ['amount', 'number']]
  };

  // A new installation's data, dated by the day this page started.
  const SAMPLE = (function () {
    const d = today();
    return {
      products: [
        { id: 'P001', category: 'rice', nameBn: 'মিনিকেট চাল', nameEn: 'Miniket Rice', company: 'নাজিরশাইল', code: 'RICE-001', unit: 'কেজি', qty: 50, min: 15, buy: 68, sell: 72, expiry: '2027-03-30', image: 'assets/rice.svg', note: 'প্রিমিয়াম চাল' },
        { id: 'P002', category: 'pulse', nameBn: 'মসুর ডাল', nameEn: 'Masoor Dal', company: 'লোকাল', code: 'DAL-001', unit: 'কেজি', qty: 30, min: 10, buy: 118, sell: 125, expiry: '2027-01-15', image: 'assets/lentil.svg', note: '' },
        { id: 'P003', category: 'oil', nameBn: 'সয়াবিন তেল', nameEn: 'Soybean Oil', company: 'Fresh', code: 'OIL-001', unit: 'লিটার', qty: 20, min: 25, buy: 168, sell: 175, expiry: '2027-04-20', image: 'assets/oil.svg', note: 'বোতল' },
        { id: 'P004', category: 'grocery', nameBn: 'চিনি', nameEn: 'Sugar', company: 'Fresh', code: 'SUG-001', unit: 'কেজি', qty: 40, min: 20, buy: 82, sell: 88, expiry: '2028-01-01', image: 'assets/sugar.svg', note: '' },
        { id: 'P005', category: 'grocery', nameBn: 'আটা', nameEn: 'Flour', company: 'Teer', code: 'FLOUR-01', unit: 'কেজি', qty: 25, min: 15, buy: 55, sell: 62, expiry: '2027-01-20', image: 'assets/flour.svg', note: '' },
        { id: 'P006', category: 'grocery', nameBn: 'আয়োডিন লবণ', nameEn: 'Iodized Salt', company: 'ACI', code: 'SALT-01', unit: 'প্যাকেট', qty: 55, min: 20, buy: 36, sell: 42, expiry: '2028-06-30', image: 'assets/salt.svg', note: '১ কেজি' },
        { id: 'P007', category: 'snacks', nameBn: 'মেরি বিস্কুট', nameEn: 'Marie Biscuit', company: 'Olympic', code: 'BIS-01', unit: 'প্যাকেট', qty: 60, min: 20, buy: 18, sell: 22, expiry: '2027-02-20', image: 'assets/biscuit.svg', note: '' },
        { id: 'P008', category: 'snacks', nameBn: 'নুডলস', nameEn: 'Noodles', company: 'Maggi', code: 'NOO-01', unit: 'প্যাকেট', qty: 40, min: 15, buy: 20, sell: 25, expiry: '2027-03-15', image: 'assets/noodles.svg', note: '' },
        { id: 'P009', category: 'household', nameBn: 'লাক্স সাবান', nameEn: 'Lux Soap', company: 'Unilever', code: 'SOAP-01', unit: 'পিস', qty: 50, min: 20, buy: 48, sell: 55, expiry: '2028-01-01', image: 'assets/soap.svg', note: '' },
        { id: 'P010', category: 'beverage', nameBn: 'চা', nameEn: 'Tea', company: 'Ispahani', code: 'TEA-01', unit: 'প্যাকেট', qty: 25, min: 12, buy: 95, sell: 110, expiry: '2027-06-12', image: 'assets/tea.svg', note: '২০০ গ্রাম' },
        { id: 'P011', category: 'spice', nameBn: 'হলুদ গুঁড়া', nameEn: 'Turmeric Powder', company: 'Radhuni', code: 'SPI-01', unit: 'প্যাকেট', qty: 14, min: 15, buy: 68, sell: 75, expiry: '2027-01-10', image: 'assets/turmeric.svg', note: '' },
        { id: 'P012', category: 'spice', nameBn: 'মরিচ গুঁড়া', nameEn: 'Chili Powder', company: 'Radhuni', code: 'SPI-02', unit: 'প্যাকেট', qty: 10, min: 15, buy: 72, sell: 80, expiry: '2027-01-10', image: 'assets/chili.svg', note: '' },
        { id: 'P013', category: 'beverage', nameBn: 'সফট ড্রিংক', nameEn: 'Soft Drink', company: 'Coca-Cola', code: 'DRK-01', unit: 'বোতল', qty: 24, min: 18, buy: 42, sell: 50, expiry: '2027-04-12', image: 'assets/drink.svg', note: '৫০০ মি.লি.' }
      ],
      sales: [
        { id: 'INV-0012', date: d, customer: 'আব্দুল হাকিম', product: 'মিনিকেট চাল', qty: 5, total: 360, paid: 360 },
        { id: 'INV-0011', date: d, customer: 'সাধারণ ক্রেতা', product: 'তেল ও ডাল', qty: 3, total: 650, paid: 650 },
        { id: 'INV-0010', date: d, customer: 'করিম মিয়া', product: 'বিস্কুট/চা', qty: 6, total: 390, paid: 300 }
      ],
      purchases: [
        { id: 'PUR-101', date: d, supplier: 'মেসার্স রহমান ট্রেডার্স', product: 'মিনিকেট চাল', qty: 50, total: 3400 },
        { id: 'PUR-102', date: d, supplier: 'ফ্রেশ ডিস্ট্রিবিউশন', product: 'সয়াবিন তেল', qty: 24, total: 4032 },
        { id: 'PUR-103', date: d, supplier: 'ইউনিলিভার ডিলার', product: 'সাবান', qty: 48, total: 2304 }
      ],
      customers: [
        { id: 'C01', name: 'রহিম উদ্দিন', phone: '01711000001', area: 'বাজার রোড', due: 1250 },
        { id: 'C02', name: 'করিম মিয়া', phone: '01811000002', area: 'পূর্ব পাড়া', due: 890 },
        { id: 'C03', name: 'সালমা বেগম', phone: '01911000003', area: 'স্টেশন রোড', due: 450 }
      ],
      suppliers: [
        { id: 'S01', name: 'মেসার্স রহমান ট্রেডার্স', phone: '01712000001', due: 4200 },
        { id: 'S02', name: 'ফ্রেশ ডিস্ট্রিবিউশন', phone: '01812000002', due: 2800 },
        { id: 'S03', name: 'ইউনিলিভার ডিলার', phone: '01912000003', due: 1600 }
      ],
      expenses: [
        { id: 'E01', date: d, category: 'পরিবহন', note: 'মাল আনা', amount: 700 },
        { id: 'E02', date: d, category: 'বিদ্যুৎ', note: 'দোকান বিল', amount: 900 },
        { id: 'E03', date: d, category: 'অন্যান্য', note: 'প্যাকেট/ব্যাগ', amount: 350 }
      ],
      settings: { shop: 'Vantri Grocery Shop', phone: '01XXXXXXXXX', address: 'Bangladesh' }
    };
  })();

  // ---- State -------------------------------------------------------------------------------

  let db;
  let lang;
  let page;

  // The text this page last read from or wrote under DBKEY. A stored text that differs from it
  // was written by another window of the application.
  let dbText = null;

  // The open dialog: which form it is, and the product editor's record and pending picture.
  // null while no dialog is open.
  let dialog = null;

  // The control that had focus when the dialog opened; focus goes back to it when it closes.
  let opener = null;

  // The catalogue as the search sees it, made on the first keystroke after the products page
  // was drawn and dropped by every later draw: each product's lowered search text, and its row.
  let catalogue = null;

  // The drawn tables of the record pages that were left for another page, by page key, each a list
  // of table frames (.tablewrap): put back when the page is chosen again, and patched meanwhile by
  // the redraw step like the page on show. Dropped by a full draw of everything (a restore,
  // another window's write) and a language change.
  let kept = {};

  // Table frames that the next draw puts in place of the tables it would build (render).
  let reusing = null;

  // The rows of drawn tables, for the searches: table -> its rows in drawn order, each row's search
  // text, and how many are shown. Made when a search first needs them; kept up to date by the
  // partial redraws.
  const rowIndexes = new WeakMap();

  // Whether the browser has promised to keep the origin's data: 'granted', 'denied', or 'unknown'
  // where the browser cannot tell.
  let persistence = 'unknown';

  // ---- Storage -----------------------------------------------------------------------------

  function clone(o) {
    return JSON.parse(JSON.stringify(o));
  }

  // The members that the pages read as lists, and the settings record. A stored value of another
  // kind under one of these names would stop every page from drawing, so load keeps the sample's.
  const LISTS = ['products', 'sales', 'purchases', 'customers', 'suppliers', 'expenses'];
  function fitsMember(name, value) {
    if (LISTS.indexOf(name) >= 0) return Array.isArray(value);
    if (name === 'settings') return isRecord(value);
    return true;
  }

  function isRecord(v) {
    return v !== null && typeof v === 'object' && !Array.isArray(v);
  }

  // Sets a member by definition, not assignment, so that a member named "__proto__" stays a member.
  function setMember(o, k, v) {
    Object.defineProperty(o, k, { value: v, writable: true, enumerable: true, configurable: true });
  }

  // The record that a stored text stands for: a fresh copy of the sample with every stored member
  // laid over it, replacing the sample's where it stands; any other member is added after. Any
  // failure gives the sample. The sample is built once per page, so the same text always gives
  // the same record.
  function recordFrom(text) {
    const base = clone(SAMPLE);
    let stored;
    try {
      stored = JSON.parse(text || '{}');
    } catch (e) {
      return base;
    }
    const source = Object(stored); // null and plain values contribute nothing, lists and texts their entries
    Object.keys(source).forEach(function (k) {
      if (fitsMember(k, source[k])) setMember(base, k, source[k]);
    });
    return base;
  }

  function readStored() {
    try {
      return localStorage.getItem(DBKEY);
    } catch (e) {
      return null;
    }
  }

  // Writes nothing; remembers what it read, so that a later change can tell whether another
  // window has written since.
  function load() {
    dbText = readStored();
    return recordFrom(dbText);
  }

  // Writes the whole record; returns the text written, or null when the browser refuses the write
  // (the stored text is then left as it was).
  function saveDB() {
    const text = JSON.stringify(db);
    try {
      localStorage.setItem(DBKEY, text);
      return text;
    } catch (e) {
      return null;
    }
  }

  // The one path for a change to the business data. `change(d)` alters the record `d` and returns
  // what it touched, the effect that `redraw` draws: { list, op, index } for one record appended to
  // or replaced in a list, { list: 'products', op: 'remove', indices } for products taken out, or
  // { all: true, record } for a record that takes the place of the whole (restore).
  //
  // The change is applied to the newest stored record, read, changed and written in one
  // synchronous step, so that no window writes an older copy over what another has stored. If the
  // change throws, nothing is changed and the exception passes on. If storage refuses the write,
  // `db` stays as it was, the refusal is reported, and null is returned: memory, storage and
  // screen still tell the same story. On success `db` is the record written, and the effect also
  // carries the record as it was (`before`); it asks for everything to be drawn when another
  // window had written in between.
  function commit(change) {
    const stored = readStored();
    const before = db;
    let next = recordFrom(stored);
    const effect = change(next);
    if (effect.record) next = effect.record;
    db = next;
    const text = saveDB();
    if (text === null) {
      db = before;
      alert(SAVE_FAILED);
      return null;
    }
    if (stored !== dbText) effect.all = true;
    dbText = text;
    storePref(CHANGEKEY, new Date().toISOString());
    effect.before = before;
    return effect;
  }

  // Takes the record that another window stored: the newest one becomes this page's.
  function followStored() {
    db = load();
  }

  // A change, then what follows a saved one: one redraw step, then `saved` (closing the dialog,
  // which hands focus back to a control that the redraw may have drawn afresh).
  // Returns whether the change was saved.
  function apply(change, saved) {
    const effect = commit(change);
    if (!effect) return false;
    redraw(effect);
    if (saved) saved();
    return true;
  }

  // Language and theme are preferences, not business data: a refused write keeps the choice for
  // this page's life and is not worth a message.
  function storePref(key, value) {
    try {
      localStorage.setItem(key, value);
    } catch (e) { /* the choice still holds until the next start */ }
  }

  function readPref(key) {
    try {
      return localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  }

  // ---- Helpers -----------------------------------------------------------------------------

  function has(o, k) {
    return Object.prototype.hasOwnProperty.call(o, k);
  }

  const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
  const ESCAPED = /[&<>"']/g;
  const NEEDS_ESCAPE = /[&<>"']/;

  function escapeChar(c) {
    return ESCAPES[c];
  }

  // Every value from the data or the user goes through here before it enters markup, in element
  // content and attribute values alike. null and absent values give an empty text.
  function esc(v) {
    const s = typeof v === 'string' ? v : String(v == null ? '' : v);
    return NEEDS_ESCAPE.test(s) ? s.replace(ESCAPED, escapeChar) : s;
  }

  function tr(k) {
    return has(T, k) ? T[k][lang === 'en' ? 1 : 0] : k;
  }

  function bx(b, e) {
    return lang === 'bn' ? b : e;
  }

  function catName(k) {
    if (typeof k !== 'string' || !has(cats, k)) return k;
    return lang === 'bn' ? cats[k][0] : cats[k][1];
  }

  function productName(p) {
    return lang === 'bn' ? p.nameBn : p.nameEn;
  }

  // Unicode gives some Bengali letters two spellings (য় as one code point, or য and the nukta);
  // keyboards make one, the sample's names the other. Texts are compared in one form.
  function canonical(s) {
    return s.normalize('NFC');
  }

  const moneyFormat = new Intl.NumberFormat('bn-BD');
  const BENGALI_DIGITS = ['০', '১', '২', '৩', '৪', '৫', '৬', '৭', '৮', '৯'];

  // A whole amount the way the bn-BD number format writes it, without the cost of the platform's
  // formatter: the last three digits, then pairs, in Bengali digits, with "-" before a negative.
  function wholeAmount(n) {
    const digits = String(n < 0 ? -n : n);
    let out = '';
    for (let i = 0; i < digits.length; i++) {
      const left = digits.length - i;
      if (i > 0 && (left === 3 || (left > 3 && left % 2 === 1))) out += ',';
      out += BENGALI_DIGITS[digits.charCodeAt(i) - 48];
    }
    return n < 0 ? '-' + out : out;
  }

  const BENGALI_DIGIT = /[\u09E6-\u09EF]/;
  const BENGALI_DIGITS_ALL = /[\u09E6-\u09EF]/g;

  function westernDigits(text) {
    return text.replace(BENGALI_DIGITS_ALL, function (d) { return String(d.charCodeAt(0) - 0x09E6); });
  }

  // A plain count in the digits of the language in force, grouped as amounts are.
  function countText(n) {
    return lang === 'bn' ? amountText(n) : n.toLocaleString('en-US');
  }

  function amountText(n) {
    return Number.isSafeInteger(n) && !Object.is(n, -0) ? wholeAmount(n) : moneyFormat.format(n);
  }

  // "৳ " and the amount in Bengali digits with Indian grouping. Empty, absent and not-a-number
  // amounts show as zero; a text holding no number shows the platform's not-a-number sign.
  function money(n) {
    const empty = n === 0 || n === '' || n == null || (typeof n === 'number' && isNaN(n));
    return '\u09F3 ' + amountText(empty ? 0 : Number(n));
  }

  // The UTC date, not the local one.
  function today() {
    return new Date().toISOString().slice(0, 10);
  }

  function clockText() {
    return new Date().toLocaleTimeString(lang === 'bn' ? 'bn-BD' : 'en-US',
      { hour: '2-digit', minute: '2-digit', second: '2-digit' });
  }

  // ---- Figures -----------------------------------------------------------------------------

  // Sums add the stored values as numbers, in stored order and without rounding; a record that
  // lacks the field makes the sum not-a-number, which the money format shows as zero.
  function sumOf(rows, key) {
    let s = 0;
    for (let i = 0; i < rows.length; i++) s += Number(rows[i][key]);
    return s;
  }

  function isLow(p) {
    return Number(p.qty) <= (Number(p.min) || 10);
  }

  function lowProducts() {
    return db.products.filter(isLow);
  }

  // Whether a product's expiry (midnight UTC of that date) is at or before 120 calendar days from
  // now, counted on the local calendar. Already expired products are included.
  function expiryTest() {
    const limit = new Date();
    limit.setDate(limit.getDate() + 120);
    const at = limit.getTime();
    return function (p) {
      return Boolean(p.expiry) && new Date(p.expiry).getTime() <= at;
    };
  }

  function expiring() {
    return db.products.filter(expiryTest());
  }

  function todayTotal(rows) {
    const d = today();
    return sumOf(rows.filter(function (r) { return r.date === d; }), 'total');
  }

  function customerDue() {
    return sumOf(db.customers, 'due');
  }

  function saleDue(s) {
    return (s.total || 0) - (s.paid || 0);
  }

  // Finds, for a sale's product text, the first catalogue product whose Bengali or English name
  // occurs in it (exact, case-sensitive substrings of the texts in one Unicode form). Empty names
  // are skipped: an empty text would occur in every sale. Instead of testing every product
  // against every sale, the names go into a tree of their characters, each name's end holding the
  // first catalogue position that carries it; from each position of a text the tree is walked as
  // far as the text follows some name. Each distinct text is looked up once.
  function productMatcher(products) {
    const root = { next: new Map(), at: -1 };
    products.forEach(function (p, i) {
      [p.nameBn, p.nameEn].forEach(function (name) {
        if (typeof name !== 'string' || name === '') return;
        const key = canonical(name);
        let node = root;
        for (let k = 0; k < key.length; k++) {
          const c = key.charCodeAt(k);
          let child = node.next.get(c);
          if (!child) {
            child = { next: new Map(), at: -1 };
            node.next.set(c, child);
          }
          node = child;
        }
        if (node.at < 0) node.at = i;
      });
    });
    const found = new Map();
    return function (text) {
      if (typeof text !== 'string') return undefined;
      if (found.has(text)) return found.get(text);
      const t = canonical(text);
      let best = -1;
      for (let start = 0; start < t.length; start++) {
        let node = root;
        for (let k = start; k < t.length; k++) {
          node = node.next.get(t.charCodeAt(k));
          if (!node) break;
          if (node.at >= 0 && (best < 0 || node.at < best)) best = node.at;
        }
      }
      const p = best < 0 ? undefined : products[best];
      found.set(text, p);
      return p;
    };
  }

  function estimatedCost() {
    const match = productMatcher(db.products);
    let s = 0;
    for (let i = 0; i < db.sales.length; i++) {
      const sale = db.sales[i];
      const p = match(sale.product);
      if (p) s += Number(p.buy) * (Number(sale.qty) || 1);
    }
    return s;
  }

  function reportFigures() {
    const revenue = sumOf(db.sales, 'total');
    const cost = estimatedCost();
    const expenses = sumOf(db.expenses, 'amount');
    let inventory = 0;
    db.products.forEach(function (p) { inventory += Number(p.buy) * Number(p.qty); });
    return {
      revenue: revenue,
      cost: cost,
      expenses: expenses,
      profit: Math.max(0, revenue - cost - expenses), // not-a-number stays not-a-number
      inventory: inventory,
      due: customerDue()
    };
  }

  // How much of the origin's room the application's entries take, and the pictures' share of it
  // (pictures the user chose travel inside the record as data URLs).
  function storageUse() {
    let used = 0;
    try {
      for (let i = 0; i < localStorage.length; i++) {
        const k = localStorage.key(i);
        used += k.length + (k === DBKEY && dbText !== null ? dbText.length : (localStorage.getItem(k) || '').length);
      }
    } catch (e) { /* storage unreadable: nothing counted */ }
    let pictures = 0;
    db.products.forEach(function (p) {
      if (typeof p.image === 'string' && p.image.indexOf('data:') === 0) pictures += p.image.length;
    });
    return { used: used, pictures: pictures, share: used / QUOTA };
  }

  // Whether the dashboard should remind the user to download a backup: the records changed since
  // the last download, and that download is more than a week old or never happened.
  function backupDue() {
    const changed = readPref(CHANGEKEY);
    const last = readPref(BACKUPKEY);
    if (!changed) return false;
    if (!last) return true;
    return changed > last && Date.now() - new Date(last).getTime() > BACKUP_DAYS * 86400000;
  }

  function percentText(share) {
    return countText(Math.round(share * 100)) + '%';
  }

  // ---- Shared builders ---------------------------------------------------------------------

  // Title and subtitle are texts; `a` is the markup of the heading's actions, which the print
  // button follows; `note`, markup after the title. The shop line above the title shows only on
  // paper (styles.css).
  function pageHead(t, s, a, note) {
    return '<div class="pagehead"><div>' + printLine() + '<h2>' + esc(t) + '</h2>' + (note || '') + '<p>' + esc(s) + '</p></div>' +
      '<div class="toolbar">' + (a || '') +
      '<button class="ghost printbtn" data-print="">' + esc(tr('print')) + '</button></div></div>';
  }

  // The shop's name and the day, dated like the records (the UTC date).
  function printLine() {
    return '<div class="printline"><b>' + esc(db.settings.shop) + '</b><span>' + esc(today()) + '</span></div>';
  }

  // The × of a dialog's heading.
  function closeButton() {
    return '<button class="close" aria-label="' + esc(tr('close')) + '">\u00D7</button>';
  }

  function stat(t, v, s) {
    return '<div class="stat"><small>' + esc(t) + '</small><strong>' + esc(v) + '</strong><span>' +
      esc(s) + '</span></div>';
  }

  function productCard(p) {
    return '<div class="product-card"><img src="' + esc(p.image) + '" alt="' + esc(productName(p)) + '">' +
      '<h4>' + esc(productName(p)) + '</h4>' +
      '<p>' + esc(catName(p.category)) + ' \u2022 ' + esc(p.company) + '</p>' +
      '<p>' + esc(tr('stock')) + ': ' + esc(p.qty) + ' ' + esc(p.unit) + ' \u2022 ' + esc(money(p.sell)) + '</p>' +
      '</div>';
  }

  // A table column: its key, its heading (a text) and how a record's cell is drawn (markup).
  function column(key, head, cell) {
    return { key: key, head: head, cell: cell };
  }

  // A column whose cell is one value as text; the search reads the same text (recordKey).
  function textColumn(key, head, text) {
    const c = column(key, head, function (r) { return esc(text(r)); });
    c.text = text;
    return c;
  }

  // A value as `esc` writes it, before escaping.
  function plain(v) {
    return typeof v === 'string' ? v : String(v == null ? '' : v);
  }

  // One body row of a table; also what a partial redraw inserts.
  function rowMarkup(cols, r) {
    let s = '<tr>';
    for (let i = 0; i < cols.length; i++) s += '<td>' + cols[i].cell(r) + '</td>';
    return s + '</tr>';
  }

  // The one table builder. `kind` is the table's class, which sets its columns' widths. The frame
  // scrolls when the table outgrows it, so it takes keyboard focus, to be scrolled with the keys.
  // The rows go into body groups (tbody) of GROUP_ROWS, which the browser lays out only near the
  // view, each as high as its --rows rows until then (styles.css): it tracks a few hundred groups
  // instead of every row. While the draw puts kept table frames back (`reusing`), it builds an
  // empty frame in their place instead.
  function tableMarkup(kind, cols, rows) {
    if (reusing) return '<div class="tablewrap" data-kept=""></div>';
    let head = '';
    for (let i = 0; i < cols.length; i++) head += '<th>' + esc(cols[i].head) + '</th>';
    const sizes = groupSizes(rows.length, kind === 'sales-table');
    const body = [];
    let at = 0;
    for (let g = 0; g < sizes.length; g++) {
      body.push('<tbody style="' + groupStyle(sizes[g]) + '">');
      for (let end = at + sizes[g]; at < end; at++) body.push(rowMarkup(cols, rows[at]));
      body.push('</tbody>');
    }
    return '<div class="tablewrap" tabindex="0"><table class="' + kind + '"><thead><tr>' + head + '</tr></thead>' +
      body.join('') + '</table></div>';
  }

  // How many rows each body group of a table of `n` rows holds, in order. Full groups are cut from
  // the end where new rows come in: from the top, or from the bottom for a table that lists the
  // newest first (the sales), so that the group at that end holds what is left over. A row added
  // there then fills that group, and a full group splits off a group of one (settleGroup): the
  // partial redraws keep the groups a full draw cuts. An empty table has one empty group.
  function groupSizes(n, newestFirst) {
    const count = Math.max(1, Math.ceil(n / GROUP_ROWS));
    const sizes = new Array(count).fill(GROUP_ROWS);
    sizes[newestFirst ? 0 : count - 1] = n - (count - 1) * GROUP_ROWS;
    return sizes;
  }

  function groupStyle(n) {
    return '--rows:' + n;
  }

  function newestFirst(table) {
    return table.classList.contains('sales-table');
  }

  // Gives a group the count of the rows it shows, written as a full draw writes it.
  function markGroup(body) {
    const rows = body.rows;
    let n = 0;
    for (let i = 0; i < rows.length; i++) if (!rows[i].hidden) n++;
    const style = groupStyle(n);
    if (body.getAttribute('style') !== style) body.setAttribute('style', style);
  }

  // A search shows the rows of `rows` (the table's rows, in order) for which `show(i)` holds and
  // hides the others, in place: nothing is built or moved. Each group is then as high as the rows
  // it shows; while rows are hidden, the table is marked `searching`, under which a group's height
  // before it is drawn comes from that count alone, not from what it showed before (styles.css).
  // Returns how many rows show.
  function showRows(table, rows, show) {
    let shown = 0;
    for (let i = 0; i < rows.length; i++) {
      const on = show(i);
      if (rows[i].hidden === on) rows[i].hidden = !on;
      if (on) shown++;
    }
    table.classList.toggle('searching', shown < rows.length);
    const bodies = table.tBodies;
    for (let g = 0; g < bodies.length; g++) markGroup(bodies[g]);
    return shown;
  }

  // After a row went into the group at the end where new rows come in: a group grown past its
  // size splits off its extra row as a group of its own.
  function settleGroup(table, body) {
    const extra = body.rows.length - GROUP_ROWS;
    if (extra > 0) {
      const part = document.createElement('tbody');
      const rows = Array.prototype.slice.call(body.rows);
      if (newestFirst(table)) {
        part.append.apply(part, rows.slice(0, extra));
        table.insertBefore(part, body);
      } else {
        part.append.apply(part, rows.slice(rows.length - extra));
        body.after(part);
      }
      markGroup(part);
    }
    markGroup(body);
  }

  // Puts exactly `rows` (row elements of the table, in order) into the table's groups, cut as a
  // full draw of those rows cuts them (after rows were put in or taken out in the middle). Rows
  // are moved, never built again; a group that already holds its rows is left alone, and rows not
  // listed leave the document.
  function regroup(table, rows) {
    const sizes = groupSizes(rows.length, newestFirst(table));
    const bodies = table.tBodies;
    let start = 0;
    for (let g = 0; g < sizes.length; g++) {
      const n = sizes[g];
      let body = bodies[g];
      if (!body) body = table.appendChild(document.createElement('tbody'));
      if (!holds(body, rows, start, n)) body.replaceChildren.apply(body, rows.slice(start, start + n));
      markGroup(body);
      start += n;
    }
    while (bodies.length > sizes.length) bodies[bodies.length - 1].remove();
  }

  function holds(body, rows, start, n) {
    const have = body.rows;
    if (have.length !== n) return false;
    for (let i = 0; i < n; i++) if (have[i] !== rows[start + i]) return false;
    return true;
  }

  // Every body row of a table, in order, across its groups.
  function bodyRows(table) {
    return Array.prototype.slice.call(table.querySelectorAll('tbody tr'));
  }

  // The catalogue table of the products, stock and expiry pages; its buttons find their product
  // by the escaped `data-id`.
  function productColumns() {
    const edit = esc(tr('edit'));
    const del = esc(tr('delete'));
    return [
      column('image', tr('image'), function (p) { return '<img class="thumb" src="' + esc(p.image) + '" alt="">'; }),
      column('name', tr('name'), function (p) {
        return '<b>' + esc(productName(p)) + '</b><small>' + esc(p.company) + '</small>';
      }),
      column('category', tr('category'), function (p) { return esc(catName(p.category)); }),
      column('code', tr('code'), function (p) { return esc(p.code); }),
      column('stock', tr('stock'), function (p) {
        return '<span class="status ' + (isLow(p) ? 'low' : 'ok') + '">' + esc(p.qty) + ' ' + esc(p.unit) + '</span>';
      }),
      column('price', tr('price'), function (p) { return esc(money(p.sell)); }),
      column('expiryDate', tr('expiryDate'), function (p) { return esc(p.expiry || '\u2014'); }),
      column('action', tr('action'), function (p) {
        const id = esc(p.id);
        return '<button class="ghost editp" data-id="' + id + '">' + edit + '</button> ' +
          '<button class="danger delp" data-id="' + id + '">' + del + '</button>';
      })
    ];
  }

  function productTable(rows) {
    return tableMarkup('product-table', productColumns(), rows);
  }

  // One `option` per category, in table order, with `selected` on `current`. A value that is not
  // a category key (possible only through a restored file) gets an option of its own, so that
  // saving the editor does not quietly turn it into the first category.
  function categoryOptions(current) {
    const keys = Object.keys(cats);
    const opts = keys.map(function (k) {
      return '<option value="' + k + '"' + (k === current ? ' selected' : '') + '>' + esc(catName(k)) + '</option>';
    });
    if (keys.indexOf(current) < 0) {
      opts.push('<option value="' + esc(current) + '" selected>' + esc(catName(current)) + '</option>');
    }
    return opts.join('');
  }

  function salesColumns() {
    const text = function (key) {
      return function (s) { return plain(s[key]); };
    };
    return [
      textColumn('id', 'ID', text('id')),
      textColumn('date', tr('date'), text('date')),
      textColumn('customer', tr('customer'), text('customer')),
      textColumn('product', tr('product'), text('product')),
      textColumn('qty', tr('qty'), text('qty')),
      textColumn('total', tr('total'), function (s) { return money(s.total); }),
      textColumn('due', tr('due'), function (s) { return money(saleDue(s)); })
    ];
  }

  function salesTable(rows) {
    return tableMarkup('sales-table', salesColumns(), rows);
  }

  // Column keys whose numbers are amounts of money in the simple tables.
  const MONEYKEYS = ['total', 'paid', 'due', 'amount'];

  function simpleColumns(keys) {
    return keys.map(function (k) {
      const isMoney = MONEYKEYS.indexOf(k) >= 0;
      return textColumn(k, tr(k), function (r) {
        const v = r[k];
        return plain(isMoney && typeof v === 'number' ? money(v) : v);
      });
    });
  }

  function simpleTable(rows, cols) {
    return tableMarkup('simple-table cols-' + cols.length, simpleColumns(cols), rows);
  }

  function addButton(type) {
    return '<button class="primary" data-addsimple="' + esc(type) + '">\uFF0B ' + esc(tr('add')) + '</button>';
  }

  function simpleCrud(type, title, sub, rows, cols) {
    return pageHead(title, sub, searchBox(rows.length) + addButton(type), searchNote()) +
      '<div class="panel">' + simpleTable(rows, cols) + '</div>';
  }

  // The search box of a record page and the count of rows it shows beside it; every draw starts
  // with the box empty and every row shown. The note names the search on paper (searchRecords).
  function searchBox(total) {
    return '<input class="search recordsearch" id="recordSearch" type="search" placeholder="' + esc(tr('search')) +
      '" aria-label="' + esc(tr('searchRecords')) + '" aria-describedby="searchCount">' +
      '<span class="searchcount" id="searchCount">' + esc(shownText(total, total)) + '</span>';
  }

  function searchNote() {
    return '<div class="searchnote" id="searchNote"></div>';
  }

  // "N of M" in the interface's digits.
  function shownText(n, m) {
    return bx(countText(m) + 'টির মধ্যে ' + countText(n) + 'টি', countText(n) + ' of ' + countText(m));
  }

  // ---- Pages -------------------------------------------------------------------------------

  // The record pages drawn by simpleCrud: the list each shows, in stored order, and its columns.
  const RECORD_PAGES = {
    purchase: { list: 'purchases', cols: ['id', 'date', 'supplier', 'product', 'qty', 'total'] },
    customers: { list: 'customers', cols: ['name', 'phone', 'area', 'due'] },
    suppliers: { list: 'suppliers', cols: ['name', 'phone', 'due'] },
    expenses: { list: 'expenses', cols: ['date', 'category', 'note', 'amount'] }
  };
  const DUES_COLS = ['name', 'phone', 'due'];

  function dash() {
    const low = lowProducts();
    const cards = [
      stat(tr('todaySales'), money(todayTotal(db.sales)), '৩টি চালান'),
      stat(tr('todayPurchase'), money(todayTotal(db.purchases)), '৩টি ক্রয়'),
      stat(tr('totalDue'), money(customerDue()), 'গ্রাহক বকেয়া'),
      stat(tr('lowStock'), low.length, 'স্টক সতর্কতা'),
      stat(tr('expiry'), expiring().length, '১২০ দিনের মধ্যে')
    ].join('');
    const alerts = low.length ? low.slice(0, 5).map(function (p) {
      return '<div class="alert"><img src="' + esc(p.image) + '" alt=""><div><b>' + esc(productName(p)) + '</b>' +
        '<small>' + esc(tr('stock')) + ': ' + esc(p.qty) + ' ' + esc(p.unit) + ' \u2022 ' +
        esc(tr('minStock')) + ': ' + esc(p.min) + '</small></div></div>';
    }).join('') : '<div class="notice">No alerts</div>';
    return pageHead(tr('dashboard'), tr('welcome')) + dashWarnings() +
      '<div class="cards">' + cards + '</div>' +
      '<div class="grid2">' +
      '<div class="panel"><h3>' + esc(tr('recentSales')) + '</h3>' + salesTable(db.sales.slice(-5).reverse()) + '</div>' +
      '<div class="panel"><h3>' + esc(tr('alerts')) + '</h3><div class="alerts">' + alerts + '</div></div>' +
      '</div>' +
      '<div class="panel" style="margin-top:12px"><h3>' + esc(bx('জনপ্রিয় পণ্য', 'Popular Products')) + '</h3>' +
      '<div class="product-grid">' + db.products.slice(0, 6).map(productCard).join('') + '</div></div>';
  }

  // Storage near its limit, and the backup: how old the last one is, or a reminder with the button.
  function dashWarnings() {
    const use = storageUse();
    const last = readPref(BACKUPKEY);
    const lastText = last ? last.slice(0, 10) : bx('কখনও না', 'never');
    let out = '';
    if (use.share >= FULL_WARNING) {
      out += '<div class="warn" data-warn="storage"><span>' + esc(bx(
        'ব্রাউজারের স্টোরেজ ' + percentText(use.share) + ' ভরে গেছে। এখনই ব্যাকআপ ডাউনলোড করুন, আর দরকার নেই এমন পণ্যের ছবি মুছে দিন; পুরো ভরে গেলে নতুন বিক্রি আর সেইভ হবে না।',
        'Browser storage is ' + percentText(use.share) + ' full. Download a backup now, and remove product pictures that are not needed; once it is full, new sales can no longer be saved.')) +
        '</span></div>';
    }
    if (backupDue()) {
      out += '<div class="warn" data-warn="backup"><span>' + esc(bx(
        'দোকানের সব তথ্য শুধু এই কম্পিউটারে আছে। শেষ ব্যাকআপ: ' + lastText + '। একটি ব্যাকআপ ডাউনলোড করে নিরাপদ জায়গায় রাখুন।',
        'The shop\'s records exist only on this computer. Last backup: ' + lastText + '. Download a backup and keep it somewhere safe.')) +
        '</span><button class="primary" data-backup>' + esc(tr('downloadBackup')) + '</button></div>';
    } else {
      out += '<div class="notice lastbackup">' + esc(bx('শেষ ব্যাকআপ: ', 'Last backup: ') + lastText) + '</div>';
    }
    return '<div class="warns">' + out + '</div>';
  }

  function reports() {
    const f = reportFigures();
    return pageHead(tr('reports'), bx('বিক্রি, লাভ ও স্টকের সারাংশ', 'Sales, profit and inventory summary')) +
      '<div class="cards">' +
      stat(tr('salesReport'), money(f.revenue)) +
      stat(tr('profit'), money(f.profit)) +
      stat(tr('inventoryValue'), money(f.inventory)) +
      stat(tr('totalDue'), money(f.due)) +
      '</div>';
  }

  function products() {
    const add = '<button class="primary" id="addProduct">\uFF0B ' + esc(tr('addProduct')) + '</button>';
    const filter = '<option value="">' + esc(tr('all')) + '</option>' + Object.keys(cats).map(function (k) {
      return '<option value="' + k + '">' + esc(catName(k)) + '</option>';
    }).join('');
    return pageHead(tr('products'), bx('ছবিসহ সকল মুদি পণ্য', 'All grocery products with images'), add) +
      '<div class="panel"><div class="toolbar">' +
      '<input class="search" id="productSearch" placeholder="' + esc(tr('search')) + '" aria-label="' +
      esc(tr('searchProducts')) + '">' +
      '<select class="search" id="catFilter" aria-label="' + esc(tr('category')) + '">' + filter + '</select>' +
      '</div><div id="productTable">' + productTable(db.products) + '</div></div>';
  }

  function stock() {
    return pageHead(tr('stock'), bx('বর্তমান পণ্য স্টক ও কম স্টক', 'Current inventory and low-stock status')) +
      '<div class="panel">' + productTable(db.products) + '</div>';
  }

  function expiry() {
    return pageHead(tr('expiry'), bx('আগামী ১২০ দিনের মধ্যে মেয়াদ শেষ হবে এমন পণ্য', 'Products expiring within the next 120 days')) +
      '<div class="panel">' + productTable(expiring()) + '</div>';
  }

  function sales() {
    return pageHead(tr('sales'), bx('দ্রুত বিক্রয়/POS ও চালান', 'Quick POS sales and invoices'),
      searchBox(db.sales.length) + addButton('sales'), searchNote()) +
      '<div class="panel">' + salesTable(db.sales.slice().reverse()) + '</div>';
  }

  function recordPage(key, sub) {
    const shown = RECORD_PAGES[key];
    return simpleCrud(shown.list, tr(key), sub, db[shown.list], shown.cols);
  }

  function purchase() {
    return recordPage('purchase', bx('পণ্য ক্রয় ও সরবরাহকারী বিল', 'Purchases and supplier bills'));
  }

  function customers() {
    return recordPage('customers', bx('গ্রাহক ও বাকি হিসাব', 'Customers and dues'));
  }

  function suppliers() {
    return recordPage('suppliers', bx('সরবরাহকারী ও পাওনা', 'Suppliers and payables'));
  }

  function expenses() {
    return recordPage('expenses', bx('দোকানের অন্যান্য খরচ', 'Other shop expenses'));
  }

  function dues() {
    return pageHead(tr('dues'), bx('গ্রাহক বাকি ও সরবরাহকারী পাওনা', 'Customer dues and supplier payable'),
      searchBox(db.customers.length + db.suppliers.length), searchNote()) +
      '<div class="grid2">' +
      '<div class="panel"><h3>' + esc(tr('customers')) + '</h3>' + simpleTable(db.customers, DUES_COLS) + '</div>' +
      '<div class="panel"><h3>' + esc(tr('suppliers')) + '</h3>' + simpleTable(db.suppliers, DUES_COLS) + '</div>' +
      '</div>';
  }

  function backup() {
    return pageHead(tr('backup'), bx('আপনার লোকাল ব্যবসার ডেটার নিরাপত্তা কপি', 'Backup your local business data')) +
      '<div class="panel"><div class="toolbar">' +
      '<button class="primary" id="backupBtn">' + esc(tr('downloadBackup')) + '</button>' +
      '<label class="ghost filelabel">' + esc(tr('restore')) +
      '<input type="file" id="restoreFile" accept="application/json"></label>' +
      '</div><div class="notice">' +
      esc(bx('ব্যাকআপ ফাইল আপনার কম্পিউটারে ডাউনলোড হবে।', 'Backup file downloads to your computer.')) +
      '</div>' + storagePanel() + '</div>' + exportPanel();
  }

  // How full the browser's storage is, as an amount and a bar, with the pictures' share; and
  // whether the browser has promised to keep the data.
  function storagePanel() {
    const use = storageUse();
    const amount = bx(
      'স্টোরেজ ব্যবহার: ' + countText(use.used) + ' / ' + countText(QUOTA) + ' অক্ষর (' + percentText(use.share) + ')',
      'Storage used: ' + countText(use.used) + ' of ' + countText(QUOTA) + ' characters (' + percentText(use.share) + ')');
    const pictures = bx(
      'এর মধ্যে ছবি: ' + countText(use.pictures) + ' অক্ষর (' + percentText(use.pictures / QUOTA) + ')',
      'Pictures: ' + countText(use.pictures) + ' characters (' + percentText(use.pictures / QUOTA) + ')');
    return '<div class="storage"><div class="storageline">' + esc(amount) + '</div>' +
      '<meter class="storagebar" min="0" max="1" low="0.6" high="' + FULL_WARNING + '" optimum="0" value="' +
      Math.min(1, use.share).toFixed(4) + '"></meter>' +
      '<div class="storageline">' + esc(pictures) + '</div>' +
      '<div class="storageline" data-persist="' + persistence + '">' + esc(persistenceText()) + '</div></div>';
  }

  function persistenceText() {
    if (persistence === 'granted') {
      return bx('এই ব্রাউজার দোকানের তথ্য নিজে থেকে মুছবে না।', 'This browser will not clear the shop\'s data on its own.');
    }
    if (persistence === 'denied') {
      return bx('ডিস্ক ভরে গেলে ব্রাউজার দোকানের তথ্য নিজে থেকে মুছে ফেলতে পারে। যা সাহায্য করে: ব্রাউজারের মেনু থেকে অ্যাপটি ইনস্টল করুন, প্রতিদিন ব্যবহার করুন, আর নিয়মিত ব্যাকআপ ডাউনলোড করুন।',
        'When the disk runs low, the browser may clear the shop\'s data on its own. What helps: install the application from the browser\'s menu, keep using it daily, and download backups.');
    }
    return bx('ব্রাউজার দোকানের তথ্য নিজে থেকে মুছবে কি না, তা জানা নেই (অজানা)। নিয়মিত ব্যাকআপ ডাউনলোড করুন।',
      'Whether the browser may clear the shop\'s data on its own is unknown. Download backups regularly.');
  }

  // One button per list; each downloads that list as CSV (exportList).
  function exportPanel() {
    const buttons = LISTS.map(function (k) {
      return '<button class="ghost" data-export="' + k + '">' + esc(tr(CSV[k].label)) + '</button>';
    }).join('');
    return '<div class="panel exportpanel"><h3>' + esc(tr('exportLists')) + '</h3>' +
      '<div class="toolbar">' + buttons + '</div><div class="notice">' + esc(tr('exportNote')) + '</div></div>';
  }

  function settings() {
    const s = db.settings;
    const field = function (key, id) {
      return '<div class="field"><label for="' + id + '">' + esc(tr(key)) + '</label>' +
        '<input id="' + id + '" value="' + esc(s[key]) + '"></div>';
    };
    return pageHead(tr('settings'), bx('দোকানের তথ্য', 'Shop information')) +
      '<div class="panel"><div class="formgrid">' +
      field('shop', 'setShop') + field('phone', 'setPhone') + field('address', 'setAddress') +
      '</div><button class="primary" id="saveSettings">' + esc(tr('save')) + '</button></div>';
  }

  const builders = {
    dashboard: dash, products: products, stock: stock, purchase: purchase, sales: sales,
    customers: customers, suppliers: suppliers, dues: dues, expiry: expiry, expenses: expenses,
    reports: reports, backup: backup, settings: settings
  };

  // The members each page draws from; a change to any other member leaves the page as it is.
  // The settings page is left alone: it already shows what was typed.
  const READS = {
    dashboard: ['products', 'sales', 'purchases', 'customers', 'suppliers', 'expenses', 'settings'],
    products: ['products'], stock: ['products'], expiry: ['products'],
    purchase: ['purchases'], sales: ['sales'], customers: ['customers'], suppliers: ['suppliers'],
    dues: ['customers', 'suppliers'], expenses: ['expenses'],
    reports: ['products', 'sales', 'expenses', 'customers'],
    backup: [], settings: []
  };

  // ---- Drawing cycle -----------------------------------------------------------------------

  function $(id) {
    return document.getElementById(id);
  }

  function navMarkup() {
    const soon = expiring().length;
    return navs.map(function (n) {
      const key = n[0];
      const badge = key === 'expiry' && soon > 0 ? '<span class="badge">' + soon + '</span>' : '';
      return '<button class="navbtn' + (key === page ? ' active' : '') + '" data-page="' + key + '">' +
        '<span class="ico">' + n[1] + '</span><span>' + esc(tr(key)) + '</span>' + badge + '</button>';
    }).join('');
  }

  function renderNav() {
    $('nav').innerHTML = navMarkup();
  }

  // Draws the page on show. A record page left earlier gets its kept tables back instead of new
  // ones; they were patched by every change since, so they show what new ones would.
  function render() {
    catalogue = null;
    const frames = has(kept, page) ? kept[page] : null;
    delete kept[page];
    reusing = frames;
    let markup;
    try {
      markup = builders[page]();
    } finally {
      reusing = null;
    }
    $('main').innerHTML = markup;
    if (frames) $('main').querySelectorAll('[data-kept]').forEach(function (slot, i) { slot.replaceWith(frames[i]); });
  }

  // The record pages, whose drawn tables are kept while another page is on show, and the lists
  // their tables show, in table order.
  const TABLE_LISTS = {
    sales: ['sales'], purchase: ['purchases'], customers: ['customers'], suppliers: ['suppliers'],
    expenses: ['expenses'], dues: ['customers', 'suppliers']
  };
  const KEEPS = Object.keys(TABLE_LISTS);

  // Before the shopkeeper goes from the page on show to page `next`: a record page's tables are
  // kept, every row shown again (the box is empty when the page comes back).
  function keepTables(next) {
    if (next === page || KEEPS.indexOf(page) < 0) return;
    const frames = Array.prototype.slice.call($('main').querySelectorAll('.tablewrap'));
    frames.forEach(function (frame) {
      const table = frame.querySelector('table');
      const index = rowIndexes.get(table);
      if (index && index.shown !== index.rows.length) index.shown = showRows(table, index.rows, function () { return true; });
    });
    kept[page] = frames;
  }

  function dropKept() {
    kept = {};
  }

  // The one redraw step after a saved change: the navigation when the catalogue changed (its
  // expiry badge), then the page on show, only where the change touched it: a row added, replaced
  // or taken out, or the whole page when no row stands for the change (figures, a filtered
  // catalogue, another window's changes). What the screen shows afterwards is exactly what
  // drawing the navigation and the page afresh would show.
  // Kept tables of other pages are patched the same way, or dropped when they cannot be.
  function redraw(e) {
    if (e.all) {
      dropKept();
      renderNav();
      render();
      return;
    }
    if (e.list === 'products') renderNav();
    Object.keys(kept).forEach(function (key) {
      if (READS[key].indexOf(e.list) < 0) return;
      const tables = kept[key].map(function (frame) { return frame.querySelector('table'); });
      if (!patchPage(e, key, tables, '')) delete kept[key];
    });
    if (READS[page].indexOf(e.list) < 0) return;
    const box = $('recordSearch');
    const tables = Array.prototype.slice.call($('main').querySelectorAll('table'));
    if (!patchPage(e, page, tables, box ? searchKey(box.value) : '')) render();
    else if (box) showCount();
  }

  // Draws a change into the tables of page `key`, under the search text `text` in force there.
  function patchPage(e, key, tables, text) {
    if (e.list === 'products') return patchCatalogue(e);
    if (e.op !== 'append') return false;
    const rec = db[e.list][e.index];
    if (key === 'sales') return addRow(tables[0], 'afterbegin', salesColumns(), rec, text); // newest first
    if (key === 'dues') return addRow(tables[e.list === 'customers' ? 0 : 1], 'beforeend', simpleColumns(DUES_COLS), rec, text);
    const shown = RECORD_PAGES[key];
    if (shown) return addRow(tables[0], 'beforeend', simpleColumns(shown.cols), rec, text);
    return false;
  }

  // A new row at the table's top ('afterbegin') or end ('beforeend'), into the group at that end;
  // under a search it is hidden unless it matches.
  function addRow(table, where, cols, rec, text) {
    if (!table) return false;
    const bodies = table.tBodies;
    const body = where === 'afterbegin' ? bodies[0] : bodies[bodies.length - 1];
    body.insertAdjacentHTML(where, rowMarkup(cols, rec));
    const row = where === 'afterbegin' ? body.firstElementChild : body.lastElementChild;
    const index = rowIndexes.get(table);
    if (index) {
      const key = recordKey(cols, rec);
      if (where === 'afterbegin') {
        index.rows.unshift(row);
        index.keys.unshift(key);
      } else {
        index.rows.push(row);
        index.keys.push(key);
      }
      if (key.indexOf(text) < 0) row.hidden = true;
      else index.shown++;
    }
    settleGroup(table, body);
    return true;
  }

  // Which products the catalogue table on show lists, or null when it cannot be patched: a
  // products page with a search or category in force is drawn whole, since a full draw clears them.
  function catalogueShows() {
    const all = function () { return true; };
    if (page === 'stock') return all;
    if (page === 'expiry') return expiryTest();
    if (page === 'products' && $('productSearch').value === '' && $('catFilter').value === '') return all;
    return null;
  }

  // Replaces, inserts or takes out the rows of the products that changed. Only the changed
  // products differ between the record before and after, so a product's row position is the
  // number of listed products before it in either.
  // The groups are cut again afterwards, as a full draw cuts them.
  function patchCatalogue(e) {
    const shows = catalogueShows();
    const table = $('main').querySelector('table');
    if (!shows || !table) return false;
    const was = e.before.products;
    const now = db.products;
    const cols = productColumns();
    const rows = bodyRows(table);
    const changed = e.op === 'remove' ? e.indices.slice().reverse() : [e.index];
    changed.forEach(function (i) {
      let at = 0;
      for (let k = 0; k < i; k++) if (shows(was[k])) at++;
      const before = e.op !== 'append' && shows(was[i]);
      const after = e.op !== 'remove' && shows(now[i]);
      if (before) rows.splice(at, 1)[0].remove();
      if (after) {
        const markup = rowMarkup(cols, now[i]);
        const next = rows[at];
        let row;
        if (next) {
          next.insertAdjacentHTML('beforebegin', markup);
          row = next.previousElementSibling;
        } else {
          const last = table.tBodies[table.tBodies.length - 1];
          last.insertAdjacentHTML('beforeend', markup);
          row = last.lastElementChild;
        }
        rows.splice(at, 0, row);
      }
    });
    regroup(table, rows);
    catalogue = null;
    return true;
  }

  // One listener per event kind, on the navigation, the work area and the dialog root, added once
  // at start-up; each acts on the data attributes and ids that the markup carries, so nothing is
  // bound again after a draw.
  function bindEvents() {
    $('nav').addEventListener('click', function (e) {
      const b = e.target.closest('.navbtn');
      if (!b) return;
      const focused = b === document.activeElement;
      const drawer = $('menuBtn').offsetParent !== null;
      keepTables(b.getAttribute('data-page'));
      page = b.getAttribute('data-page');
      renderNav();
      render();
      $('sidebar').classList.remove('show');
      $('menuBtn').setAttribute('aria-expanded', 'false');
      // The entry was drawn afresh. A keyboard user stays on it, or, as the drawer closes over
      // it in a narrow window, goes on to the page that was chosen.
      if (focused) (drawer ? $('main') : $('nav').querySelector('.navbtn.active')).focus();
    });

    const main = $('main');
    main.addEventListener('click', function (e) {
      const t = e.target;
      let el;
      if ((el = t.closest('[data-addsimple]'))) simpleModal(el.getAttribute('data-addsimple'));
      else if (t.closest('#addProduct')) productModal();
      else if ((el = t.closest('.editp'))) {
        const p = findProduct(el.getAttribute('data-id'));
        if (p) productModal(p);
      } else if ((el = t.closest('.delp'))) deleteProduct(el.getAttribute('data-id'));
      else if (t.closest('#backupBtn, [data-backup]')) downloadBackup();
      else if ((el = t.closest('[data-export]'))) exportList(el.getAttribute('data-export'));
      else if (t.closest('[data-print]')) window.print();
      else if (t.closest('#saveSettings')) saveSettings();
    });
    main.addEventListener('input', function (e) {
      if (e.target.id === 'productSearch') filterProducts();
      else if (e.target.id === 'recordSearch') searchRecords();
    });
    // The rows' search texts are made when the box takes focus, before the first keystroke.
    main.addEventListener('focusin', function (e) {
      if (e.target.id === 'recordSearch') indexRecords();
    });
    main.addEventListener('change', function (e) {
      if (e.target.id === 'catFilter') filterProducts();
      else if (e.target.id === 'restoreFile') restoreBackup(e);
    });

    const root = $('modalRoot');
    root.addEventListener('click', function (e) {
      if (e.target.closest('.close, .close2')) closeModal();
    });
    root.addEventListener('submit', function (e) {
      e.preventDefault();
      if (e.target.id === 'simpleForm') saveRecord();
      else if (e.target.id === 'productForm') saveProduct();
    });
    root.addEventListener('change', function (e) {
      if (e.target.id === 'pimg') choosePicture(e.target);
    });
    // A Bangla keyboard or input method gives Bengali digits, which a number field would drop
    // without a word: typed, committed or pasted, they are entered as the same digits.
    root.addEventListener('beforeinput', function (e) {
      if (e.target.type !== 'number' || !e.cancelable) return;
      const text = e.data != null ? e.data : e.dataTransfer ? e.dataTransfer.getData('text/plain') : '';
      if (!BENGALI_DIGIT.test(text)) return;
      e.preventDefault();
      document.execCommand('insertText', false, westernDigits(text));
    });

    // Another window of the application changed the stored data or a preference: follow it. The
    // page on show is drawn from the newest record; an open dialog stays open with what was typed.
    window.addEventListener('storage', function (e) {
      if (e.storageArea !== localStorage) return;
      if (e.key === null || e.key === DBKEY) {
        followStored();
        renderNav();
        redrawKeepingSearch();
      }
      if (e.key === null || e.key === THEMEKEY) document.body.classList.toggle('light', readPref(THEMEKEY) === 'light');
      if (e.key === null || e.key === LANGKEY) {
        const v = readPref(LANGKEY) || 'bn';
        if (v !== lang) showLang(v);
      }
      if (e.key === BACKUPKEY || e.key === CHANGEKEY) {
        if (page === 'dashboard' || page === 'backup') render();
      }
    });
    // The dialog's keys are taken at the document: after a click on the backdrop focus sits on
    // the body, and Tab from there must still land inside the dialog.
    document.addEventListener('keydown', function (e) {
      if (!dialog || e.isComposing) return;
      if (e.key === 'Escape') {
        e.preventDefault();
        closeModal();
      } else if (e.key === 'Tab') keepFocus(e);
    });
  }

  // Draws the page on show afresh, and drops the tables kept for other pages (another window's
  // write is not a change they were patched with). The search text in force, the category on the
  // products page, and the focus in the search box are kept. On a record page the search text
  // stays in force across every change: a save here draws the new row only when it matches, and
  // another window's write draws the new record, searched by the same text.
  function redrawKeepingSearch() {
    dropKept();
    const records = $('recordSearch');
    if (records) {
      const typed = records.value;
      const inBox = document.activeElement === records;
      render();
      $('recordSearch').value = typed;
      if (typed !== '') searchRecords();
      if (inBox) $('recordSearch').focus();
      return;
    }
    const search = $('productSearch');
    if (!search) {
      render();
      return;
    }
    const text = search.value;
    const cat = $('catFilter').value;
    const focused = document.activeElement === search;
    render();
    $('productSearch').value = text;
    $('catFilter').value = cat;
    if (text !== '' || cat !== '') filterProducts();
    if (focused) $('productSearch').focus();
  }

  // One dialog at a time, modal, named by its heading (which its builder gives the id
  // dialogTitle). It takes focus to its first field and closes through its ×, its cancel button,
  // Escape or a successful save, never through the backdrop; focus then goes back to its opener.
  function modal(content, state) {
    if (!dialog) opener = document.activeElement;
    dialog = state;
    $('modalRoot').innerHTML = '<div class="modalback"><div class="modal" role="dialog" aria-modal="true" ' +
      'aria-labelledby="dialogTitle">' + content + '</div></div>';
    const field = $('modalRoot').querySelector('form input, form select, form textarea');
    if (field) field.focus();
  }

  function closeModal() {
    const back = opener;
    dialog = null;
    opener = null;
    $('modalRoot').innerHTML = '';
    returnFocus(back);
  }

  // Tab and Shift+Tab go round the dialog's controls, and from outside it lead into it.
  function keepFocus(e) {
    const items = Array.prototype.filter.call(
      $('modalRoot').querySelectorAll('button, input, select, textarea, a[href], [tabindex]'),
      function (el) { return el.tabIndex >= 0 && !el.disabled && el.getClientRects().length > 0; });
    if (!items.length) return;
    const first = items[0];
    const last = items[items.length - 1];
    const at = document.activeElement;
    if (!$('modalRoot').contains(at) || at === (e.shiftKey ? first : last)) {
      e.preventDefault();
      (e.shiftKey ? last : first).focus();
    }
  }

  // A redraw while the dialog was open (a save, a language change) may have replaced the opener;
  // then the button drawn in its place, with the same classes and data attributes, takes focus,
  // or the work area when there is none. Nothing is focused for a dialog opened from nowhere.
  function returnFocus(el) {
    if (!el || el === document.body) return;
    const key = function (b) {
      return [b.id, b.className, b.getAttribute('data-addsimple'), b.getAttribute('data-id')].join('\n');
    };
    const target = el.isConnected ? el : Array.prototype.find.call(document.querySelectorAll('#main button'),
      function (b) { return key(b) === key(el); });
    // Without scrolling: the opener is in view, and a scroll into view would lay out the table.
    (target || $('main')).focus({ preventScroll: true });
  }

  // ---- Actions -----------------------------------------------------------------------------

  // The add form of one of the five record lists. The platform's form checks are the only ones:
  // every field required, number fields whole numbers (no step given).
  function simpleModal(type) {
    const grid = FORMS[type].map(function (f) {
      const id = 'f_' + f[0];
      return '<div class="field"><label for="' + id + '">' + esc(tr(f[0])) + '</label>' +
        '<input id="' + id + '" type="' + f[1] + '" required></div>';
    }).join('');
    modal('<div class="modalhead"><h3 id="dialogTitle">' + esc(tr('add')) + '</h3>' + closeButton() + '</div>' +
      '<form id="simpleForm"><div class="formgrid">' + grid + '</div>' +
      '<button class="primary" style="margin-top:12px">' + esc(tr('save')) + '</button></form>', { form: 'record', type: type });
  }

  function saveRecord() {
    const type = dialog.type;
    const rec = { id: type.charAt(0).toUpperCase() + Date.now(), date: today() };
    FORMS[type].forEach(function (f) {
      const text = $('f_' + f[0]).value;
      rec[f[0]] = f[1] === 'number' ? Number(text) : text;
    });
    apply(function (d) {
      d[type].push(rec);
      return { list: type, op: 'append', index: d[type].length - 1 };
    }, closeModal);
  }

  // A product's id as the text its buttons carry in `data-id` (absent ids draw as empty).
  function idText(v) {
    return v == null ? '' : String(v);
  }

  function findProduct(id) {
    return db.products.find(function (p) { return idText(p.id) === id; });
  }

  // Each product's search text (names, company and code joined by spaces, lowered, in one Unicode
  // form) and its row: the rows as drawn, every product's, since the table is drawn whole and
  // patched only while no filter is in force (and no row hidden).
  function catalogueIndex() {
    const table = $('productTable').querySelector('table');
    return {
      table: table,
      keys: db.products.map(function (p) {
        return canonical([p.nameBn, p.nameEn, p.company, p.code].join(' ').toLowerCase());
      }),
      rows: bodyRows(table)
    };
  }

  // Shows the rows of the products that match and hides the others; nothing is built again, and
  // the search box keeps its text and focus.
  function filterProducts() {
    if (!catalogue) catalogue = catalogueIndex();
    const text = searchKey($('productSearch').value);
    const cat = $('catFilter').value;
    const list = db.products;
    const keys = catalogue.keys;
    showRows(catalogue.table, catalogue.rows, function (i) {
      return (cat === '' || list[i].category === cat) && keys[i].indexOf(text) >= 0;
    });
  }

  // A typed search text in the form the search texts are kept in.
  function searchKey(typed) {
    return canonical(typed.toLowerCase());
  }

  // A record's search text: the texts of its cells in `cols`, lowered, in one Unicode form, each
  // on a line of its own so that no match runs from one cell into the next.
  function recordKey(cols, r) {
    let text = '';
    for (let i = 0; i < cols.length; i++) text += cols[i].text(r) + '\n';
    return searchKey(text);
  }

  // The records that table `i` of record page `key` lists, in drawn order, and its columns.
  function tableSource(key, i) {
    if (key === 'sales') return { records: db.sales.slice().reverse(), cols: salesColumns() };
    if (key === 'dues') return { records: db[TABLE_LISTS.dues[i]], cols: simpleColumns(DUES_COLS) };
    return { records: db[RECORD_PAGES[key].list], cols: simpleColumns(RECORD_PAGES[key].cols) };
  }

  // Table `i` of the record page on show, with every row drawn: its rows and their search texts.
  function rowIndex(table, i) {
    let index = rowIndexes.get(table);
    if (!index) {
      const rows = bodyRows(table);
      const source = tableSource(page, i);
      const keys = new Array(rows.length);
      for (let k = 0; k < rows.length; k++) keys[k] = recordKey(source.cols, source.records[k]);
      index = { rows: rows, keys: keys, shown: rows.length };
      rowIndexes.set(table, index);
    }
    return index;
  }

  function indexRecords() {
    $('main').querySelectorAll('table').forEach(function (table, i) { rowIndex(table, i); });
  }

  // The record page's search: every table on the page shows the rows whose cells hold the text
  // and hides the others; the count beside the box and the note on paper follow.
  function searchRecords() {
    const text = searchKey($('recordSearch').value);
    $('main').querySelectorAll('table').forEach(function (table, i) {
      const index = rowIndex(table, i);
      const keys = index.keys;
      index.shown = showRows(table, index.rows, function (k) { return keys[k].indexOf(text) >= 0; });
    });
    showCount();
  }

  // "N of M" beside the box, and on paper the search named under the title.
  function showCount() {
    const typed = $('recordSearch').value;
    const lists = TABLE_LISTS[page];
    let shown = 0;
    let total = 0;
    $('main').querySelectorAll('table').forEach(function (table, i) {
      const index = rowIndexes.get(table);
      const rows = db[lists[i]].length;
      total += rows;
      shown += index ? index.shown : rows;
    });
    const count = shownText(shown, total);
    $('searchCount').textContent = count;
    $('searchNote').textContent = typed === '' ? '' : tr('searchedFor') + ': \u201C' + typed + '\u201D \u2014 ' + count;
  }

  function deleteProduct(id) {
    if (!confirm('Delete product?')) return;
    apply(function (d) {
      const indices = [];
      d.products = d.products.filter(function (p, i) {
        if (idText(p.id) !== id) return true;
        indices.push(i);
        return false;
      });
      return { list: 'products', op: 'remove', indices: indices };
    });
  }

  // The product editor, for `p` or for a new product. Nothing is copied into the record before a
  // save; the platform's form checks (both names required, whole steps from each number's
  // initial value) are the only ones.
  function productModal(p) {
    const rec = p || {
      id: 'P' + Date.now(), category: 'grocery', nameBn: '', nameEn: '', company: '', code: '', unit: 'পিস',
      qty: 0, min: 10, buy: 0, sell: 0, expiry: '', image: 'assets/biscuit.svg', note: ''
    };
    const named = rec.nameBn != null && rec.nameBn !== '';
    const shownMin = rec.min === 0 || rec.min === '' || rec.min == null ? 10 : rec.min;
    const label = function (id, text) {
      return '<label for="' + id + '">' + esc(text) + '</label>';
    };
    const input = function (text, id, type, value, required) {
      return label(id, text) + '<input id="' + id + '" type="' + type + '" value="' + esc(value) + '"' +
        (required ? ' required' : '') + '>';
    };
    const grid = [
      input('বাংলা নাম', 'pbn', 'text', rec.nameBn, true),
      input('English Name', 'pen', 'text', rec.nameEn, true),
      label('pcat', tr('category')) + '<select id="pcat">' + categoryOptions(rec.category) + '</select>',
      input(tr('company'), 'pcompany', 'text', rec.company),
      input(tr('code'), 'pcode', 'text', rec.code),
      input(tr('unit'), 'punit', 'text', rec.unit),
      input(tr('qty'), 'pqty', 'number', rec.qty),
      input(tr('minStock'), 'pmin', 'number', shownMin),
      input(tr('buy'), 'pbuy', 'number', rec.buy),
      input(tr('price'), 'psell', 'number', rec.sell),
      input(tr('expiryDate'), 'pexp', 'date', rec.expiry),
      input(tr('note'), 'pnote', 'text', rec.note),
      label('pimg', tr('image')) + '<input id="pimg" type="file" accept="image/*">' +
        '<img id="imgprev" class="previewimg" src="' + esc(rec.image) + '" alt="' + esc(productName(rec) || tr('image')) + '">'
    ].map(function (f) { return '<div class="field">' + f + '</div>'; }).join('');
    modal('<div class="modalhead"><h3 id="dialogTitle">' + esc(tr(named ? 'edit' : 'addProduct')) + '</h3>' +
      closeButton() + '</div>' +
      '<form id="productForm"><div class="formgrid">' + grid + '</div>' +
      '<div class="toolbar" style="margin-top:14px">' +
      '<button type="submit" class="primary">' + esc(tr('save')) + '</button>' +
      '<button type="button" class="ghost close2">' + esc(tr('cancel')) + '</button>' +
      '</div></form>', { form: 'product', rec: rec, picture: rec.image, isNew: !p });
  }

  // A chosen file becomes the pending picture once read and made small, unless its dialog has been
  // closed or replaced meanwhile. A file that does not decode as a picture is refused.
  function choosePicture(input) {
    const file = input.files && input.files[0];
    if (!file) return;
    const owner = dialog;
    const reader = new FileReader();
    reader.onload = function () {
      smallPicture(reader.result, function (picture) {
        if (dialog !== owner) return;
        if (picture === null) {
          input.value = '';
          alert(NOT_A_PICTURE);
          return;
        }
        owner.picture = picture;
        $('imgprev').src = picture;
      });
    };
    reader.readAsDataURL(file);
  }

  // The picture of a data URL, scaled down to cover the largest place it is drawn in: JPEG at good
  // quality, or PNG when it has transparent parts. A file that is already smaller than that stays
  // as it is. Calls `done` with the data URL, or with null when the file is not a picture.
  function smallPicture(url, done) {
    const img = new Image();
    img.onerror = function () { done(null); };
    img.onload = function () {
      const w = img.naturalWidth;
      const h = img.naturalHeight;
      if (!w || !h) {
        done(null);
        return;
      }
      const scale = Math.min(1, Math.max(PICTURE_WIDTH / w, PICTURE_HEIGHT / h));
      const canvas = document.createElement('canvas');
      canvas.width = Math.max(1, Math.round(w * scale));
      canvas.height = Math.max(1, Math.round(h * scale));
      const g = canvas.getContext('2d');
      g.drawImage(img, 0, 0, canvas.width, canvas.height);
      const pixels = g.getImageData(0, 0, canvas.width, canvas.height).data;
      let transparent = false;
      for (let i = 3; i < pixels.length && !transparent; i += 4) transparent = pixels[i] < 255;
      const small = transparent ? canvas.toDataURL('image/png') : canvas.toDataURL('image/jpeg', 0.85);
      done(small.length < url.length ? small : url);
    };
    img.src = url;
  }

  function saveProduct() {
    const state = dialog;
    const text = function (id) { return $(id).value; };
    const number = function (id) { return Number($(id).value); }; // an emptied input gives 0
    const typed = {
      nameBn: text('pbn'), nameEn: text('pen'), category: text('pcat'), company: text('pcompany'),
      code: text('pcode'), unit: text('punit'), qty: number('pqty'), min: number('pmin'),
      buy: number('pbuy'), sell: number('psell'), expiry: text('pexp'), note: text('pnote'),
      image: state.picture
    };
    // A refused save leaves the dialog open with what was typed, the data as it was. A product
    // that another window deleted meanwhile is not brought back.
    const gone = new Error(PRODUCT_GONE);
    try {
      saveEdited(state, typed, gone);
    } catch (e) {
      if (e !== gone) throw e;
      closeModal();
      followStored();
      renderNav();
      render();
      alert(PRODUCT_GONE);
    }
  }

  function saveEdited(state, typed, gone) {
    apply(function (d) {
      const id = idText(state.rec.id);
      const at = d.products.findIndex(function (q) { return idText(q.id) === id; });
      if (at < 0 && !state.isNew) throw gone;
      // The stored product, so that fields the editor does not show are kept, in their order.
      const rec = at >= 0 ? d.products[at] : clone(state.rec);
      Object.keys(typed).forEach(function (k) { rec[k] = typed[k]; });
      if (at >= 0) return { list: 'products', op: 'replace', index: at };
      d.products.push(rec);
      return { list: 'products', op: 'append', index: d.products.length - 1 };
    }, closeModal);
  }

  // Writes the record as indented JSON and hands it to the browser as a download. The record is
  // not changed; only the time of the download is kept, under its own key, for the reminders.
  function downloadBackup() {
    saveFile('Vantri-Grocery-Backup-' + today() + '.json', 'application/json', JSON.stringify(db, null, 2));
    storePref(BACKUPKEY, new Date().toISOString());
    if (page === 'dashboard' || page === 'backup') render();
  }

  // Hands `text` to the browser as a download named `name`, through a link never put into the page.
  function saveFile(name, type, text) {
    const file = new Blob([text], { type: type });
    const url = URL.createObjectURL(file);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.click();
    URL.revokeObjectURL(url);
  }

  // ---- Spreadsheet export ------------------------------------------------------------------

  // A list as a spreadsheet program opens it without questions: UTF-8 with a byte-order mark (or
  // Bengali shows as mojibake), comma separated, quoted per RFC 4180, CRLF line ends, a heading
  // row in the current language. Numbers stay numbers, in ASCII digits; every other value is text.

  function member(k) {
    return function (r) { return r[k]; };
  }

  // Each list's file name part, the text-table key of its button, and its columns in file order:
  // heading key and value. The sales export adds the due that the sales table shows.
  const CSV = {
    products: { file: 'Products', label: 'products', cols: [
      ['recordId', member('id')], ['nameBn', member('nameBn')], ['nameEn', member('nameEn')],
      ['category', function (p) { return catName(p.category); }], ['company', member('company')],
      ['code', member('code')], ['unit', member('unit')], ['qty', member('qty')], ['minStock', member('min')],
      ['buy', member('buy')], ['price', member('sell')], ['expiryDate', member('expiry')],
      ['image', picturePath], ['note', member('note')]
    ] },
    sales: { file: 'Sales', label: 'sales', cols: [
      ['recordId', member('id')], ['date', member('date')], ['customer', member('customer')],
      ['product', member('product')], ['qty', member('qty')], ['total', member('total')], ['paid', member('paid')],
      ['due', function (s) { const d = saleDue(s); return isNaN(d) ? 0 : d; }] // the money format shows NaN as 0
    ] },
    purchases: { file: 'Purchases', label: 'purchase', cols: [
      ['recordId', member('id')], ['date', member('date')], ['supplier', member('supplier')],
      ['product', member('product')], ['qty', member('qty')], ['total', member('total')]
    ] },
    customers: { file: 'Customers', label: 'customers', cols: [
      ['recordId', member('id')], ['date', member('date')], ['personName', member('name')],
      ['phone', member('phone')], ['area', member('area')], ['due', member('due')]
    ] },
    suppliers: { file: 'Suppliers', label: 'suppliers', cols: [
      ['recordId', member('id')], ['date', member('date')], ['personName', member('name')],
      ['phone', member('phone')], ['due', member('due')]
    ] },
    expenses: { file: 'Expenses', label: 'expenses', cols: [
      ['recordId', member('id')], ['date', member('date')], ['category', member('category')],
      ['note', member('note')], ['sum', member('amount')]
    ] }
  };

  // Pictures stay out of the file: a path is named, a picture stored in the record is marked.
  function picturePath(p) {
    return typeof p.image === 'string' && /^data:/i.test(p.image) ? '(picture)' : p.image;
  }

  const CSV_QUOTE = /[",\r\n]/;
  // A text starting like a formula would be run by the spreadsheet; an apostrophe makes it text.
  // Tab and carriage return are included because some programs drop them before looking.
  const CSV_FORMULA = /^[=+\-@\t\r]/;

  function csvCell(v) {
    if (typeof v === 'number') return String(v);
    let s = v == null ? '' : typeof v === 'object' ? JSON.stringify(v) : String(v);
    if (CSV_FORMULA.test(s)) s = "'" + s;
    return CSV_QUOTE.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s;
  }

  // The whole file's text, the stored order kept.
  function csvText(key) {
    const cols = CSV[key].cols;
    const rows = db[key];
    const lines = new Array(rows.length + 1);
    lines[0] = cols.map(function (c) { return csvCell(tr(c[0])); }).join(',');
    for (let i = 0; i < rows.length; i++) {
      const r = Object(rows[i]); // a stray plain value gives an empty row rather than no file
      let line = '';
      for (let j = 0; j < cols.length; j++) line += (j ? ',' : '') + csvCell(cols[j][1](r));
      lines[i + 1] = line;
    }
    return '\uFEFF' + lines.join('\r\n') + '\r\n';
  }

  // Named like the backup: the list and the UTC date.
  function exportList(key) {
    if (!has(CSV, key)) return;
    saveFile('Vantri-Grocery-' + CSV[key].file + '-' + today() + '.csv', 'text/csv;charset=utf-8', csvText(key));
  }

  // The value of a backup file as business data. A backup holds all six lists, each a list of
  // records, and settings that are a record when present; anything else throws, so that a file
  // that merely parses as JSON can never replace the shop's data. Missing settings are filled
  // from the sample set, exactly as the next start would fill them.
  function restoredRecord(value) {
    if (!isRecord(value)) throw new TypeError('a backup holds one record');
    LISTS.forEach(function (k) {
      if (!has(value, k) || !Array.isArray(value[k]) || !value[k].every(isRecord)) {
        throw new TypeError('a backup holds the list ' + k);
      }
    });
    if (has(value, 'settings') && !isRecord(value.settings)) throw new TypeError('unusable settings');
    const merged = clone(SAMPLE);
    Object.keys(value).forEach(function (k) { setMember(merged, k, value[k]); });
    return merged;
  }

  // Builds every page and the navigation from `record`, so that a record some page cannot draw
  // is refused before anything is written.
  function checkDrawable(record) {
    const was = db;
    db = record;
    try {
      navMarkup();
      Object.keys(builders).forEach(function (k) { builders[k](); });
    } finally {
      db = was;
    }
  }

  function restoreBackup(event) {
    const file = event.target.files && event.target.files[0];
    if (!file) return;
    const reader = new FileReader();
    reader.onload = function () { applyBackup(reader.result); };
    reader.onerror = function () { refuseBackup(); };
    reader.readAsText(file, 'UTF-8');
  }

  // Replaces the whole record with the file's, as one step.
  function applyBackup(text) {
    let saved;
    try {
      saved = commit(function () {
        const record = restoredRecord(JSON.parse(text));
        checkDrawable(record);
        return { all: true, record: record };
      });
    } catch (e) {
      refuseBackup();
      return;
    }
    // A refused write has been reported; the page is drawn again for a fresh file input.
    redraw(saved || { all: true });
    if (saved) alert('Backup restored');
  }

  // Draws again (a fresh file input, so the same file can be chosen again) and reports.
  function refuseBackup() {
    renderNav();
    render();
    alert('Invalid backup file');
  }

  // Only the three fields are kept. The page already shows what was typed, so it is not redrawn.
  function saveSettings() {
    const next = { shop: $('setShop').value, phone: $('setPhone').value, address: $('setAddress').value };
    const saved = apply(function (d) {
      d.settings = next;
      return { list: 'settings', op: 'replace' };
    });
    if (saved) alert('Saved');
  }

  function setLang(v) {
    storePref(LANGKEY, v);
    showLang(v);
  }

  function showLang(v) {
    lang = v;
    dropKept();
    document.querySelectorAll('[data-lang]').forEach(function (b) {
      b.classList.toggle('active', b.getAttribute('data-lang') === v);
      b.setAttribute('aria-pressed', String(b.getAttribute('data-lang') === v));
    });
    labelFrame();
    $('navTitle').textContent = tr('menu');
    $('windowTitle').textContent = bx('মুদির দোকান — ড্যাশবোর্ড', 'Grocery Shop — Dashboard');
    renderNav();
    render();
  }

  // The frame's buttons that show a glyph or a bare language name, named in the interface
  // language for assistive technology; a language button's name begins with what it shows.
  function labelFrame() {
    $('menuBtn').setAttribute('aria-label', tr('menu'));
    $('themeBtn').setAttribute('aria-label', tr('lightTheme'));
    document.querySelectorAll('[data-lang]').forEach(function (b) {
      b.setAttribute('aria-label', b.textContent + ' \u2014 ' + tr('language'));
    });
  }

  function markTheme() {
    $('themeBtn').setAttribute('aria-pressed', String(document.body.classList.contains('light')));
  }

  // ---- Start-up ----------------------------------------------------------------------------

  db = load();
  lang = readPref(LANGKEY) || 'bn';
  page = 'dashboard';

  $('menuBtn').onclick = function () {
    $('menuBtn').setAttribute('aria-expanded', String($('sidebar').classList.toggle('show')));
  };
  $('themeBtn').onclick = function () {
    document.body.classList.toggle('light');
    storePref(THEMEKEY, document.body.classList.contains('light') ? 'light' : 'dark');
    markTheme();
  };
  document.querySelectorAll('[data-lang]').forEach(function (b) {
    b.onclick = function () { setLang(b.getAttribute('data-lang')); };
  });
  bindEvents();
  setInterval(function () { $('clock').textContent = clockText(); }, 1000);
  if (readPref(THEMEKEY) === 'light') document.body.classList.add('light');
  markTheme();
  setLang(lang);
  // The offline worker keeps the application's files for use while nothing serves them; a page
  // opened from a file, or a browser without workers, goes without. A failed registration is
  // tried again at the next start.
  if ('serviceWorker' in navigator && location.protocol.indexOf('http') === 0) {
    navigator.serviceWorker.register('sw.js').catch(function () {});
  }
  askToKeep();

  // Asks the browser, once per start and after the first draw, to keep the origin's data even when
  // the disk runs low; the browser grants it by its own rules. Failures and missing support leave
  // the state unknown, as with the worker's registration.
  function askToKeep() {
    const storage = navigator.storage;
    if (!storage || typeof storage.persisted !== 'function') return;
    storage.persisted().then(function (kept) {
      if (kept || typeof storage.persist !== 'function') return kept;
      return storage.persist();
    }).then(function (kept) {
      persistence = kept ? 'granted' : 'denied';
      if (page === 'backup') render();
    }, function () { /* unknown */ });
  }
})();
