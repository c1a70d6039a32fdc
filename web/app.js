// The shop's page script. One closed scope that defines nothing globally: plain records as data,
// one builder per page returning its markup as text, one binding routine wiring the controls after
// every draw, and three state variables (db, lang, page). Every change to the data follows one
// path: change the record, save it, draw again (see commit).
(function () {
  'use strict';

  // ---- Constants ---------------------------------------------------------------------------

  const DBKEY = 'vantri_grocery_db_v1';
  const LANGKEY = 'vantri_grocery_lang';
  const THEMEKEY = 'vantri_grocery_theme';

  // Shown when local storage refuses to hold the record (usually its quota, filled by pictures).
  const SAVE_FAILED = 'Not saved: the browser storage for this application is full or unavailable. Nothing was changed.';

  // Every fixed label, by key, in both languages.
  const T = {
    bn: {
      dashboard: 'ড্যাশবোর্ড',
      products: 'পণ্য ও ছবি',
      stock: 'স্টক',
      purchase: 'ক্রয়',
      sales: 'বিক্রি / পিওএস',
      customers: 'গ্রাহক',
      suppliers: 'সরবরাহকারী',
      dues: 'বাকি হিসাব',
      expiry: 'মেয়াদ সতর্কতা',
      expenses: 'খরচ',
      reports: 'রিপোর্ট',
      backup: 'ব্যাকআপ',
      settings: 'সেটিংস',
      menu: 'মেইন মেনু',
      addProduct: 'পণ্য যোগ করুন',
      search: 'খুঁজুন...',
      name: 'পণ্যের নাম',
      category: 'ক্যাটাগরি',
      price: 'বিক্রয়মূল্য',
      code: 'বারকোড/কোড',
      product: 'পণ্য',
      action: 'অ্যাকশন',
      all: 'সব',
      save: 'সেইভ',
      cancel: 'বাতিল',
      image: 'পণ্যের ছবি',
      company: 'ব্র্যান্ড/কোম্পানি',
      buy: 'ক্রয়মূল্য',
      unit: 'ইউনিট',
      qty: 'পরিমাণ',
      edit: 'এডিট',
      delete: 'মুছুন',
      todaySales: 'আজকের বিক্রি',
      todayPurchase: 'আজকের ক্রয়',
      totalDue: 'গ্রাহক বাকি',
      lowStock: 'কম স্টক',
      recentSales: 'সাম্প্রতিক বিক্রি',
      alerts: 'কম স্টক সতর্কতা',
      customer: 'গ্রাহক',
      supplier: 'সরবরাহকারী',
      total: 'মোট',
      paid: 'পরিশোধ',
      due: 'বাকি',
      date: 'তারিখ',
      phone: 'মোবাইল',
      area: 'ঠিকানা/এলাকা',
      note: 'বিবরণ',
      downloadBackup: 'ব্যাকআপ ডাউনলোড',
      restore: 'ব্যাকআপ রিস্টোর',
      shop: 'দোকানের নাম',
      address: 'ঠিকানা',
      salesReport: 'বিক্রির সারাংশ',
      profit: 'আনুমানিক লাভ',
      inventoryValue: 'স্টক মূল্য',
      welcome: 'মুদির দোকানের বিক্রয়, স্টক, বাকি ও হিসাব এক জায়গায়',
      add: 'নতুন যোগ করুন',
      expiryDate: 'মেয়াদ',
      minStock: 'সর্বনিম্ন স্টক'
    },
    en: {
      dashboard: 'Dashboard',
      products: 'Products & Images',
      stock: 'Stock',
      purchase: 'Purchases',
      sales: 'Sales / POS',
      customers: 'Customers',
      suppliers: 'Suppliers',
      dues: 'Due Accounts',
      expiry: 'Expiry Alerts',
      expenses: 'Expenses',
      reports: 'Reports',
      backup: 'Backup',
      settings: 'Settings',
      menu: 'Main Menu',
      addProduct: 'Add Product',
      search: 'Search...',
      name: 'Product Name',
      category: 'Category',
      price: 'Sale Price',
      code: 'Barcode / Code',
      product: 'Product',
      action: 'Action',
      all: 'All',
      save: 'Save',
      cancel: 'Cancel',
      image: 'Product Image',
      company: 'Brand / Company',
      buy: 'Buy Price',
      unit: 'Unit',
      qty: 'Quantity',
      edit: 'Edit',
      delete: 'Delete',
      todaySales: "Today's Sales",
      todayPurchase: "Today's Purchase",
      totalDue: 'Customer Due',
      lowStock: 'Low Stock',
      recentSales: 'Recent Sales',
      alerts: 'Low Stock Alerts',
      customer: 'Customer',
      supplier: 'Supplier',
      total: 'Total',
      paid: 'Paid',
      due: 'Due',
      date: 'Date',
      phone: 'Phone',
      area: 'Address / Area',
      note: 'Note',
      downloadBackup: 'Download Backup',
      restore: 'Restore Backup',
      shop: 'Shop Name',
      address: 'Address',
      salesReport: 'Sales Summary',
      profit: 'Estimated Profit',
      inventoryValue: 'Inventory Value',
      welcome: 'Grocery sales, stock, dues and accounts in one place',
      add: 'Add New',
      expiryDate: 'Expiry',
      minStock: 'Minimum Stock'
    }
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

  // Column keys whose numbers are amounts of money in the simple tables.
  const MONEYKEYS = ['total', 'paid', 'due', 'amount'];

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

  // ---- Storage -----------------------------------------------------------------------------

  function clone(o) {
    return JSON.parse(JSON.stringify(o));
  }

  // The members that the pages read as lists, and the settings record. A stored value of another
  // kind under one of these names would stop every page from drawing, so load keeps the sample's.
  const LISTS = ['products', 'sales', 'purchases', 'customers', 'suppliers', 'expenses'];
  function fitsMember(name, value) {
    if (LISTS.indexOf(name) >= 0) return Array.isArray(value);
    if (name === 'settings') return value !== null && typeof value === 'object' && !Array.isArray(value);
    return true;
  }

  // The stored record laid over a fresh copy of the sample: a stored member replaces the sample's
  // where it stands, any other member is added after. Any failure gives the sample. Writes nothing.
  function load() {
    const base = clone(SAMPLE);
    let stored;
    try {
      stored = JSON.parse(localStorage.getItem(DBKEY) || '{}');
    } catch (e) {
      return base;
    }
    const source = Object(stored); // null and plain values contribute nothing, lists and texts their entries
    Object.keys(source).forEach(function (k) {
      if (!fitsMember(k, source[k])) return;
      // defineProperty, not assignment, so that a member named "__proto__" stays a member.
      Object.defineProperty(base, k, { value: source[k], writable: true, enumerable: true, configurable: true });
    });
    return base;
  }

  // Writes the whole record; false when the browser refuses the write (the stored text is then
  // left as it was).
  function saveDB() {
    try {
      localStorage.setItem(DBKEY, JSON.stringify(db));
      return true;
    } catch (e) {
      return false;
    }
  }

  // The one path for a change to the business data. `change` alters `db` (or replaces it) and
  // commit saves the result. If the change throws, or storage refuses the write, `db` is put back
  // exactly as it was, so screen and storage keep telling the same story; a refused write is
  // reported and the navigation and page are redrawn from the restored data. Returns true when
  // the change is saved; the caller then closes its dialog and redraws as the operation requires.
  // An exception from `change` is passed on to the caller after the rollback.
  function commit(change) {
    const before = clone(db);
    try {
      change();
    } catch (e) {
      db = before;
      throw e;
    }
    if (saveDB()) return true;
    db = before;
    renderNav();
    render();
    alert(SAVE_FAILED);
    return false;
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

  // Every value from the data or the user goes through here before it enters markup, in element
  // content and attribute values alike. null and absent values give an empty text.
  function esc(v) {
    return String(v == null ? '' : v).replace(/[&<>"']/g, function (c) { return ESCAPES[c]; });
  }

  function tr(k) {
    const table = has(T, lang) ? T[lang] : T.bn;
    return has(table, k) ? table[k] : k;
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

  const moneyFormat = new Intl.NumberFormat('bn-BD');

  // "৳ " and the amount in Bengali digits with Indian grouping. Empty, absent and not-a-number
  // amounts show as zero; a text holding no number shows the platform's not-a-number sign.
  function money(n) {
    const empty = n === 0 || n === '' || n == null || (typeof n === 'number' && isNaN(n));
    return '\u09F3 ' + moneyFormat.format(empty ? 0 : Number(n));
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
    return rows.reduce(function (s, r) { return s + Number(r[key]); }, 0);
  }

  function isLow(p) {
    return Number(p.qty) <= (Number(p.min) || 10);
  }

  function lowProducts() {
    return db.products.filter(isLow);
  }

  // Products whose expiry (midnight UTC of that date) is at or before 120 calendar days from now,
  // counted on the local calendar. Already expired products are included.
  function expiring() {
    const limit = new Date();
    limit.setDate(limit.getDate() + 120);
    return db.products.filter(function (p) {
      return Boolean(p.expiry) && new Date(p.expiry).getTime() <= limit.getTime();
    });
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

  // The first catalogue product whose Bengali or English name occurs in the sale's product text.
  // Empty names are skipped: an empty text would occur in every sale.
  function matchProduct(text) {
    if (typeof text !== 'string') return undefined;
    return db.products.find(function (p) {
      return (typeof p.nameBn === 'string' && p.nameBn !== '' && text.indexOf(p.nameBn) >= 0) ||
        (typeof p.nameEn === 'string' && p.nameEn !== '' && text.indexOf(p.nameEn) >= 0);
    });
  }

  function estimatedCost() {
    return db.sales.reduce(function (s, sale) {
      const p = matchProduct(sale.product);
      return p ? s + Number(p.buy) * (Number(sale.qty) || 1) : s;
    }, 0);
  }

  function reportFigures() {
    const revenue = sumOf(db.sales, 'total');
    const cost = estimatedCost();
    const expenses = sumOf(db.expenses, 'amount');
    return {
      revenue: revenue,
      cost: cost,
      expenses: expenses,
      profit: Math.max(0, revenue - cost - expenses), // not-a-number stays not-a-number
      inventory: db.products.reduce(function (s, p) { return s + Number(p.buy) * Number(p.qty); }, 0),
      due: customerDue()
    };
  }

  // ---- Shared builders ---------------------------------------------------------------------

  // Title and subtitle are texts; `a` is the markup of the heading's actions.
  function pageHead(t, s, a) {
    return '<div class="pagehead"><div><h2>' + esc(t) + '</h2><p>' + esc(s) + '</p></div>' +
      '<div class="toolbar">' + (a || '') + '</div></div>';
  }

  function stat(t, v, s) {
    return '<div class="stat"><small>' + esc(t) + '</small><strong>' + esc(v) + '</strong><span>' +
      esc(s) + '</span></div>';
  }

  function productCard(p) {
    return '<div class="product-card"><img src="' + esc(p.image) + '">' +
      '<h4>' + esc(productName(p)) + '</h4>' +
      '<p>' + esc(catName(p.category)) + ' \u2022 ' + esc(p.company) + '</p>' +
      '<p>' + esc(tr('stock')) + ': ' + esc(p.qty) + ' ' + esc(p.unit) + ' \u2022 ' + esc(money(p.sell)) + '</p>' +
      '</div>';
  }

  // The catalogue table of the products, stock and expiry pages; its buttons find their product
  // by the escaped `data-id`.
  function productTable(rows) {
    const head = ['image', 'name', 'category', 'code', 'stock', 'price', 'expiryDate', 'action']
      .map(function (k) { return '<th>' + esc(tr(k)) + '</th>'; }).join('');
    const body = rows.map(function (p) {
      const id = esc(p.id);
      return '<tr><td><img class="thumb" src="' + esc(p.image) + '"></td>' +
        '<td><b>' + esc(productName(p)) + '</b><small>' + esc(p.company) + '</small></td>' +
        '<td>' + esc(catName(p.category)) + '</td>' +
        '<td>' + esc(p.code) + '</td>' +
        '<td><span class="status ' + (isLow(p) ? 'low' : 'ok') + '">' + esc(p.qty) + ' ' + esc(p.unit) + '</span></td>' +
        '<td>' + esc(money(p.sell)) + '</td>' +
        '<td>' + esc(p.expiry || '\u2014') + '</td>' +
        '<td><button class="ghost editp" data-id="' + id + '">' + esc(tr('edit')) + '</button> ' +
        '<button class="danger delp" data-id="' + id + '">' + esc(tr('delete')) + '</button></td></tr>';
    }).join('');
    return '<div class="tablewrap"><table><thead><tr>' + head + '</tr></thead><tbody>' + body +
      '</tbody></table></div>';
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

  function salesTable(rows) {
    const head = ['date', 'customer', 'product', 'qty', 'total', 'due']
      .map(function (k) { return '<th>' + esc(tr(k)) + '</th>'; }).join('');
    const body = rows.map(function (s) {
      return '<tr><td>' + esc(s.id) + '</td><td>' + esc(s.date) + '</td><td>' + esc(s.customer) +
        '</td><td>' + esc(s.product) + '</td><td>' + esc(s.qty) + '</td><td>' + esc(money(s.total)) +
        '</td><td>' + esc(money(saleDue(s))) + '</td></tr>';
    }).join('');
    return '<div class="tablewrap"><table><thead><tr><th>ID</th>' + head + '</tr></thead><tbody>' +
      body + '</tbody></table></div>';
  }

  function cellText(r, k) {
    const v = r[k];
    if (typeof v === 'number' && MONEYKEYS.indexOf(k) >= 0) return money(v);
    return v;
  }

  function simpleTable(rows, cols) {
    const head = cols.map(function (k) { return '<th>' + esc(tr(k)) + '</th>'; }).join('');
    const body = rows.map(function (r) {
      return '<tr>' + cols.map(function (k) { return '<td>' + esc(cellText(r, k)) + '</td>'; }).join('') + '</tr>';
    }).join('');
    return '<div class="tablewrap"><table><thead><tr>' + head + '</tr></thead><tbody>' + body +
      '</tbody></table></div>';
  }

  function addButton(type) {
    return '<button class="primary" data-addsimple="' + esc(type) + '">\uFF0B ' + esc(tr('add')) + '</button>';
  }

  function simpleCrud(type, title, sub, rows, cols) {
    return pageHead(title, sub, addButton(type)) + '<div class="panel">' + simpleTable(rows, cols) + '</div>';
  }

  // ---- Pages -------------------------------------------------------------------------------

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
      return '<div class="alert"><img src="' + esc(p.image) + '"><div><b>' + esc(productName(p)) + '</b>' +
        '<small>' + esc(tr('stock')) + ': ' + esc(p.qty) + ' ' + esc(p.unit) + ' \u2022 ' +
        esc(tr('minStock')) + ': ' + esc(p.min) + '</small></div></div>';
    }).join('') : '<div class="notice">No alerts</div>';
    return pageHead(tr('dashboard'), tr('welcome')) +
      '<div class="cards">' + cards + '</div>' +
      '<div class="grid2">' +
      '<div class="panel"><h3>' + esc(tr('recentSales')) + '</h3>' + salesTable(db.sales.slice(-5).reverse()) + '</div>' +
      '<div class="panel"><h3>' + esc(tr('alerts')) + '</h3><div class="alerts">' + alerts + '</div></div>' +
      '</div>' +
      '<div class="panel" style="margin-top:12px"><h3>' + esc(bx('জনপ্রিয় পণ্য', 'Popular Products')) + '</h3>' +
      '<div class="product-grid">' + db.products.slice(0, 6).map(productCard).join('') + '</div></div>';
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
      '<input class="search" id="productSearch" placeholder="' + esc(tr('search')) + '">' +
      '<select class="search" id="catFilter">' + filter + '</select>' +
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

  function purchase() {
    return simpleCrud('purchases', tr('purchase'), bx('পণ্য ক্রয় ও সরবরাহকারী বিল', 'Purchases and supplier bills'),
      db.purchases, ['id', 'date', 'supplier', 'product', 'qty', 'total']);
  }

  function customers() {
    return simpleCrud('customers', tr('customers'), bx('গ্রাহক ও বাকি হিসাব', 'Customers and dues'),
      db.customers, ['name', 'phone', 'area', 'due']);
  }

  function suppliers() {
    return simpleCrud('suppliers', tr('suppliers'), bx('সরবরাহকারী ও পাওনা', 'Suppliers and payables'),
      db.suppliers, ['name', 'phone', 'due']);
  }

  function expenses() {
    return simpleCrud('expenses', tr('expenses'), bx('দোকানের অন্যান্য খরচ', 'Other shop expenses'),
      db.expenses, ['date', 'category', 'note', 'amount']);
  }

  function dues() {
    const cols = ['name', 'phone', 'due'];
    return pageHead(tr('dues'), bx('গ্রাহক বাকি ও সরবরাহকারী পাওনা', 'Customer dues and supplier payable')) +
      '<div class="grid2">' +
      '<div class="panel"><h3>' + esc(tr('customers')) + '</h3>' + simpleTable(db.customers, cols) + '</div>' +
      '<div class="panel"><h3>' + esc(tr('suppliers')) + '</h3>' + simpleTable(db.suppliers, cols) + '</div>' +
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
      '</div></div>';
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

  // ---- Drawing cycle -----------------------------------------------------------------------

  function $(id) {
    return document.getElementById(id);
  }

  function renderNav() {
    const soon = expiring().length;
    $('nav').innerHTML = navs.map(function (n) {
      const key = n[0];
      const badge = key === 'expiry' && soon > 0 ? '<span class="badge">' + soon + '</span>' : '';
      return '<button class="navbtn' + (key === page ? ' active' : '') + '" data-page="' + key + '">' +
        '<span class="ico">' + n[1] + '</span><span>' + esc(tr(key)) + '</span>' + badge + '</button>';
    }).join('');
    document.querySelectorAll('.navbtn').forEach(function (b) {
      b.onclick = function () {
        page = b.getAttribute('data-page');
        renderNav();
        render();
        $('sidebar').classList.remove('show');
      };
    });
  }

  function render() {
    $('main').innerHTML = builders[page]();
    bindPage();
  }

  // Sets `handler(element, event)` as the single handler for `type` on every element matching
  // `selector`; binding again replaces it. No match, no effect.
  function bindAll(selector, type, handler) {
    document.querySelectorAll(selector).forEach(function (el) {
      el['on' + type] = function (e) { return handler(el, e); };
    });
  }

  // The controls that pages draw, wired after every draw.
  function bindPage() {
    bindAll('[data-addsimple]', 'click', function (el) { simpleModal(el.getAttribute('data-addsimple')); });
    bindAll('#addProduct', 'click', function () { productModal(); });
    bindAll('.editp', 'click', function (el) {
      const p = findProduct(el.getAttribute('data-id'));
      if (p) productModal(p);
    });
    bindAll('.delp', 'click', function (el) { deleteProduct(el.getAttribute('data-id')); });
    bindAll('#productSearch', 'input', filterProducts);
    bindAll('#catFilter', 'change', filterProducts);
    bindAll('#backupBtn', 'click', function () { downloadBackup(); });
    bindAll('#restoreFile', 'change', function (el, e) { restoreBackup(e); });
    bindAll('#saveSettings', 'click', function () { saveSettings(); });
  }

  // One dialog at a time; it closes only through its own controls.
  function modal(content) {
    $('modalRoot').innerHTML = '<div class="modalback"><div class="modal">' + content + '</div></div>';
    const close = document.querySelector('.close');
    if (close) close.onclick = closeModal;
  }

  function closeModal() {
    $('modalRoot').innerHTML = '';
  }

  // ---- Actions -----------------------------------------------------------------------------

  // The add form of one of the five record lists. The platform's form checks are the only ones:
  // every field required, number fields whole numbers (no step given).
  function simpleModal(type) {
    const fields = FORMS[type];
    const grid = fields.map(function (f) {
      const id = 'f_' + f[0];
      return '<div class="field"><label for="' + id + '">' + esc(tr(f[0])) + '</label>' +
        '<input id="' + id + '" type="' + f[1] + '" required></div>';
    }).join('');
    modal('<div class="modalhead"><h3>' + esc(tr('add')) + '</h3><button class="close">\u00D7</button></div>' +
      '<form id="simpleForm"><div class="formgrid">' + grid + '</div>' +
      '<button class="primary" style="margin-top:12px">' + esc(tr('save')) + '</button></form>');
    $('simpleForm').onsubmit = function (e) {
      e.preventDefault();
      const rec = { id: type.charAt(0).toUpperCase() + Date.now(), date: today() };
      fields.forEach(function (f) {
        const text = $('f_' + f[0]).value;
        rec[f[0]] = f[1] === 'number' ? Number(text) : text;
      });
      if (!commit(function () { db[type].push(rec); })) return;
      closeModal();
      render();
    };
  }

  // A product's id as the text its buttons carry in `data-id` (absent ids draw as empty).
  function idText(v) {
    return v == null ? '' : String(v);
  }

  function findProduct(id) {
    return db.products.find(function (p) { return idText(p.id) === id; });
  }

  // Redraws only the table, so the search box keeps its text and focus.
  function filterProducts() {
    const text = $('productSearch').value.toLowerCase();
    const cat = $('catFilter').value;
    const rows = db.products.filter(function (p) {
      return (cat === '' || p.category === cat) &&
        [p.nameBn, p.nameEn, p.company, p.code].join(' ').toLowerCase().indexOf(text) >= 0;
    });
    $('productTable').innerHTML = productTable(rows);
    bindPage();
  }

  function deleteProduct(id) {
    if (!confirm('Delete product?')) return;
    const saved = commit(function () {
      db.products = db.products.filter(function (p) { return idText(p.id) !== id; });
    });
    if (!saved) return;
    renderNav();
    render();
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
        '<img id="imgprev" class="previewimg" src="' + esc(rec.image) + '">'
    ].map(function (f) { return '<div class="field">' + f + '</div>'; }).join('');
    modal('<div class="modalhead"><h3>' + esc(tr(named ? 'edit' : 'addProduct')) + '</h3>' +
      '<button class="close">\u00D7</button></div>' +
      '<form id="productForm"><div class="formgrid">' + grid + '</div>' +
      '<div class="toolbar" style="margin-top:14px">' +
      '<button type="submit" class="primary">' + esc(tr('save')) + '</button>' +
      '<button type="button" class="ghost close2">' + esc(tr('cancel')) + '</button>' +
      '</div></form>');

    let picture = rec.image;
    const preview = $('imgprev');
    $('pimg').onchange = function () {
      const file = this.files && this.files[0];
      if (!file) return;
      const reader = new FileReader();
      reader.onload = function () {
        // The dialog may have been closed, or replaced by another, while the file was read.
        if (!preview.isConnected) return;
        picture = reader.result;
        preview.src = picture;
      };
      reader.readAsDataURL(file);
    };
    document.querySelector('#productForm .close2').onclick = closeModal;
    $('productForm').onsubmit = function (e) {
      e.preventDefault();
      const text = function (id) { return $(id).value; };
      const number = function (id) { return Number($(id).value); }; // an emptied input gives 0
      const saved = commit(function () {
        rec.nameBn = text('pbn');
        rec.nameEn = text('pen');
        rec.category = text('pcat');
        rec.company = text('pcompany');
        rec.code = text('pcode');
        rec.unit = text('punit');
        rec.qty = number('pqty');
        rec.min = number('pmin');
        rec.buy = number('pbuy');
        rec.sell = number('psell');
        rec.expiry = text('pexp');
        rec.note = text('pnote');
        rec.image = picture;
        // Looked up by id, not by object: after a refused save the catalogue holds copies.
        const at = db.products.findIndex(function (q) { return idText(q.id) === idText(rec.id); });
        if (at >= 0) db.products[at] = rec; else db.products.push(rec);
      });
      // A refused save leaves the dialog open with what was typed, the data as it was.
      if (!saved) return;
      closeModal();
      renderNav();
      render();
    };
  }

  // Writes the record as indented JSON and hands it to the browser as a download; nothing is
  // stored and nothing in the record changes.
  function downloadBackup() {
    const file = new Blob([JSON.stringify(db, null, 2)], { type: 'application/json' });
    const url = URL.createObjectURL(file);
    const link = document.createElement('a');
    link.href = url;
    link.download = 'Vantri-Grocery-Backup-' + today() + '.json';
    link.click();
    URL.revokeObjectURL(url);
  }

  function isRecord(v) {
    return v !== null && typeof v === 'object' && !Array.isArray(v);
  }

  // The value of a backup file as business data. It must be a record whose lists are lists of
  // records and whose settings are a record; anything else throws. Members it lacks are filled
  // from the sample set at once, exactly as the next start would fill them, so that no page is
  // left unable to draw.
  function restoredRecord(value) {
    if (!isRecord(value)) throw new TypeError('a backup holds one record');
    Object.keys(value).forEach(function (k) {
      if (!fitsMember(k, value[k]) || (LISTS.indexOf(k) >= 0 && !value[k].every(isRecord))) {
        throw new TypeError('unusable member ' + k);
      }
    });
    const merged = clone(SAMPLE);
    Object.keys(value).forEach(function (k) {
      Object.defineProperty(merged, k, { value: value[k], writable: true, enumerable: true, configurable: true });
    });
    return merged;
  }

  function restoreBackup(event) {
    const file = event.target.files && event.target.files[0];
    if (!file) return;
    const reader = new FileReader();
    reader.onload = function () { applyBackup(reader.result); };
    reader.onerror = function () { refuseBackup(); };
    reader.readAsText(file, 'UTF-8');
  }

  // Replaces the whole record with the file's, as one step. Every page is built once before
  // anything is written, so a record that some page cannot draw is refused with the data
  // untouched, in memory and in storage.
  function applyBackup(text) {
    let saved;
    try {
      saved = commit(function () {
        db = restoredRecord(JSON.parse(text));
        Object.keys(builders).forEach(function (k) { builders[k](); });
        renderNav();
        render();
      });
    } catch (e) {
      refuseBackup();
      return;
    }
    // A refused write has already been reported and the previous data drawn again.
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
    if (commit(function () { db.settings = next; })) alert('Saved');
  }

  function setLang(v) {
    lang = v;
    storePref(LANGKEY, v);
    document.querySelectorAll('[data-lang]').forEach(function (b) {
      b.classList.toggle('active', b.getAttribute('data-lang') === v);
    });
    $('navTitle').textContent = tr('menu');
    $('windowTitle').textContent = bx('মুদির দোকান — ড্যাশবোর্ড', 'Grocery Shop — Dashboard');
    renderNav();
    render();
  }

  // ---- Start-up ----------------------------------------------------------------------------

  db = load();
  lang = readPref(LANGKEY) || 'bn';
  page = 'dashboard';

  $('menuBtn').onclick = function () {
    $('sidebar').classList.toggle('show');
  };
  $('themeBtn').onclick = function () {
    document.body.classList.toggle('light');
    storePref(THEMEKEY, document.body.classList.contains('light') ? 'light' : 'dark');
  };
  document.querySelectorAll('[data-lang]').forEach(function (b) {
    b.onclick = function () { setLang(b.getAttribute('data-lang')); };
  });
  setInterval(function () { $('clock').textContent = clockText(); }, 1000);
  if (readPref(THEMEKEY) === 'light') document.body.classList.add('light');
  setLang(lang);
  // The offline worker keeps the application's files for use while nothing serves them; a page
  // opened from a file, or a browser without workers, goes without. A failed registration is
  // tried again at the next start.
  if ('serviceWorker' in navigator && location.protocol.indexOf('http') === 0) {
    navigator.serviceWorker.register('sw.js').catch(function () {});
  }
})();
