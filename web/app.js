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
  // The date from which the records start once older ones were archived to a file (YYYY-MM-DD).
  const ARCHIVEKEY = 'vantri_grocery_records_from';
  // The dated lists that archiving moves out.
  const DATED = ['sales', 'purchases', 'expenses'];

  // The room the browser gives the origin's local storage: UTF-16 units of keys and values summed.
  const QUOTA = 5242880;
  // From this share of the room on, the dashboard warns.
  const FULL_WARNING = 0.8;
  // The pace of the shop is taken over this many days of dated records, and not from fewer records
  // or fewer days of trading than these.
  const PACE_DAYS = 30;
  const PACE_LEAST_RECORDS = 10;
  const PACE_LEAST_DAYS = 7;
  // A backup older than this, with changes since, is a reminder on the dashboard.
  const BACKUP_DAYS = 7;
  // Pictures are scaled to cover the largest place they are drawn in, the dashboard's product card
  // at the widest layout, at a device pixel ratio of 1.5.
  const PICTURE_WIDTH = 240;
  const PICTURE_HEIGHT = 192;
  // The most characters one stored picture (a data URL) may take; the quality a picture is first
  // encoded at, and the least it is lowered to before its size is lowered instead.
  const PICTURE_BUDGET = 20000;
  const PICTURE_QUALITIES = [0.8, 0.7, 0.6, 0.5];
  // Each step down in size keeps this share of the width and height.
  const PICTURE_STEP = 0.8;
  // The illustration that a removed picture gives way to, by category; any other category gets
  // the one a new product starts with.
  const NEW_PICTURE = 'assets/biscuit.svg';
  const CATEGORY_PICTURES = {
    rice: 'assets/rice.svg', pulse: 'assets/lentil.svg', oil: 'assets/oil.svg', grocery: NEW_PICTURE,
    snacks: NEW_PICTURE, household: 'assets/soap.svg', beverage: 'assets/tea.svg', spice: 'assets/turmeric.svg'
  };

  // Shown when local storage refuses to hold the record (usually its quota, filled by pictures).
  const SAVE_FAILED = 'Not saved: the browser storage for this application is full or unavailable. Nothing was changed.';
  // Shown when a change is asked for while a file is on show instead of the shop's own record.
  const VIEW_ONLY = 'Not saved: this is a view of a file, not the shop\'s own record. Close the view first.';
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
    // Pictures stored at the size they are drawn
    removePicture: ['ছবি সরান', 'Remove picture'],
    shrinkPictures: ['সংরক্ষিত ছবি ছোট করুন', 'Shrink stored pictures'],
    // Archiving a past period to a file, and looking at a file without restoring it
    archiveOld: ['পুরোনো রেকর্ড আর্কাইভ করুন', 'Archive old records'],
    archiveBefore: ['এই তারিখের আগের রেকর্ড', 'Records dated before'],
    archiveToFile: ['ফাইলে আর্কাইভ করুন', 'Archive to a file'],
    lookAtFile: ['দেখার জন্য একটি ফাইল খুলুন', 'Open a file to look at']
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

  // Whether the browser has promised to keep the origin's data: 'granted', 'denied', or 'unknown'
  // where the browser cannot tell.
  let persistence = 'unknown';

  // Stored pictures over the budget, each re-encoded by the picture rule: stored text -> the
  // smaller text, or null where it does not decode or comes out no smaller; and the count in
  // progress, if any.
  const shrunk = new Map();
  let counting = null;

  // The backup or archive file on show instead of the shop's own record, or null:
  // { name, date } of the file. While it is set, `db` holds the file's record and nothing is saved.
  let viewing = null;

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
    if (viewing) {
      alert(VIEW_ONLY);
      return null;
    }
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
    if (viewing) return; // followed when the view closes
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

  // How long the room left lasts at the shop's pace: the characters that the dated records (sales,
  // purchases, expenses) of the last 30 days take in the record, per day of trading in those days.
  // null when they are too few for an estimate: fewer than ten records, or under a week of trading.
  function roomForecast(use) {
    const end = today();
    const from = new Date(Date.parse(end) - (PACE_DAYS - 1) * 86400000).toISOString().slice(0, 10);
    let first = end;
    let chars = 0;
    let count = 0;
    ['sales', 'purchases', 'expenses'].forEach(function (k) {
      db[k].forEach(function (r) {
        const d = r && r.date;
        if (typeof d !== 'string' || d > end) return;
        if (d < first) first = d;
        if (d < from) return;
        chars += JSON.stringify(r).length + 1; // and the comma between records
        count++;
      });
    });
    const days = Math.min(PACE_DAYS, Math.round((Date.parse(end) - Date.parse(first)) / 86400000) + 1);
    if (count < PACE_LEAST_RECORDS || !(days >= PACE_LEAST_DAYS)) return null;
    const perDay = chars / days;
    return { perDay: perDay, days: Math.floor(Math.max(0, QUOTA - use.used) / perDay) };
  }

  // A span of days as days, months or years, rounded down.
  function spanText(days) {
    if (days < 60) return bx(countText(days) + ' দিন', countText(days) + (days === 1 ? ' day' : ' days'));
    if (days < 730) {
      const months = Math.floor(days / 30.4);
      return bx(countText(months) + ' মাস', countText(months) + ' months');
    }
    const years = Math.floor(days / 365);
    return bx(countText(years) + ' বছর', countText(years) + ' years');
  }

  // Whether archiving before `cut` moves the record `r` of the dated list `list` out: dated before
  // the cut, and for a sale, carrying no due (a sale whose due is not a number stays).
  function archivable(r, list, cut) {
    if (!isRecord(r) || typeof r.date !== 'string' || !(r.date < cut)) return false;
    return list !== 'sales' || saleDue(r) === 0;
  }

  // What archiving `record` before `cut` moves out: the count per dated list, and the characters
  // those records take in the stored text.
  function archiveShare(record, cut) {
    const out = { sales: 0, purchases: 0, expenses: 0, count: 0, chars: 0 };
    DATED.forEach(function (k) {
      record[k].forEach(function (r) {
        if (!archivable(r, k, cut)) return;
        out[k]++;
        out.count++;
        out.chars += JSON.stringify(r).length + 1;
      });
    });
    return out;
  }

  // The date the records start from, once older ones were archived: shown only while no record
  // that archiving would have moved out is dated before it (a restored full backup has them).
  function recordsFrom() {
    const from = readPref(ARCHIVEKEY);
    if (!from || !/^\d{4}-\d{2}-\d{2}$/.test(from)) return null;
    const older = DATED.some(function (k) {
      return db[k].some(function (r) { return archivable(r, k, from); });
    });
    return older ? null : from;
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
  // button follows. The shop line above the title shows only on paper (styles.css).
  function pageHead(t, s, a) {
    return '<div class="pagehead"><div>' + printLine() + '<h2>' + esc(t) + '</h2><p>' + esc(s) + '</p></div>' +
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

  // One body row of a table; also what a partial redraw inserts.
  function rowMarkup(cols, r) {
    let s = '<tr>';
    for (let i = 0; i < cols.length; i++) s += '<td>' + cols[i].cell(r) + '</td>';
    return s + '</tr>';
  }

  // The one table builder. `kind` is the table's class, which sets its columns' widths. The frame
  // scrolls when the table outgrows it, so it takes keyboard focus, to be scrolled with the keys.
  function tableMarkup(kind, cols, rows) {
    let head = '';
    for (let i = 0; i < cols.length; i++) head += '<th>' + esc(cols[i].head) + '</th>';
    const body = new Array(rows.length);
    for (let i = 0; i < rows.length; i++) body[i] = rowMarkup(cols, rows[i]);
    return '<div class="tablewrap" tabindex="0"><table class="' + kind + '"><thead><tr>' + head + '</tr></thead><tbody>' +
      body.join('') + '</tbody></table></div>';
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
      return function (s) { return esc(s[key]); };
    };
    return [
      column('id', 'ID', text('id')),
      column('date', tr('date'), text('date')),
      column('customer', tr('customer'), text('customer')),
      column('product', tr('product'), text('product')),
      column('qty', tr('qty'), text('qty')),
      column('total', tr('total'), function (s) { return esc(money(s.total)); }),
      column('due', tr('due'), function (s) { return esc(money(saleDue(s))); })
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
      return column(k, tr(k), function (r) {
        const v = r[k];
        return esc(isMoney && typeof v === 'number' ? money(v) : v);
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
    return pageHead(title, sub, addButton(type)) + '<div class="panel">' + simpleTable(rows, cols) + '</div>';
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
        'ব্রাউজারের স্টোরেজ ' + percentText(use.share) + ' ভরে গেছে; পুরো ভরে গেলে নতুন বিক্রি আর সেইভ হবে না। এখনই ব্যাকআপ ডাউনলোড করুন। তারপর ব্যাকআপ পাতায় সংরক্ষিত ছবি ছোট করুন আর পুরোনো হিসাব একটি ফাইলে আর্কাইভ করুন; দরকার নেই এমন পণ্যের ছবি পণ্যের এডিটরে সরিয়ে দিন।',
        'Browser storage is ' + percentText(use.share) + ' full; once it is full, new sales can no longer be saved. Download a backup now. Then, on the Backup page, shrink stored pictures and archive old records to a file; remove pictures that are not needed in the product editor.')) +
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

  // Once older records were archived to a file, from which date the figures' records start.
  function archiveNote() {
    const from = recordsFrom();
    return from ? '<div class="notice" data-recordsfrom="' + esc(from) + '">' + esc(bx(
      'এই হিসাব ' + from + ' থেকে শুরু হওয়া রেকর্ডের; এর আগের রেকর্ড একটি আর্কাইভ ফাইলে সরানো হয়েছে (বাকি থাকা বিক্রি এখানেই আছে)।',
      'These figures cover the records from ' + from + ' on; older records were archived to a file (sales with a due are still here).')) +
      '</div>' : '';
  }

  function reports() {
    const f = reportFigures();
    return pageHead(tr('reports'), bx('বিক্রি, লাভ ও স্টকের সারাংশ', 'Sales, profit and inventory summary')) +
      archiveNote() +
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
    return pageHead(tr('sales'), bx('দ্রুত বিক্রয়/POS ও চালান', 'Quick POS sales and invoices'), addButton('sales')) +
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
    return pageHead(tr('dues'), bx('গ্রাহক বাকি ও সরবরাহকারী পাওনা', 'Customer dues and supplier payable')) +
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
      '<button class="ghost" id="archiveBtn">' + esc(tr('archiveOld')) + '</button>' +
      '<label class="ghost filelabel">' + esc(tr('lookAtFile')) +
      '<input type="file" id="viewFile" accept="application/json"></label>' +
      '</div><div class="notice">' +
      esc(bx('ব্যাকআপ ফাইল আপনার কম্পিউটারে ডাউনলোড হবে।', 'Backup file downloads to your computer.')) +
      '</div>' + (viewing ? '<div class="notice" data-viewonly>' + esc(viewLockText()) + '</div>' : '') +
      storagePanel() + '</div>' + exportPanel();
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
      '<div class="storageline" data-forecast>' + esc(forecastText(use)) + '</div>' +
      '<div class="storageline">' + esc(pictures) + '</div>' +
      '<div class="storageline" data-persist="' + persistence + '">' + esc(persistenceText()) + '</div></div>' +
      shrinkPanel();
  }

  // The offer to shrink the stored pictures over the budget, once the room it frees is counted
  // (counted in the background the first time the page shows them).
  function shrinkPanel() {
    const pictures = oversizePictures(db);
    if (!pictures.length) return '<div id="shrinkPanel"></div>';
    let out;
    if (!pictures.every(function (url) { return shrunk.has(url); })) {
      countShrinking(pictures);
      out = '<div class="storageline">' + esc(bx('ছবি ছোট করলে কতটা জায়গা খালি হবে, তা গোনা হচ্ছে…',
        'Counting the room that shrinking the stored pictures frees…')) + '</div>';
    } else {
      const freed = shrinkFrees(db);
      out = freed > 0 ? '<div class="storageline">' + esc(bx(
        countText(pictures.length) + 'টি সংরক্ষিত ছবি ' + countText(PICTURE_BUDGET) + ' অক্ষরের বেশি জায়গা নিচ্ছে। ছোট করলে ' +
          countText(freed) + ' অক্ষর (' + percentText(freed / QUOTA) + ') জায়গা খালি হবে।',
        countText(pictures.length) + ' stored pictures take more than ' + countText(PICTURE_BUDGET) +
          ' characters each. Shrinking them frees ' + countText(freed) + ' characters (' + percentText(freed / QUOTA) + ').')) +
        '</div><button class="ghost" id="shrinkBtn">' + esc(tr('shrinkPictures')) + '</button>'
        : '<div class="storageline">' + esc(bx('বড় ছবিগুলো আর ছোট করা যায় না (ফাইলগুলো ছবি হিসেবে খোলে না)।',
          'The large stored pictures cannot be made smaller: they do not open as pictures.')) + '</div>';
    }
    return '<div id="shrinkPanel" class="shrinkpanel">' + out + '</div>';
  }

  function forecastText(use) {
    const f = roomForecast(use);
    if (!f) {
      return bx('গত ৩০ দিনের তারিখসহ হিসাব খুব কম, তাই বাকি জায়গা কতদিন চলবে তা এখনও বলা যায় না।',
        'Too few dated records in the last 30 days to tell how long the room left lasts.');
    }
    const pace = countText(Math.round(f.perDay));
    return bx('গত ৩০ দিনের গতিতে (দিনে প্রায় ' + pace + ' অক্ষর) বাকি জায়গা আরও প্রায় ' + spanText(f.days) + ' চলবে।',
      'At the shop\'s pace over the last 30 days (about ' + pace + ' characters a day), the room left lasts about ' +
        spanText(f.days) + '.');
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
      '</div><button class="primary" id="saveSettings">' + esc(tr('save')) + '</button>' +
      (viewing ? '<div class="notice" data-viewonly>' + esc(viewLockText()) + '</div>' : '') + '</div>';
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

  function render() {
    catalogue = null;
    $('main').innerHTML = builders[page]();
    lockView();
  }

  // The one redraw step after a saved change: the navigation when the catalogue changed (its
  // expiry badge), then the page on show, only where the change touched it: a row added, replaced
  // or taken out, or the whole page when no row stands for the change (figures, a filtered
  // catalogue, another window's changes). What the screen shows afterwards is exactly what
  // drawing the navigation and the page afresh would show.
  function redraw(e) {
    if (e.all) {
      renderNav();
      render();
      return;
    }
    if (e.list === 'products') renderNav();
    if (READS[page].indexOf(e.list) < 0) return;
    if (!patchPage(e)) render();
  }

  function patchPage(e) {
    if (e.list === 'products') return patchCatalogue(e);
    if (e.op !== 'append') return false;
    const rec = db[e.list][e.index];
    if (page === 'sales') return addRow(0, 'afterbegin', rowMarkup(salesColumns(), rec)); // newest first
    if (page === 'dues') return addRow(e.list === 'customers' ? 0 : 1, 'beforeend', rowMarkup(simpleColumns(DUES_COLS), rec));
    const shown = RECORD_PAGES[page];
    if (shown) return addRow(0, 'beforeend', rowMarkup(simpleColumns(shown.cols), rec));
    return false;
  }

  function addRow(table, where, markup) {
    const body = $('main').querySelectorAll('tbody')[table];
    if (!body) return false;
    body.insertAdjacentHTML(where, markup);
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
  function patchCatalogue(e) {
    const shows = catalogueShows();
    const body = $('main').querySelector('tbody');
    if (!shows || !body) return false;
    const was = e.before.products;
    const now = db.products;
    const cols = productColumns();
    const changed = e.op === 'remove' ? e.indices.slice().reverse() : [e.index];
    changed.forEach(function (i) {
      let at = 0;
      for (let k = 0; k < i; k++) if (shows(was[k])) at++;
      const before = e.op !== 'append' && shows(was[i]);
      const after = e.op !== 'remove' && shows(now[i]);
      const row = body.rows[at];
      if (before) row.remove();
      if (after) {
        const markup = rowMarkup(cols, now[i]);
        const next = body.rows[at];
        if (next) next.insertAdjacentHTML('beforebegin', markup); else body.insertAdjacentHTML('beforeend', markup);
      }
    });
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
      else if (t.closest('#shrinkBtn')) shrinkPictures();
      else if (t.closest('#archiveBtn')) archiveModal();
    });
    main.addEventListener('input', function (e) {
      if (e.target.id === 'productSearch') filterProducts();
    });
    main.addEventListener('change', function (e) {
      if (e.target.id === 'catFilter') filterProducts();
      else if (e.target.id === 'restoreFile') restoreBackup(e);
      else if (e.target.id === 'viewFile') openView(e);
    });

    const root = $('modalRoot');
    root.addEventListener('click', function (e) {
      if (e.target.closest('.close, .close2')) closeModal();
      else if (e.target.closest('#premove')) removePicture();
    });
    root.addEventListener('submit', function (e) {
      e.preventDefault();
      if (e.target.id === 'simpleForm') saveRecord();
      else if (e.target.id === 'productForm') saveProduct();
      else if (e.target.id === 'archiveForm') archiveRecords($('archiveDate').value);
    });
    root.addEventListener('change', function (e) {
      if (e.target.id === 'pimg') choosePicture(e.target);
      else if (e.target.id === 'archiveDate') showArchiveCount();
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
      if (e.key === ARCHIVEKEY && page === 'reports') render();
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

  // Draws the page on show afresh; on the products page the search text and category in force,
  // and the focus in the search box, are kept.
  function redrawKeepingSearch() {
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
    (target || $('main')).focus();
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
  // form) and its row, the rows made as the filter first needs them.
  function catalogueIndex() {
    const list = db.products;
    const cols = productColumns();
    const rows = new Array(list.length);
    return {
      keys: list.map(function (p) {
        return canonical([p.nameBn, p.nameEn, p.company, p.code].join(' ').toLowerCase());
      }),
      row: function (i) {
        return rows[i] || (rows[i] = rowMarkup(cols, list[i]));
      }
    };
  }

  // Redraws only the table's body, so the search box keeps its text and focus.
  function filterProducts() {
    if (!catalogue) catalogue = catalogueIndex();
    const text = canonical($('productSearch').value.toLowerCase());
    const cat = $('catFilter').value;
    const list = db.products;
    let rows = '';
    for (let i = 0; i < list.length; i++) {
      if ((cat === '' || list[i].category === cat) && catalogue.keys[i].indexOf(text) >= 0) rows += catalogue.row(i);
    }
    $('productTable').querySelector('tbody').innerHTML = rows;
    lockView();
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
      qty: 0, min: 10, buy: 0, sell: 0, expiry: '', image: NEW_PICTURE, note: ''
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
        '<img id="imgprev" class="previewimg" src="' + esc(rec.image) + '" alt="' + esc(productName(rec) || tr('image')) + '">' +
        '<button type="button" class="ghost" id="premove">' + esc(tr('removePicture')) + '</button>'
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

  // The product editor's picture gives way to the illustration of the category chosen; a file
  // still being read no longer counts.
  function removePicture() {
    const cat = $('pcat').value;
    const picture = has(CATEGORY_PICTURES, cat) ? CATEGORY_PICTURES[cat] : NEW_PICTURE;
    dialog = Object.assign({}, dialog, { picture: picture });
    $('pimg').value = '';
    $('imgprev').src = picture;
  }

  // The picture of a data URL as it is stored: scaled to cover the largest place it is drawn in,
  // encoded within the budget (encodePicture). A file that is already within the budget and no
  // larger than that stays as it is. Calls `done` with the data URL, or with null when the file
  // is not a picture.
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
      const small = encodePicture(img, w, h);
      done(url.length <= PICTURE_BUDGET && url.length <= small.length ? url : small);
    };
    img.src = url;
  }

  // WebP where the canvas encodes it (it keeps transparency), else JPEG, or PNG for a picture with
  // transparent parts. While over the budget the quality goes down a step, to the least, then the
  // size, until the picture fits (a single pixel always does).
  function encodePicture(img, w, h) {
    let scale = Math.min(1, Math.max(PICTURE_WIDTH / w, PICTURE_HEIGHT / h));
    let transparent = null;
    for (;;) {
      const canvas = document.createElement('canvas');
      canvas.width = Math.max(1, Math.round(w * scale));
      canvas.height = Math.max(1, Math.round(h * scale));
      const g = canvas.getContext('2d');
      g.drawImage(img, 0, 0, canvas.width, canvas.height);
      if (transparent === null) transparent = hasTransparency(g, canvas.width, canvas.height);
      let out = '';
      for (let i = 0; i < PICTURE_QUALITIES.length; i++) {
        const q = PICTURE_QUALITIES[i];
        out = canvas.toDataURL('image/webp', q);
        if (out.indexOf('data:image/webp') !== 0) out = transparent ? canvas.toDataURL('image/png') : canvas.toDataURL('image/jpeg', q);
        if (out.length <= PICTURE_BUDGET || out.indexOf('data:image/png') === 0) break;
      }
      if (out.length <= PICTURE_BUDGET || (canvas.width === 1 && canvas.height === 1)) return out;
      scale *= PICTURE_STEP;
    }
  }

  function hasTransparency(g, w, h) {
    const pixels = g.getImageData(0, 0, w, h).data;
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i] < 255) return true;
    return false;
  }

  // The distinct stored pictures (data URLs) of `record` over the budget.
  function oversizePictures(record) {
    const seen = new Set();
    record.products.forEach(function (p) {
      if (p && typeof p.image === 'string' && p.image.length > PICTURE_BUDGET && p.image.indexOf('data:') === 0) seen.add(p.image);
    });
    return Array.from(seen);
  }

  // Re-encodes `pictures` one after another into `shrunk`; resolves when all are there.
  function shrinkEach(pictures) {
    return pictures.reduce(function (chain, url) {
      return chain.then(function () {
        if (shrunk.has(url)) return null;
        return new Promise(function (resolve) {
          smallPicture(url, function (small) {
            shrunk.set(url, small !== null && small.length < url.length ? small : null);
            resolve();
          });
        });
      });
    }, Promise.resolve());
  }

  function countShrinking(pictures) {
    if (counting) return;
    counting = shrinkEach(pictures).then(function () {
      counting = null;
      const panel = $('shrinkPanel');
      if (panel && page === 'backup') panel.outerHTML = shrinkPanel();
    });
  }

  // The characters that replacing every shrinkable picture of `record` frees.
  function shrinkFrees(record) {
    let freed = 0;
    record.products.forEach(function (p) {
      const small = p && typeof p.image === 'string' ? shrunk.get(p.image) : undefined;
      if (small) freed += p.image.length - small.length;
    });
    return freed;
  }

  // Every stored picture over the budget re-encoded by the picture rule, in one change: one write,
  // refused whole when storage refuses it. A picture that does not decode stays as it is.
  function shrinkPictures() {
    if (viewing) return;
    const newest = recordFrom(readStored());
    shrinkEach(oversizePictures(newest)).then(function () {
      if (!shrinkFrees(newest)) return;
      let count = 0;
      let freed = 0;
      Promise.resolve(apply(function (d) {
        d.products.forEach(function (p) {
          const small = p && typeof p.image === 'string' ? shrunk.get(p.image) : undefined;
          if (!small) return;
          count++;
          freed += p.image.length - small.length;
          p.image = small;
        });
        return { all: true };
      }, function () {
        shrunk.clear();
        alert(bx(countText(count) + 'টি ছবি ছোট করা হয়েছে; ' + countText(freed) + ' অক্ষর জায়গা খালি হয়েছে।',
          countText(count) + ' pictures made smaller; ' + countText(freed) + ' characters freed.'));
      }));
    });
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

  // Archiving: the dated records before a chosen date are written to a file, which is read back
  // and compared, and only then taken out of the record.
  function archiveModal() {
    if (viewing) return;
    modal('<div class="modalhead"><h3 id="dialogTitle">' + esc(tr('archiveOld')) + '</h3>' + closeButton() + '</div>' +
      '<form id="archiveForm"><div class="field"><label for="archiveDate">' + esc(tr('archiveBefore')) + '</label>' +
      '<input id="archiveDate" type="date" required max="' + today() + '"></div>' +
      '<div class="notice" id="archiveCount" aria-live="polite"></div>' +
      '<div class="notice">' + esc(bx(
        'প্রথমে পুরো হিসাবের একটি ব্যাকআপ ফাইল লেখা হবে; ফাইলটি ঠিকঠাক পড়া গেলে তবেই এই রেকর্ডগুলো দোকান থেকে সরানো হবে। বাকি থাকা বিক্রি, পণ্য, গ্রাহক, সরবরাহকারী আর সেটিংস থেকে যাবে।',
        'A backup file of the whole record is written first; only once it reads back as written are these records taken out of the shop. Sales with a due, products, customers, suppliers and settings stay.')) +
      '</div><div class="toolbar" style="margin-top:14px">' +
      '<button type="submit" class="primary">' + esc(tr('archiveToFile')) + '</button>' +
      '<button type="button" class="ghost close2">' + esc(tr('cancel')) + '</button></div></form>', { form: 'archive' });
    showArchiveCount();
  }

  function showArchiveCount() {
    const cut = $('archiveDate').value;
    const out = $('archiveCount');
    if (!cut) {
      out.textContent = bx('একটি তারিখ বেছে নিন: তার আগের রেকর্ড আর্কাইভে যাবে।', 'Choose a date: the records dated before it move to the archive.');
      return;
    }
    const m = archiveShare(recordFrom(readStored()), cut);
    out.textContent = bx(
      cut + '-এর আগের ' + countText(m.sales) + 'টি বিক্রি, ' + countText(m.purchases) + 'টি ক্রয় ও ' + countText(m.expenses) +
        'টি খরচ আর্কাইভে যাবে; ' + countText(m.chars) + ' অক্ষর (' + percentText(m.chars / QUOTA) + ') জায়গা খালি হবে।',
      countText(m.sales) + ' sales, ' + countText(m.purchases) + ' purchases and ' + countText(m.expenses) +
        ' expenses dated before ' + cut + ' move to the archive, freeing ' + countText(m.chars) + ' characters (' +
        percentText(m.chars / QUOTA) + ').');
  }

  // Writes the whole record as it stands, in the backup format, to a file the shopkeeper chooses,
  // reads the file back through its handle and compares it with what was meant; only then takes
  // the archived records out, in one change. A record that another window stored meanwhile and
  // that the file does not hold is never taken out. Any failure removes nothing and says why.
  function archiveRecords(cut) {
    if (viewing || !cut) return;
    const fail = function (why) {
      alert(bx('আর্কাইভ হয়নি: ', 'Not archived: ') + why + bx(' কিছুই সরানো হয়নি।', ' Nothing was removed.'));
    };
    if (typeof window.showSaveFilePicker !== 'function') {
      fail(bx('এই ব্রাউজার পছন্দের জায়গায় ফাইল লিখতে পারে না।', 'this browser cannot write a file to a place you choose.'));
      return;
    }
    const record = recordFrom(readStored());
    const share = archiveShare(record, cut);
    if (!share.count) {
      fail(bx(cut + '-এর আগে সরানোর মতো কোনো রেকর্ড নেই।', 'no records dated before ' + cut + ' can move out.'));
      return;
    }
    const text = JSON.stringify(record, null, 2);
    const inFile = new Set();
    DATED.forEach(function (k) {
      record[k].forEach(function (r) { if (archivable(r, k, cut)) inFile.add(k + '\n' + JSON.stringify(r)); });
    });
    const name = 'Vantri-Grocery-Archive-' + cut + '.json';
    let stage = 'pick';
    let handle;
    Promise.resolve().then(function () {
      return window.showSaveFilePicker({
        suggestedName: name, types: [{ description: 'Backup', accept: { 'application/json': ['.json'] } }]
      });
    }).then(function (h) {
      handle = h;
      stage = 'write';
      return h.createWritable();
    }).then(function (w) {
      return Promise.resolve(w.write(text)).then(function () { return w.close(); }, function (e) {
        return Promise.resolve(typeof w.abort === 'function' ? w.abort() : null).catch(function () {}).then(function () { throw e; });
      });
    }).then(function () {
      stage = 'check';
      return handle.getFile();
    }).then(function (file) {
      return file.text();
    }).then(function (back) {
      if (back !== text) throw new Error('differs');
      stage = 'remove';
      const moved = { sales: 0, purchases: 0, expenses: 0, chars: 0 };
      return Promise.resolve(apply(function (d) {
        DATED.forEach(function (k) {
          d[k] = d[k].filter(function (r) {
            if (!archivable(r, k, cut)) return true;
            const t = JSON.stringify(r);
            if (!inFile.has(k + '\n' + t)) return true;
            moved[k]++;
            moved.chars += t.length + 1;
            return false;
          });
        });
        return { all: true };
      }, function () {
        const was = readPref(ARCHIVEKEY);
        if (!was || was < cut) storePref(ARCHIVEKEY, cut);
        closeModal();
        render();
        alert(bx(
          'আর্কাইভ হয়েছে: ' + countText(moved.sales) + 'টি বিক্রি, ' + countText(moved.purchases) + 'টি ক্রয় ও ' +
            countText(moved.expenses) + 'টি খরচ ' + (handle.name || name) + ' ফাইলে; ' + countText(moved.chars) + ' অক্ষর জায়গা খালি হয়েছে।',
          'Archived: ' + countText(moved.sales) + ' sales, ' + countText(moved.purchases) + ' purchases and ' +
            countText(moved.expenses) + ' expenses to ' + (handle.name || name) + '; ' + countText(moved.chars) + ' characters freed.'));
      }));
    }).catch(function (e) {
      if (stage === 'pick') {
        fail(e && e.name === 'AbortError' ? bx('কোনো ফাইল বেছে নেওয়া হয়নি।', 'no file was chosen.')
          : bx('ফাইল বেছে নেওয়া গেল না।', 'no file could be chosen.'));
      } else if (stage === 'write') {
        fail(bx('আর্কাইভ ফাইল লেখা গেল না (জায়গা বা অনুমতি নেই?)।', 'the archive file could not be written (no room or no permission?).'));
      } else if (stage === 'check') {
        fail(bx('আর্কাইভ ফাইল পড়ে দেখা গেল তা লেখার সঙ্গে মেলে না।', 'the archive file does not read back as it was written.'));
      } else {
        throw e;
      }
    });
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

  // Looking at a backup or an archive without restoring it: the file is checked as a restore checks
  // it, then its record takes the place of `db` for drawing while `viewing` is set. Every change
  // is refused meanwhile (commit), nothing is written, and another window's writes are followed
  // once the view closes (followStored).
  function openView(event) {
    const file = event.target.files && event.target.files[0];
    if (!file) return;
    const reader = new FileReader();
    reader.onload = function () { showView(file, reader.result); };
    reader.onerror = function () { refuseBackup(); };
    reader.readAsText(file, 'UTF-8');
  }

  function showView(file, text) {
    let record;
    try {
      record = restoredRecord(JSON.parse(text));
      checkDrawable(record);
    } catch (e) {
      refuseBackup();
      return;
    }
    viewing = { name: file.name, date: new Date(file.lastModified || Date.now()).toISOString().slice(0, 10) };
    db = record;
    catalogue = null;
    const bar = $('viewBar');
    if (bar) bar.remove();
    document.querySelector('.app-shell').insertAdjacentHTML('afterbegin', viewBar());
    $('closeView').onclick = closeView;
    renderNav();
    render();
  }

  // The bar across the top while a file is on show, in both languages.
  function viewBar() {
    const name = '\u201C' + viewing.name + '\u201D';
    return '<div id="viewBar" class="viewbar" role="status"><span id="viewReason">' +
      esc('এটি ' + name + ' ফাইলের (' + viewing.date + ') দর্শন; দোকানের হিসাব নয়। এখানে কিছুই সেইভ হয় না।') + '<br>' +
      esc('This is a view of the file ' + name + ', from ' + viewing.date + '; not the shop\'s own record. Nothing is saved.') +
      '</span><button class="primary" id="closeView">' + esc('দর্শন বন্ধ করুন / Close the view') + '</button></div>';
  }

  function closeView() {
    const bar = $('viewBar');
    if (bar) bar.remove();
    viewing = null;
    followStored();
    renderNav();
    render();
  }

  function viewLockText() {
    return bx('ফাইলের দর্শন চলাকালে যোগ, এডিট, মুছা, রিস্টোর, আর্কাইভ, সেটিংস ও ছবি ছোট করা বন্ধ থাকে; আগে দর্শন বন্ধ করুন।',
      'While a file is on show, adding, editing, deleting, restoring, archiving, settings and shrinking pictures are off: close the view first.');
  }

  // The controls that would change the record (or claim a backup of it), disabled with the reason.
  const VIEW_LOCKED = '[data-addsimple], #addProduct, .editp, .delp, #restoreFile, #archiveBtn, #shrinkBtn, ' +
    '#saveSettings, #setShop, #setPhone, #setAddress, #backupBtn, [data-backup]';
  function lockView() {
    if (!viewing) return;
    const reason = viewLockText();
    $('main').querySelectorAll(VIEW_LOCKED).forEach(function (el) {
      el.disabled = true;
      el.title = reason;
      el.setAttribute('aria-describedby', 'viewReason');
      const label = el.closest('label');
      if (label) {
        label.classList.add('off');
        label.title = reason;
      }
    });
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
