// The shop's page script. One closed scope that defines nothing globally: plain records as data,
// one builder per page that takes the record it draws and returns its markup as text, one
// listener per event kind added once at start-up. Five variables change (see State), each
// assigned by one section. Every change to the data follows one path (apply): under a lock that
// all windows share, the change is made to the newest stored record and saved, then one redraw
// step draws what it touched.
//
// Sections, in the order data flows (each heading below reads as its line here):
//   Constants and labels   storage keys, limits, messages, the label table T, the tuned figures
//                          (TUNING), categories, the lists' table (RECORD_LISTS), the sample
//   State                  the record in memory, the language, the page, what else is on screen,
//                          and every long-lived container with the section that changes it
//   The stored record      reading the stored record into a usable one
//   The stored text, written piece by piece
//                          the record written as JSON, piece by piece, and made in idle time
//   The change path        effects and results, the windows' lock and revision, commit
//   The journal            every change kept on disk before it is shown as saved; the start's
//                          recovery
//   The change path, continued
//                          the step under the lock, the save (saveDB) and apply
//   Helpers                escaping, labels and sentences (tr, sentence, fill), numbers, money, dates
//   Idle work              the one scheduler of work done while the page is idle
//   Figures                sums and the estimates of the dashboard, reports and backup pages
//   Page parts             heading, cards, columns, the search box
//   Long tables            the one table builder, each table's record, rows drawn near the view
//   Pages                  the page table PAGES and one builder per page
//   Drawing                the navigation and the page, mount, the one redraw step (drawChange,
//                          redraw), typed text kept
//   Drawing: the bars across the top and the pause
//                          the bars of the file on view, the damaged text and what came back;
//                          the writing controls switched off while writing is paused
//   Events                 what each `data-action` does (ACTIONS) and the listeners
//   Searches               the catalogue's search and the record pages' search
//   Dialogs: the add form  one dialog at a time, the add form
//   Dialogs: the add form's suggestions
//                          the suggestions as a field is typed in
//   Dialogs: the figures, the bill and the save
//                          the total that follows the price, a sale's bill of several items and
//                          its scans, the figures' checks, the ids, the save
//   Dialogs: the product editor
//                          the editor, its save and the choice between two windows' values
//   Pictures               a product's picture, stored small; shrinking the stored ones
//   The cash memo          a sale's memo, on paper on its own
//   Files: backup, restore, view and archive
//                          the backup file, the restore, a file on view, the archive
//   Files: spreadsheet export
//                          one CSV file per list
//   Files: workbook export
//                          every list in one workbook
//   Settings, the sample records, language and theme
//                          the shop's details, removing the sample, the two languages, the theme
//   Start-up               reading the record, the journal's recovery, the first drawing
//
// KEPT ON PURPOSE. These look like slips but are the described behaviour; the tests pin each one,
// and shops know the screens as they are. Change them only with the description. Each site says
// "see KEPT ON PURPOSE".
//   - the English heading of the customers' and suppliers' name column reads "Product Name": the
//     column takes the label `name`, shared with the catalogue, as the add form's field does;
//   - the expenses table's amount column and the add form's amount field read the bare key
//     `amount`, and the purchases table's id column the bare key `id`, which the label table does
//     not hold (the label test allows exactly these keys);
//   - the dashboard's card captions are fixed Bengali texts in both languages, and the first two
//     carry fixed counts ("৩টি চালান", "৩টি ক্রয়") whatever the records hold: they are captions
//     of the card, not figures;
//   - the dashboard's empty alert list reads "No alerts", in English in both languages;
//   - the product editor's two name fields are labelled "বাংলা নাম" and "English Name" in both
//     languages, each in the language of the name it takes (so are they in the choice between
//     two windows' values);
//   - the messages in the browser's boxes ("Saved", "Backup restored", "Invalid backup file",
//     "Delete product?" and the refusals) are in English in both languages, word for word, as
//     the tests and the shopkeepers' habits expect them;
//   - the window title names the dashboard whatever page is on show: it is the window's name,
//     set with the language, not the page's;
//   - a stored language code that is neither "bn" nor "en" keeps the Bengali labels (tr) but
//     takes the English side of the page texts (bx, sentence).
(function () {
  'use strict';
  mark('shop:script'); // see startDrawing

  // ---- Constants and labels ---------------------------------------------------------------------

  const DBKEY = 'vantri_grocery_db_v1';
  const LANGKEY = 'vantri_grocery_lang';
  const THEMEKEY = 'vantri_grocery_theme';
  // The roll the cash memo is laid out for, by its width in mm: a preference of this computer,
  // kept like the theme; the first unless another was chosen.
  const MEMOKEY = 'vantri_grocery_memo_paper';
  const MEMO_PAPERS = ['80', '58'];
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
  // Pictures are scaled to cover the largest place they are drawn in: the dashboard's product card,
  // at its largest in a window 800 pixels wide (two cards a row; from 1,366 pixels up, three cards
  // a row take 333 × 267).
  const PICTURE_WIDTH = 345;
  const PICTURE_HEIGHT = 276;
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
  // The times (ms) and sizes that were tuned by measurement rather than set by a rule of the shop.
  // Nothing else in the script writes a figure of this kind.
  const TUNING = Object.freeze({
    // Under the change lock, how long a window waits for another window's write to reach it
    // (refusing the change after that), and how often it looks meanwhile (see reachRevision).
    syncWait: 10000,
    syncPoll: 50,
    // The longest the first drawing waits for the journal (see startDrawing).
    startWait: 3000,
    // Records per piece of the stored text (see listText): a save serialises again only the
    // pieces of a list that changed.
    piece: 256,
    // Rows per body group of a table (see tableMarkup). Of 50, 100 and 200, fifty opened the sales
    // page and scrolled it fastest in the page benchmark's heavy shop (a group lays out less when
    // it comes into view), at the cost of a slower search (twice the groups to resize). Groups of
    // 25 and 35 scrolled no smoother on an old PC (4×) and made a sales search keystroke some 60%
    // slower. The catalogue's groups hold half as many (groupRows).
    groupRows: 50,
    // Groups of a table written with their rows at once; the others are filled near the view or
    // in idle time (see "Rows drawn near the view").
    firstGroups: 1,
    // An idle slice works for what is left of the browser's idle period, but at least sliceLeast
    // (a slice whose time ran out) and at most sliceMost, the whole of an idle period, and gives
    // way at once to a key or a click that waits (see sliceOver). Slices of a fixed 5 ms left a
    // heavy shop's sales table (20,000 rows) unfinished for 1.3 to 1.7 s after the page fell
    // quiet; slices of at most 20 ms finished it in 0.3 s quiet and 1.5 s on an old PC (4×), and
    // these in less.
    sliceLeast: 5,
    sliceMost: 50,
    // The latest an idle task waits when the page is never idle: rows still to be written, and the
    // rest (the stored text's pieces, the searches' indexes); where the browser cannot tell idle
    // time, every task waits this long.
    fillBy: 500,
    idleBy: 1000,
    noIdleWait: 50,
    // How long a row added here stays marked.
    addedMark: 4000,
    // How many suggestions a field shows at most.
    suggestions: 8,
    // A scan: at least scanLeast keys, at most scanGap ms a key on average (a barcode scanner types
    // a code in a few ms a key; the quickest typist takes about a hundred).
    scanLeast: 4,
    scanGap: 40,
    // How often the clock in the frame is written again.
    clockTick: 1000
  });

  // The messages of the browser's boxes, in English in both languages: see KEPT ON PURPOSE.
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
    name: ['পণ্যের নাম', 'Product Name'], // also the people's name column: see KEPT ON PURPOSE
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
    changeBack: ['ফেরত', 'Change'],
    figureIsCode: ['সেইভ হয়নি: {field} ঘরে "{text}" হলো {what}-এর বারকোড/কোড, কোনো সংখ্যা নয় (হয়তো স্ক্যানারের)। ঘরটি খালি করা হয়েছে; সংখ্যাটি আবার লিখুন।',
      'Not saved: "{text}" in {field} is the code of {what}, not a figure (a scan, perhaps). The field was emptied; type the figure again.'],
    refusedNotText: ['ফাইলটি UTF-8 লেখা নয় (হয়তো অন্য এনকোডিংয়ে সেইভ করা), তাই রিস্টোর করা হয়নি।',
      'The file is not UTF-8 text (saved in another encoding, perhaps), so it was not restored.'],
    refusedNotJson: ['ফাইলটি JSON নয়, তাই এটি দোকানের ব্যাকআপ হতে পারে না।', 'The file is not JSON, so it cannot be a backup of the shop.'],
    refusedCut: ['ফাইলটি অসম্পূর্ণ: মাঝপথে কেটে গেছে।', 'The file is cut short: it ends part way through.'],
    refusedNotShop: ['ফাইলটি এই দোকানের ব্যাকআপ নয়: এতে দোকানের তালিকাগুলো নেই।', 'The file is not a backup of this shop: it does not hold the shop\'s lists.'],
    refusedList: ['ফাইলের একটি তালিকা ভুল ধরনের (তালিকা নয়, বা তাতে রেকর্ড নয় এমন কিছু আছে)।',
      'A list in the file is of the wrong kind (not a list, or holding something that is not a record).'],
    productTwice: ['ক্যাটালগে আগে থেকেই আছে: {what} (একই নাম বা কোড)। তবুও নতুন পণ্য হিসেবে সেইভ করবেন?',
      'The catalogue already holds {what} (the same name or code). Save this as a new product all the same?'],
    discardTyped: ['যা লেখা হয়েছে তা সেইভ না করে বন্ধ করবেন?', 'Close without saving what was typed?'],
    paidFarAbove: ['পরিশোধ {paid}, মোট {total}-এর দ্বিগুণেরও বেশি: ফেরত দিতে হবে {change}। ঠিক আছে? সেইভ করবেন?',
      'Paid {paid} is more than twice the total of {total}: the change to hand back would be {change}. Is that right? Save it?'],
    figureTooLarge: ['{field} {text}, যা একটি বিক্রির জন্য {limit}-এর বেশি। তবুও সেইভ করবেন?',
      '{field} is {text}, more than {limit}, beyond what a sale can be. Save it all the same?'],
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
    // Two windows: another window's change met in a field or in the product editor.
    storedMeanwhile: ['অন্য উইন্ডোতে সংরক্ষিত হয়েছে:', 'Saved meanwhile in another window:'],
    changedMeanwhile: ['এই পণ্যটি খোলার পর অন্য উইন্ডোতে এই ঘরগুলো বদলানো হয়েছে। প্রতিটির জন্য কোন মানটি থাকবে বেছে নিয়ে আবার সংরক্ষণ করুন।',
      'Since you opened this product, another window changed these fields. Choose which value stays for each, then save again.'],
    theirValue: ['অন্য উইন্ডোর মান', 'The other window\'s value'],
    myValue: ['আপনার মান', 'Your value'],
    chosenPicture: ['বেছে নেওয়া ছবি', 'a chosen picture'],
    // The reports page: the day's closing, thirty days, twelve months and the best sellers.
    closing: ['দিনের শেষ হিসাব', 'The day\'s closing'],
    closingDay: ['হিসাবের দিন', 'Day of the closing'],
    salesCount: ['বিক্রির সংখ্যা', 'Number of sales'],
    salesTotal: ['মোট বিক্রি', 'Sales total'],
    paidIn: ['পরিশোধ পাওয়া', 'Amount paid'],
    dueGiven: ['বাকি দেওয়া', 'Due given'],
    purchasesTotal: ['মোট ক্রয়', 'Purchases total'],
    expensesTotal: ['মোট খরচ', 'Expenses total'],
    closingNet: ['আয় বাদ ব্যয়', 'Came in less went out'],
    closingNote: ['আয়: বিক্রিতে পরিশোধ পাওয়া টাকা। ব্যয়: ক্রয় ও খরচ।', 'Came in: the amount paid on sales. Went out: purchases and expenses.'],
    thirtyDays: ['গত ৩০ দিনের বিক্রি', 'Sales over the last 30 days'],
    twelveMonths: ['গত ১২ মাস', 'The last twelve months'],
    month: ['মাস', 'Month'],
    monthSales: ['বিক্রি', 'Sales'],
    bestSellers: ['সবচেয়ে বেশি বিক্রি হওয়া ১০টি পণ্য', 'The ten best sellers'],
    noSales: ['এখনও কোনো বিক্রি নেই', 'No sales yet'],
    // A day or a month before the records start, once older records were archived
    archivedSpan: ['আর্কাইভ করা', 'Archived'],
    fromDay: ['{from} থেকে', 'from {from}'],
    // The workbook export on the backup page.
    workbook: ['এক্সেল ওয়ার্কবুক (.xlsx)', 'Excel workbook (.xlsx)'],
    downloadWorkbook: ['সব তালিকা ওয়ার্কবুকে ডাউনলোড', 'Download all lists as a workbook'],
    workbookNote: ['প্রতিটি তালিকা ওয়ার্কবুকের আলাদা শিটে থাকে। মোবাইল নম্বর, কোড ও লেখা ঠিক যেমন লেখা হয়েছে তেমনই থাকে।', 'Each list is a sheet of one workbook. Phone numbers, codes and texts stay exactly as typed.'],
    // The search box of the record pages.
    searchRecords: ['এই তালিকায় খুঁজুন', 'Search this list'],
    searchedFor: ['খোঁজা হয়েছে', 'Search'],
    // Pictures stored at the size they are drawn
    removePicture: ['ছবি সরান', 'Remove picture'],
    shrinkPictures: ['সংরক্ষিত ছবি ছোট করুন', 'Shrink stored pictures'],
    // Archiving a past period to a file, and looking at a file without restoring it
    archiveOld: ['পুরোনো রেকর্ড আর্কাইভ করুন', 'Archive old records'],
    archiveBefore: ['এই তারিখের আগের রেকর্ড', 'Records dated before'],
    archiveToFile: ['ফাইলে আর্কাইভ করুন', 'Archive to a file'],
    lookAtFile: ['দেখার জন্য একটি ফাইল খুলুন', 'Open a file to look at'],
    // The pages' subtitles (the dashboard's is `welcome`).
    productsSub: ['ছবিসহ সকল মুদি পণ্য', 'All grocery products with images'],
    stockSub: ['বর্তমান পণ্য স্টক ও কম স্টক', 'Current inventory and low-stock status'],
    purchaseSub: ['পণ্য ক্রয় ও সরবরাহকারী বিল', 'Purchases and supplier bills'],
    salesSub: ['দ্রুত বিক্রয়/POS ও চালান', 'Quick POS sales and invoices'],
    customersSub: ['গ্রাহক ও বাকি হিসাব', 'Customers and dues'],
    suppliersSub: ['সরবরাহকারী ও পাওনা', 'Suppliers and payables'],
    duesSub: ['গ্রাহক বাকি ও সরবরাহকারী পাওনা', 'Customer dues and supplier payable'],
    expirySub: ['আগামী ১২০ দিনের মধ্যে মেয়াদ শেষ হবে এমন পণ্য', 'Products expiring within the next 120 days'],
    expensesSub: ['দোকানের অন্যান্য খরচ', 'Other shop expenses'],
    reportsSub: ['বিক্রি, লাভ ও স্টকের সারাংশ', 'Sales, profit and inventory summary'],
    backupSub: ['আপনার লোকাল ব্যবসার ডেটার নিরাপত্তা কপি', 'Backup your local business data'],
    settingsSub: ['দোকানের তথ্য', 'Shop information'],
    // Sentences with values: each {name} is filled in by `fill`.
    windowTitle: ['মুদির দোকান — ড্যাশবোর্ড', 'Grocery Shop — Dashboard'],
    shownOf: ['{m}টির মধ্যে {n}টি', '{n} of {m}'],
    spanDay: ['{n} দিন', '{n} day'],
    spanDays: ['{n} দিন', '{n} days'],
    spanMonth: ['{n} মাস', '{n} month'],
    spanMonths: ['{n} মাস', '{n} months'],
    spanYear: ['{n} বছর', '{n} year'],
    spanYears: ['{n} বছর', '{n} years'],
    // The dashboard
    popular: ['জনপ্রিয় পণ্য', 'Popular Products'],
    never: ['কখনও না', 'never'],
    lastBackup: ['শেষ ব্যাকআপ: {last}', 'Last backup: {last}'],
    storageFull: [
      'ব্রাউজারের স্টোরেজ {share} ভরে গেছে; পুরো ভরে গেলে নতুন বিক্রি আর সেইভ হবে না। এখনই ব্যাকআপ ডাউনলোড করুন। তারপর ব্যাকআপ পাতায় সংরক্ষিত ছবি ছোট করুন আর পুরোনো হিসাব একটি ফাইলে আর্কাইভ করুন; দরকার নেই এমন পণ্যের ছবি পণ্যের এডিটরে সরিয়ে দিন।',
      'Browser storage is {share} full; once it is full, new sales can no longer be saved. Download a backup now. Then, on the Backup page, shrink stored pictures and archive old records to a file; remove pictures that are not needed in the product editor.'],
    backupReminder: [
      'দোকানের সব তথ্য শুধু এই কম্পিউটারে আছে। শেষ ব্যাকআপ: {last}। একটি ব্যাকআপ ডাউনলোড করে নিরাপদ জায়গায় রাখুন।',
      'The shop\'s records exist only on this computer. Last backup: {last}. Download a backup and keep it somewhere safe.'],
    // The reports page
    recordsFrom: [
      'এই হিসাব {from} থেকে শুরু হওয়া রেকর্ডের; এর আগের রেকর্ড একটি আর্কাইভ ফাইলে সরানো হয়েছে (বাকি থাকা বিক্রি এখানেই আছে, শুধু বকেয়ার হিসাবে)।',
      'These figures cover the records from {from} on; older records were archived to a file (sales with a due are still here, counted in the dues only).'],
    chartNoSales: ['{from} থেকে {to}: কোনো বিক্রি নেই।', '{from} to {to}: no sales.'],
    chartArchived: ['{from} থেকে {to}: সব দিনের হিসাব আর্কাইভ ফাইলে সরানো হয়েছে।', '{from} to {to}: every day was archived to a file.'],
    chartArchivedBefore: ['{from} তারিখের আগের দিনগুলোর হিসাব আর্কাইভ ফাইলে সরানো হয়েছে।',
      'The days before {from} were archived to a file.'],
    closingArchived: ['{day} তারিখের হিসাব আর্কাইভ ফাইলে সরানো হয়েছে; এখানে এই দিনের কোনো হিসাব নেই।',
      'The records of {day} were archived to a file; this day has no figures here.'],
    chartSummary: [
      '{from} থেকে {to}: বিক্রি {total}, পরিশোধ {paid}, বাকি {due}। সবচেয়ে বেশি বিক্রি {best} তারিখে, {most}।',
      '{from} to {to}: sales {total}, paid {paid}, due {due}. Highest day {best}, {most}.'],
    // The backup page
    backupNote: ['ব্যাকআপ ফাইল আপনার কম্পিউটারে ডাউনলোড হবে।', 'Backup file downloads to your computer.'],
    undoNotice: [
      'রিস্টোরের আগের তথ্য "{file}" ফাইলে ডাউনলোড হয়েছে। ওই ফাইলটি রিস্টোর করলে এই রিস্টোর বাতিল হবে।',
      'The records this restore replaced were downloaded as "{file}". Restoring that file undoes the restore.'],
    storageUsed: ['স্টোরেজ ব্যবহার: {used} / {room} অক্ষর ({share})', 'Storage used: {used} of {room} characters ({share})'],
    storagePictures: ['এর মধ্যে ছবি: {chars} অক্ষর ({share})', 'Pictures: {chars} characters ({share})'],
    forecastShort: ['এখন পর্যন্ত মাত্র {span} কেনাবেচার হিসাব আছে; এক সপ্তাহের হিসাব হলে বাকি জায়গা কতদিন চলবে তা বলা যাবে।',
      'The dated records cover only {span} of trading so far; after a week of trading the page tells how long the room left lasts.'],
    forecastTooFew: ['গত ৩০ দিনের তারিখসহ হিসাব খুব কম, তাই বাকি জায়গা কতদিন চলবে তা এখনও বলা যায় না।',
      'Too few dated records in the last 30 days to tell how long the room left lasts.'],
    forecast: ['গত ৩০ দিনের গতিতে (দিনে প্রায় {pace} অক্ষর) বাকি জায়গা আরও প্রায় {span} চলবে।',
      'At the shop\'s pace over the last 30 days (about {pace} characters a day), the room left lasts about {span}.'],
    persistGranted: ['এই ব্রাউজার দোকানের তথ্য নিজে থেকে মুছবে না।', 'This browser will not clear the shop\'s data on its own.'],
    persistDenied: [
      'ডিস্ক ভরে গেলে ব্রাউজার দোকানের তথ্য নিজে থেকে মুছে ফেলতে পারে। যা সাহায্য করে: ব্রাউজারের মেনু থেকে অ্যাপটি ইনস্টল করুন, প্রতিদিন ব্যবহার করুন, আর নিয়মিত ব্যাকআপ ডাউনলোড করুন।',
      'When the disk runs low, the browser may clear the shop\'s data on its own. What helps: install the application from the browser\'s menu, keep using it daily, and download backups.'],
    persistUnknown: ['ব্রাউজার দোকানের তথ্য নিজে থেকে মুছবে কি না, তা জানা নেই (অজানা)। নিয়মিত ব্যাকআপ ডাউনলোড করুন।',
      'Whether the browser may clear the shop\'s data on its own is unknown. Download backups regularly.'],
    shrinkCounting: ['ছবি ছোট করলে কতটা জায়গা খালি হবে, তা গোনা হচ্ছে…', 'Counting the room that shrinking the stored pictures frees…'],
    shrinkOffer: [
      '{n}টি সংরক্ষিত ছবি {budget} অক্ষরের বেশি জায়গা নিচ্ছে। ছোট করলে {chars} অক্ষর ({share}) জায়গা খালি হবে।',
      '{n} stored pictures take more than {budget} characters each. Shrinking them frees {chars} characters ({share}).'],
    shrinkOfferOne: [
      '{n}টি সংরক্ষিত ছবি {budget} অক্ষরের বেশি জায়গা নিচ্ছে। ছোট করলে {chars} অক্ষর ({share}) জায়গা খালি হবে।',
      '{n} stored picture takes more than {budget} characters. Shrinking it frees {chars} characters ({share}).'],
    shrinkNone: ['বড় ছবিগুলো আর ছোট করা যায় না (ফাইলগুলো ছবি হিসেবে খোলে না)।',
      'The large stored pictures cannot be made smaller: they do not open as pictures.'],
    shrunk: ['{n}টি ছবি ছোট করা হয়েছে; {chars} অক্ষর জায়গা খালি হয়েছে।', '{n} pictures made smaller; {chars} characters freed.'],
    shrunkOne: ['{n}টি ছবি ছোট করা হয়েছে; {chars} অক্ষর জায়গা খালি হয়েছে।', '{n} picture made smaller; {chars} characters freed.'],
    undoRefused: [
      'ব্যাকআপ রিস্টোর হয়নি: বর্তমান তথ্যের নিরাপত্তা কপি ডাউনলোড করা গেল না, তাই রিস্টোর ফেরানো যেত না। কিছুই বদলায়নি।',
      'Backup not restored: the current records could not be downloaded first, so the restore could not be undone. Nothing was changed.'],
    workbookFailed: ['ওয়ার্কবুক তৈরি করা গেল না। আবার চেষ্টা করুন, অথবা CSV ফাইলগুলো ব্যবহার করুন।',
      'The workbook could not be made. Try again, or use the CSV files.'],
    // The view of a file
    viewBar: ['এটি “{name}” ফাইলের ({date}) দর্শন; দোকানের হিসাব নয়। এখানে কিছুই সেইভ হয় না।',
      'This is a view of the file “{name}”, from {date}; not the shop\'s own record. Nothing is saved.'],
    closeView: ['দর্শন বন্ধ করুন', 'Close the view'],
    // A stored text that is not the shop's record
    damagedBar: [
      'দোকানের সংরক্ষিত হিসাব পড়া যাচ্ছে না: সংরক্ষিত লেখাটি ভাঙা বা অসম্পূর্ণ। লেখাটি যেমন আছে তেমনই রাখা হয়েছে, আর তার ওপর কিছুই সেইভ হচ্ছে না। লেখাটি ডাউনলোড করে রাখুন, তারপর একটি ব্যাকআপ রিস্টোর করুন বা নতুন করে শুরু করুন।',
      'The shop\'s stored records could not be read: the stored text is damaged or incomplete. It is kept exactly as it is, and nothing is saved over it. Download it, then restore a backup or start afresh.'],
    downloadStored: ['সংরক্ষিত লেখা ডাউনলোড', 'Download the stored text'],
    startAfresh: ['নতুন করে শুরু', 'Start afresh'],
    startAfreshAsk: [
      'সংরক্ষিত লেখাটি "{file}" ফাইলে ডাউনলোড হয়েছে। এখন তার জায়গায় নমুনা দোকান দিয়ে নতুন করে শুরু করবেন? সংরক্ষিত লেখাটি মুছে যাবে।',
      'The stored text was downloaded as "{file}". Start afresh with the sample shop in its place now? The stored text will be replaced.'],
    damagedPaused: [
      'সেইভ হয়নি: দোকানের সংরক্ষিত হিসাব পড়া যাচ্ছে না, তাই তার ওপর কিছু লেখা হচ্ছে না। ওপরের বার থেকে লেখাটি ডাউনলোড করুন, একটি ব্যাকআপ রিস্টোর করুন বা নতুন করে শুরু করুন।',
      'Not saved: the shop\'s stored records could not be read, so nothing is written over them. From the bar at the top, download the stored text, restore a backup or start afresh.'],
    damagedLocked: ['সংরক্ষিত হিসাব পড়া না যাওয়া পর্যন্ত সেইভ বন্ধ; ওপরের বার দেখুন।',
      'Saving is paused while the stored records cannot be read: see the bar at the top.'],
    viewLocked: [
      'ফাইলের দর্শন চলাকালে যোগ, এডিট, মুছা, রিস্টোর, আর্কাইভ, সেটিংস ও ছবি ছোট করা বন্ধ থাকে; আগে দর্শন বন্ধ করুন।',
      'While a file is on show, adding, editing, deleting, restoring, archiving, settings and shrinking pictures are off: close the view first.'],
    // What a start brought back from the journal (in both languages at once, like the bar above)
    recoveredOne: ['ব্রাউজার বন্ধ হওয়ার আগে করা {n}টি পরিবর্তন ডিস্কে পৌঁছায়নি; সেটি ফিরিয়ে আনা হয়েছে: {list}।',
      '{n} change made before the browser stopped was brought back: {list}.'],
    recoveredMany: ['ব্রাউজার বন্ধ হওয়ার আগে করা {n}টি পরিবর্তন ডিস্কে পৌঁছায়নি; সেগুলো ফিরিয়ে আনা হয়েছে: {list}।',
      '{n} changes made before the browser stopped were brought back: {list}.'],
    unshownOne: ['ব্রাউজার বন্ধ হওয়ার ঠিক আগের এই পরিবর্তনটি সংরক্ষিত আছে, যদিও সেইভ হয়েছে বলে হয়তো দেখানো হয়নি: {list}।',
      'This change, made just before the browser stopped, is stored, though it may not have been shown as saved: {list}.'],
    unshownMany: ['ব্রাউজার বন্ধ হওয়ার ঠিক আগের এই {n}টি পরিবর্তন সংরক্ষিত আছে, যদিও সেইভ হয়েছে বলে হয়তো দেখানো হয়নি: {list}।',
      'These {n} changes, made just before the browser stopped, are stored, though they may not have been shown as saved: {list}.'],
    recoveredKeepOne: ['এটি আবার লিখবেন না।', 'Do not type it in again.'],
    recoveredKeep: ['এগুলো আবার লিখবেন না।', 'Do not type them in again.'],
    recoveredAt: ['{what}, {time}-এ', '{what} at {time}'],
    backSale: ['{who}-এর কাছে বিক্রি {amount}', 'a sale to {who} {amount}'],
    backPurchase: ['{who}-এর কাছ থেকে ক্রয় {amount}', 'a purchase from {who} {amount}'],
    backExpense: ['খরচ {what} {amount}', 'an expense, {what} {amount}'],
    backCustomer: ['গ্রাহক {who}', 'a customer, {who}'],
    backSupplier: ['সরবরাহকারী {who}', 'a supplier, {who}'],
    backProduct: ['পণ্য {what}', 'the product {what}'],
    backRemoved: ['মুছে ফেলা পণ্য {what}', 'the product {what} deleted'],
    backSettings: ['দোকানের তথ্য', 'the shop\'s details'],
    backRestore: ['একটি ব্যাকআপ রিস্টোর', 'a backup restored'],
    backArchive: ['{from} তারিখের আগের হিসাব আর্কাইভ', 'the records before {from} archived'],
    backAfresh: ['নতুন করে শুরু', 'a fresh start'],
    backShrink: ['সংরক্ষিত ছবি ছোট করা', 'stored pictures made smaller'],
    backSample: ['নমুনা হিসাব মুছে ফেলা', 'the sample records removed'],
    backWhole: ['পুরো হিসাবের একটি পরিবর্তন', 'a change to the whole record'],
    dismiss: ['ঠিক আছে', 'Dismiss'],
    journalOff: [
      'এই ব্রাউজারে প্রতিটি পরিবর্তনের দ্বিতীয় কপি ডিস্কে রাখা যাচ্ছে না: বিদ্যুৎ চলে গেলে বা ব্রাউজার হঠাৎ বন্ধ হলে শেষ কয়েক মিনিটের পরিবর্তন হারাতে পারে। নিয়মিত ব্যাকআপ ডাউনলোড করুন।',
      'This browser cannot keep a second copy of each change on disk: after a power cut or a crash, the last minutes of changes may be lost. Download backups regularly.'],
    // The question before a restore
    restoreAsk: [
      'এই ফাইলটি রিস্টোর করবেন? দোকানের সব হিসাব এর হিসাব দিয়ে বদলে যাবে।\n\nফাইলে আছে: {file}।\nদোকানে এখন আছে: {shop}।\n\nবদলানোর আগে এখনকার হিসাবের একটি নিরাপত্তা কপি ডাউনলোড হবে।',
      'Restore this file? Every record of the shop is replaced by the file\'s.\n\nThe file holds: {file}.\nThe shop holds now: {shop}.\n\nA safety copy of what the shop holds now downloads first.'],
    holdsUnreadable: ['সংরক্ষিত হিসাব, যা পড়া যাচ্ছে না (নিরাপত্তা কপিতে তা যেমন আছে তেমনই থাকবে)',
      'stored records that cannot be read (the safety copy keeps them exactly as they are)'],
    salesFromTo: ['প্রথম বিক্রি {first}, শেষ বিক্রি {last}', 'first sale {first}, last sale {last}'],
    // A record added here, announced, or hidden by the search in force
    addedProduct: ['পণ্য সেইভ হয়েছে: {what}', 'Product saved: {what}'],
    addedSale: ['বিক্রি সেইভ হয়েছে: {what}', 'Sale saved: {what}'],
    addedPurchase: ['ক্রয় সেইভ হয়েছে: {what}', 'Purchase saved: {what}'],
    addedCustomer: ['গ্রাহক সেইভ হয়েছে: {what}', 'Customer saved: {what}'],
    addedSupplier: ['সরবরাহকারী সেইভ হয়েছে: {what}', 'Supplier saved: {what}'],
    addedExpense: ['খরচ সেইভ হয়েছে: {what}', 'Expense saved: {what}'],
    addedHidden: ['{what}; তবে "{search}" খোঁজার ফলে তা দেখা যাচ্ছে না', '{what}; not shown by the search “{search}”'],
    // The add form's suggestions, and the cash memo of a sale
    walkIn: ['সাধারণ ক্রেতা', 'Walk-in customer'],
    memo: ['ক্যাশ মেমো', 'Cash memo'],
    memoOffer: ['সেইভ হয়েছে: {id}। ক্যাশ মেমো', 'Saved: {id}. Cash memo'],
    // The sale form's bill of several items
    billLines: ['বিলের পণ্য', 'Items on the bill'],
    billTotal: ['বিলের মোট', 'Bill total'],
    billLineTotal: ['দাম', 'Amount'],
    removeLine: ['বাদ দিন', 'Remove'],
    removeLineOf: ['বাদ দিন: {what}', 'Remove: {what}'],
    billHint: ['পরিমাণের ঘরে এন্টার চাপলে পণ্যটি বিলে যোগ হয়; স্ক্যান করা পণ্য সরাসরি যোগ হয়।',
      'Enter in the quantity adds the item to the bill; a scanned product is added at once.'],
    billAdded: ['বিলে যোগ হয়েছে: {what}, {qty}', 'Added to the bill: {what}, {qty}'],
    billRemoved: ['বিল থেকে বাদ: {what}', 'Removed from the bill: {what}'],
    billSaved: ['বিল সেইভ হয়েছে: {n}টি পণ্য, মোট {total}', 'Bill saved: {n} items, total {total}'],
    billMemoOffer: ['সেইভ হয়েছে: {id} থেকে {n}টি পণ্য। ক্যাশ মেমো', 'Saved: {n} items from {id}. Cash memo'],
    memoItems: ['পণ্য', 'Items'],
    memoThanks: ['কেনাকাটার জন্য ধন্যবাদ। আবার আসবেন!', 'Thank you for shopping with us. Please come again!'],
    memoPaper: ['ক্যাশ মেমোর কাগজ', 'Cash memo paper'],
    paperRoll: ['{mm} মিমি রোল', '{mm} mm roll'],
    memoNote: ['ক্যাশ মেমোর মাথায় ওপরের দোকানের নাম, ঠিকানা ও মোবাইল নম্বর ছাপা হয়; খালি ঘর বাদ যায়। কাগজের মাপ এই কম্পিউটারের জন্য মনে রাখা হয়।',
      'The cash memo is headed with the shop name, address and phone above; empty ones are left out. The paper size is kept for this computer.'],
    // Archiving
    archiveExplained: [
      'প্রথমে পুরো হিসাবের একটি ব্যাকআপ ফাইল লেখা হবে; ফাইলটি ঠিকঠাক পড়া গেলে তবেই এই রেকর্ডগুলো দোকান থেকে সরানো হবে। বাকি থাকা বিক্রি, পণ্য, গ্রাহক, সরবরাহকারী আর সেটিংস থেকে যাবে।',
      'A backup file of the whole record is written first; only once it reads back as written are these records taken out of the shop. Sales with a due, products, customers, suppliers and settings stay.'],
    archiveChoose: ['একটি তারিখ বেছে নিন: তার আগের রেকর্ড আর্কাইভে যাবে।', 'Choose a date: the records dated before it move to the archive.'],
    nProduct: ['{n}টি পণ্য', '{n} product'],
    nProducts: ['{n}টি পণ্য', '{n} products'],
    nCustomer: ['{n} জন গ্রাহক', '{n} customer'],
    nCustomers: ['{n} জন গ্রাহক', '{n} customers'],
    nSupplier: ['{n} জন সরবরাহকারী', '{n} supplier'],
    nSuppliers: ['{n} জন সরবরাহকারী', '{n} suppliers'],
    nSale: ['{n}টি বিক্রি', '{n} sale'],
    nSales: ['{n}টি বিক্রি', '{n} sales'],
    nPurchase: ['{n}টি ক্রয়', '{n} purchase'],
    nPurchases: ['{n}টি ক্রয়', '{n} purchases'],
    nExpense: ['{n}টি খরচ', '{n} expense'],
    nExpenses: ['{n}টি খরচ', '{n} expenses'],
    nProduct: ['{n}টি পণ্য', '{n} product'],
    nProducts: ['{n}টি পণ্য', '{n} products'],
    nCustomer: ['{n} জন গ্রাহক', '{n} customer'],
    nCustomers: ['{n} জন গ্রাহক', '{n} customers'],
    nSupplier: ['{n} জন সরবরাহকারী', '{n} supplier'],
    nSuppliers: ['{n} জন সরবরাহকারী', '{n} suppliers'],
    lastAnd: [' ও ', ' and '],
    // The sample records a new shop starts with
    sampleTitle: ['নমুনা হিসাব', 'Sample records'],
    sampleHere: ['নতুন দোকানের সাথে আসা নমুনা হিসাব এখনও আছে: {what}। এগুলো দোকানের হিসাবে (আজকের বিক্রি, বকেয়া, রিপোর্ট) গোনা হচ্ছে।',
      'The sample records that came with the new shop are still here: {what}. They count in the shop\'s figures (today\'s sales, dues, reports).'],
    removeSample: ['নমুনা হিসাব মুছুন', 'Remove the sample records'],
    sampleAsk: ['নমুনা হিসাব মুছে ফেলবেন? {what} মুছে যাবে; আপনার নিজের লেখা সব হিসাব থাকবে। মোছার আগে একটি ব্যাকআপ ডাউনলোড হবে।',
      'Remove the sample records? {what} will be removed; everything you entered stays. A backup is downloaded first.'],
    sampleRemoved: ['নমুনা হিসাব মুছে ফেলা হয়েছে: {what}।', 'Sample records removed: {what}.'],
    sampleGone: ['নমুনা হিসাব আর নেই; কিছুই মোছা হয়নি।', 'No sample records are left; nothing was removed.'],
    archiveCount: [
      '{cut}-এর আগের {sales}, {purchases} ও {expenses} আর্কাইভে যাবে; {chars} অক্ষর ({share}) জায়গা খালি হবে।',
      '{sales}, {purchases} and {expenses} dated before {cut} move to the archive, freeing {chars} characters ({share}).'],
    archived: [
      'আর্কাইভ হয়েছে: {sales}, {purchases} ও {expenses} {file} ফাইলে; {chars} অক্ষর জায়গা খালি হয়েছে।',
      'Archived: {sales}, {purchases} and {expenses} to {file}; {chars} characters freed.'],
    notArchived: ['আর্কাইভ হয়নি: {why} কিছুই সরানো হয়নি।', 'Not archived: {why} Nothing was removed.'],
    archiveNoPicker: ['এই ব্রাউজার পছন্দের জায়গায় ফাইল লিখতে পারে না।', 'this browser cannot write a file to a place you choose.'],
    archiveNothing: ['{cut}-এর আগে সরানোর মতো কোনো রেকর্ড নেই।', 'no records dated before {cut} can move out.'],
    archiveNoFile: ['কোনো ফাইল বেছে নেওয়া হয়নি।', 'no file was chosen.'],
    archivePickFailed: ['ফাইল বেছে নেওয়া গেল না।', 'no file could be chosen.'],
    archiveWriteFailed: ['আর্কাইভ ফাইল লেখা গেল না (জায়গা বা অনুমতি নেই?)।', 'the archive file could not be written (no room or no permission?).'],
    archiveCheckFailed: ['আর্কাইভ ফাইল পড়ে দেখা গেল তা লেখার সঙ্গে মেলে না।', 'the archive file does not read back as it was written.']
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

  // The fields of the add form, per list: key and input type, in form order.
  // Each list of the record in one entry. The pages, the add form and its suggestions, the
  // messages, the restore's question and the exports read it:
  //   fields   the add form's fields, in order: [key, input type] and, for a field that suggests
  //            records of a list as it is typed in, that list (null: the catalogue, which has the
  //            product editor instead)
  //   found    the texts of a record that a suggestion finds it by (the lists suggested from)
  //   cols     the keys of its record page's columns, in order (null: the catalogue's own)
  //   tracks   the widths of those columns, the table's grid tracks (set on the table as
  //            --columns); null for columns of one width
  //   order    'newest' for a table that lists the newest first, 'stored' for stored order
  //   added    the label key of the message that names a record added to it
  //   counted  the label keys of a count of its records: one, any other number
  //   name     the text that names one of its records in a message
  //   csv      its spreadsheet file and workbook sheet: the file name part, the label key of its
  //            button and sheet, and its columns in file order (heading label key, value)
  const RECORD_LISTS = {
    products: {
      fields: null, found: function (p) { return [p.nameBn, p.nameEn, p.code]; }, cols: null, tracks: null, order: 'stored',
      added: 'addedProduct', counted: ['nProduct', 'nProducts'], name: function (r) { return productName(r); },
      csv: { file: 'Products', label: 'products', cols: [
        ['recordId', member('id')], ['nameBn', member('nameBn')], ['nameEn', member('nameEn')],
        ['category', function (p) { return catName(p.category); }], ['company', member('company')],
        ['code', member('code')], ['unit', member('unit')], ['qty', member('qty')], ['minStock', member('min')],
        ['buy', member('buy')], ['price', member('sell')], ['expiryDate', member('expiry')],
        ['image', picturePath], ['note', member('note')]
      ] }
    },
    sales: {
      fields: [['customer', 'text', 'customers'], ['product', 'text', 'products'], ['qty', 'number'], ['total', 'number'], ['paid', 'number']],
      found: null, cols: ['id', 'date', 'customer', 'product', 'qty', 'total', 'due'],
      tracks: 'minmax(0, 1.2fr) minmax(0, 1fr) minmax(0, 1.3fr) minmax(0, 1.3fr) minmax(0, .8fr) minmax(0, 1fr) minmax(0, 1fr)',
      order: 'newest', added: 'addedSale', counted: ['nSale', 'nSales'], name: function (r) { return plain(r.product); },
      csv: { file: 'Sales', label: 'sales', cols: [
        ['recordId', member('id')], ['date', member('date')], ['customer', member('customer')],
        ['product', member('product')], ['qty', member('qty')], ['total', member('total')], ['paid', member('paid')],
        ['due', function (s) { const d = saleDue(s); return isNaN(d) ? 0 : d; }] // the money format shows NaN as 0
      ] }
    },
    purchases: {
      fields: [['supplier', 'text', 'suppliers'], ['product', 'text', 'products'], ['qty', 'number'], ['total', 'number']],
      // The id column's heading is the bare key `id`: see KEPT ON PURPOSE.
      found: null, cols: ['id', 'date', 'supplier', 'product', 'qty', 'total'], tracks: null, order: 'stored',
      added: 'addedPurchase', counted: ['nPurchase', 'nPurchases'], name: function (r) { return plain(r.product); },
      csv: { file: 'Purchases', label: 'purchase', cols: [
        ['recordId', member('id')], ['date', member('date')], ['supplier', member('supplier')],
        ['product', member('product')], ['qty', member('qty')], ['total', member('total')]
      ] }
    },
    customers: {
      fields: [['name', 'text'], ['phone', 'text'], ['area', 'text'], ['due', 'number']],
      found: function (c) { return [c.name, c.phone]; }, cols: ['name', 'phone', 'area', 'due'], tracks: null, order: 'stored',
      added: 'addedCustomer', counted: ['nCustomer', 'nCustomers'], name: function (r) { return plain(r.name); },
      csv: { file: 'Customers', label: 'customers', cols: [
        ['recordId', member('id')], ['date', member('date')], ['personName', member('name')],
        ['phone', member('phone')], ['area', member('area')], ['due', member('due')]
      ] }
    },
    suppliers: {
      fields: [['name', 'text'], ['phone', 'text'], ['due', 'number']],
      found: function (c) { return [c.name, c.phone]; }, cols: ['name', 'phone', 'due'], tracks: null, order: 'stored',
      added: 'addedSupplier', counted: ['nSupplier', 'nSuppliers'], name: function (r) { return plain(r.name); },
      csv: { file: 'Suppliers', label: 'suppliers', cols: [
        ['recordId', member('id')], ['date', member('date')], ['personName', member('name')],
        ['phone', member('phone')], ['due', member('due')]
      ] }
    },
    expenses: {
      // `amount` shows as the key in the form and the column heading: see KEPT ON PURPOSE.
      fields: [['category', 'text'], ['note', 'text'], ['amount', 'number']],
      found: null, cols: ['date', 'category', 'note', 'amount'], tracks: null, order: 'stored',
      added: 'addedExpense', counted: ['nExpense', 'nExpenses'], name: function (r) { return plain(r.category); },
      csv: { file: 'Expenses', label: 'expenses', cols: [
        ['recordId', member('id')], ['date', member('date')], ['category', member('category')],
        ['note', member('note')], ['sum', member('amount')]
      ] }
    }
  };

  // The records of `records`, list `list` of a record, in the order its table lists them.
  function listRows(records, list) {
    return RECORD_LISTS[list].order === 'newest' ? records.slice().reverse() : records;
  }

  // The list that a field of the add form for `list` suggests from, or null.
  function suggestsFrom(list, key) {
    const field = RECORD_LISTS[list].fields.find(function (f) { return f[0] === key; });
    return field && field[2] ? field[2] : null;
  }
  // The customer a sale's form starts with, written the same way in both languages (the label's
  // Bengali text) so that the walk-in sales are one customer's.
  const WALK_IN = T.walkIn[0];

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

  // ---- State ------------------------------------------------------------------------------------
  //
  // What changes while the page runs, each with the one section that assigns it:
  //   db      the shop's record in memory: the stored record (load) and the change path (saveDB)
  //   lang    the interface language: the redraw step, for a language effect
  //   page    the key of the page on show: the redraw step, for a navigation effect
  //   dbText  the text this page last read from or wrote under DBKEY (a stored text that differs
  //           from it was written by another window): the stored record and the change path
  //           Whether that text is damaged is kept with the record read from it (unreadable).
  //   screen  what is on show besides the page: the dialogs, the reports page (closingDay), the
  //           view of a file, the backup page (persistence, undoFile); each field says who sets it
  //
  // Everything else that lasts is derived, and kept by what it is derived from: memoised on the
  // identity of the record, list or table it was made from (a WeakMap beside its maker), so that it
  // cannot outlive it; every change puts a new record with new lists in place. The long-lived
  // containers, each changed by one section only (its own), are:
  //   damagedRecords   the records read from a damaged text                  The stored record
  //   piecesOf         each record's text in pieces                          The stored text
  //   presence         this window's share of the open windows' lock         The change path
  //   openRevisions    the IndexedDB database, opened once                   The change path
  //   moneyFormat      the Bengali number format, made once                  Helpers
  //   idle             the idle tasks and the callback asked for             Idle work
  //   productMatcher   the names' tree of the last catalogue                 Figures
  //   foldedText       each text folded, by text                             Helpers
  //   books            each record's report book                             Figures
  //   draft            the plans of the tables being built                   Long tables
  //   filling          the tables on show with work left                     Long tables
  //   tableRecords     each table element's record (its search index too)    Long tables
  //   keptTables       the record pages' tables kept while away              Drawing
  //   pageScan         the keys of a scan on the sales page with no form     Dialogs: the bill
  //   barsDrawn        each bar across the top with the markup it came from  Drawing: the bars
  //   otherNames       the last catalogue's names, both to each              Searches
  //   suggestionTexts  each list's suggestion texts                          Dialogs: suggestions
  //   shrinking        the stored pictures' smaller forms                    Pictures
  //   loadZip          the zip library, loaded once                          Files: workbook
  //   samplesFound     each record's sample records                          Settings

  let db;
  let lang;
  let page;
  let dbText = null;

  const screen = {
    // The open dialog's state, null while none is open: the add form's list (`type`); the product
    // editor's record, pending picture and the choices it asked for; `saving` while its save runs.
    // Set by the dialogs (modal, closeModal) and changed only in its own fields after that.
    dialog: null,
    // The control that had focus when the dialog opened; focus goes back to it when it closes.
    opener: null,
    // The day the reports page's closing shows (YYYY-MM-DD), or null for today (today() at each
    // draw, so a page left open over midnight moves on to the new day). A day chosen in its date
    // field holds across every redraw of the page (a save, another window's write, a change of
    // language) until the reports page is opened again from the navigation, which starts at today.
    // Set by chooseClosingDay and the redraw step.
    closingDay: null,
    // The backup or archive file on show instead of the shop's own record, or null:
    // { name, date, record }. Pages draw its record; nothing is saved. Set by showView, closeView.
    view: null,
    // Whether the browser has promised to keep the origin's data: 'granted', 'denied', or
    // 'unknown' where the browser cannot tell. Set by askToKeep.
    persistence: 'unknown',
    // The name of the file that holds the records the last restore in this page replaced
    // (downloaded just before it), for the backup page to name; null before any restore. Set by
    // applyBackup.
    undoFile: null,
    // Whether the journal keeps every change on disk: 'on', 'off' where IndexedDB cannot be used
    // or refuses (a stop may then lose the last changes), 'unknown' before the start has looked.
    // Set by recoverAtStart and journalRefused.
    journal: 'unknown',
    // What the start brought back from the journal, until the shopkeeper dismisses it, or null:
    // { back: the entries applied, unshown: the entries stored though perhaps never shown as
    // saved }. Set by recoverAtStart and the dismissal.
    recovered: null,
    // Why the last file chosen to restore or look at was refused, as a label key (see
    // readBackupFile), or null. Set by restoreBackup and openView.
    refused: null
  };

  // The record the pages draw: the file on view, or else the shop's own.
  function shownRecord() {
    return screen.view ? screen.view.record : db;
  }

  // ---- The stored record ------------------------------------------------------------------------

  function clone(o) {
    return JSON.parse(JSON.stringify(o));
  }

  // The members that the pages read as lists of records, and the settings record. A stored value
  // of another kind under one of these names, or an entry of a list that is not a record, would
  // stop the pages from drawing: the text is then taken for damaged (readRecord), and the
  // sample's member is drawn in its place.
  const LISTS = ['products', 'sales', 'purchases', 'customers', 'suppliers', 'expenses'];
  function fitsMember(name, value) {
    if (LISTS.indexOf(name) >= 0) return Array.isArray(value) && value.every(isRecord);
    if (name === 'settings') return isRecord(value);
    return true;
  }

  // Whether `text` (JSON of a record) names one of the record's members twice at its top level:
  // JSON.parse keeps the last, and the next save would write the first over. A key followed by
  // its colon stands in JSON text only as a key (a quote inside a string is escaped), so a member
  // whose key stands once is named once; only a text where one stands twice is scanned for the
  // depth of each. `text` parses as JSON.
  // The keys are found in one pass of one expression (a scan of the text per key, forwards and
  // back, took a quarter of the start's own work on a heavy shop at 4×).
  const MEMBER_KEYS = new RegExp('"(' + LISTS.concat(['settings']).join('|') + ')"\\s*:', 'g');
  function repeatsMember(text) {
    const found = new Set();
    let twice = false;
    MEMBER_KEYS.lastIndex = 0;
    for (let m = MEMBER_KEYS.exec(text); m && !twice; m = MEMBER_KEYS.exec(text)) {
      if (found.has(m[1])) twice = true;
      found.add(m[1]);
    }
    if (!twice) return false;
    const seen = new Set();
    let depth = 0;
    let keyNext = false;
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      if (c === '"') {
        let end = i + 1;
        while (end < text.length && text[end] !== '"') end += text[end] === '\\' ? 2 : 1;
        if (depth === 1 && keyNext) {
          const key = text.slice(i, end + 1);
          if (seen.has(key)) return true;
          seen.add(key);
        }
        keyNext = false;
        i = end;
      } else if (c === '{' || c === '[') {
        depth++;
        keyNext = c === '{' && depth === 1;
      } else if (c === '}' || c === ']') depth--;
      else if (c === ',' && depth === 1) keyNext = true;
    }
    return false;
  }

  function isRecord(v) {
    return v !== null && typeof v === 'object' && !Array.isArray(v);
  }

  // Sets a member by definition, not assignment, so that a member named "__proto__" stays a member.
  function setMember(o, k, v) {
    Object.defineProperty(o, k, { value: v, writable: true, enumerable: true, configurable: true });
  }

  // The record that a stored text stands for: a fresh copy of the sample with every stored member
  // laid over it, replacing the sample's where it stands; any other member is added after. The
  // sample is built once per page, so the same text always gives the same record.
  // `damaged` when there is a text but it is not the shop's record: it does not parse, or a list
  // or the settings is of another kind. Its record is the sample with whatever members fit, to
  // draw; it must never be written over the text (see the change path). No text, or an empty
  // one, is a first start: the sample, undamaged.
  function readRecord(text) {
    const base = clone(SAMPLE);
    let stored;
    try {
      stored = JSON.parse(text || '{}');
    } catch (e) {
      return { record: base, damaged: true };
    }
    let damaged = typeof text === 'string' && repeatsMember(text);
    const source = Object(stored); // null and plain values contribute nothing, lists and texts their entries
    Object.keys(source).forEach(function (k) {
      if (fitsMember(k, source[k])) setMember(base, k, source[k]);
      else damaged = true;
    });
    return { record: base, damaged: damaged };
  }

  function recordFrom(text) {
    return readRecord(text).record;
  }

  // The records read from a damaged text, kept as what they were read from: while `db` is one of
  // them, saving is paused, and only a change that mends (a restore, a fresh start) writes.
  const damagedRecords = new WeakSet();

  function unreadable() {
    return damagedRecords.has(db);
  }

  function readStored() {
    try {
      return localStorage.getItem(DBKEY);
    } catch (e) {
      return null;
    }
  }

  // Reads the stored record into `db`. Writes nothing; remembers what it read, so that a later
  // change can tell whether another window has written since, and whether it was damaged.
  // `text`, when given, stands for the stored text (the stored one brought up to date from the
  // journal, about to be written).
  function load(text) {
    dbText = text === undefined ? readStored() : text;
    const read = readRecord(dbText);
    db = read.record;
    if (read.damaged) damagedRecords.add(db);
  }

  // ---- The stored text, written piece by piece --------------------------------------------------

  //
  // A save writes the whole record as `JSON.stringify` would, character for character, but only
  // serialises again what changed: each list's text is kept in pieces of TUNING.piece records, each
  // piece remembered with the record objects it was made from. A piece whose records are the same
  // objects (and that the change did not name as edited in place) is reused. Every other member
  // (settings, unknown members) is small and written afresh.

  // The pieces of each record's text: record -> { list name -> { records: [...], texts: [...] } }.
  const piecesOf = new WeakMap();

  // The records of a piece as they stand inside the list's text, without its brackets.
  function pieceText(records) {
    return JSON.stringify(records).slice(1, -1);
  }

  function listText(list, cache, edited) {
    const texts = [];
    const records = [];
    for (let start = 0, n = 0; start < list.length; start += TUNING.piece, n++) {
      const end = Math.min(start + TUNING.piece, list.length);
      let reuse = cache && n < cache.texts.length && !(edited >= start && edited < end) &&
        cache.records[n].length === end - start;
      for (let i = start; reuse && i < end; i++) reuse = cache.records[n][i - start] === list[i];
      if (reuse) {
        texts.push(cache.texts[n]);
        records.push(cache.records[n]);
      } else {
        const slice = list.slice(start, end);
        texts.push(pieceText(slice));
        records.push(slice);
      }
    }
    // Joined by `+`, which links the texts instead of copying them: the one copy of the whole is
    // made when local storage takes it.
    let text = '[';
    for (let n = 0; n < texts.length; n++) text += (n ? ',' : '') + texts[n];
    return { text: text + ']', piece: { records: records, texts: texts } };
  }

  // The JSON text of `record`, reusing the pieces of the record `base` it was made from (null:
  // every piece afresh); `edited` names a record changed in place ({ list, index }), whose piece is
  // made afresh. The pieces are kept with `record`, for the next save made from it.
  function storedText(record, base, edited) {
    const cache = base ? piecesOf.get(base) : undefined;
    const made = {};
    const parts = Object.keys(record).map(function (k) {
      const v = record[k];
      if (v === undefined || typeof v === 'function') return null;
      let text;
      if (LISTS.indexOf(k) >= 0 && Array.isArray(v)) {
        const list = listText(v, cache && has(cache, k) ? cache[k] : null, edited && edited.list === k ? edited.index : -1);
        made[k] = list.piece;
        text = list.text;
      } else {
        text = JSON.stringify(v);
        if (text === undefined) return null;
      }
      return JSON.stringify(k) + ':' + text;
    }).filter(function (p) { return p !== null; });
    piecesOf.set(record, made);
    let text = '{';
    for (let n = 0; n < parts.length; n++) text += (n ? ',' : '') + parts[n];
    return text + '}';
  }

  // Makes the pieces of the shop's record while the page is idle, a few at a time (serialising the
  // whole at once would hold the page for a third of a second on an old PC), so that the first
  // save after a start or another window's write is as quick as the rest. A record that is no
  // longer the page's, or that a save gave pieces meanwhile, is left alone.
  function preparePieces() {
    const record = db;
    const lists = LISTS.filter(function (k) { return Array.isArray(record[k]); });
    const made = {};
    let at = 0;
    let start = 0;
    let piece = { records: [], texts: [] };
    idleTask('pieces', TUNING.idleBy, function (until) {
      if (db !== record || piecesOf.has(record)) return false;
      while (at < lists.length && !sliceOver(until)) {
        const list = record[lists[at]];
        if (start < list.length) {
          const slice = list.slice(start, start + TUNING.piece);
          piece.texts.push(pieceText(slice));
          piece.records.push(slice);
          start += TUNING.piece;
        } else {
          made[lists[at]] = piece;
          piece = { records: [], texts: [] };
          start = 0;
          at++;
        }
      }
      if (at < lists.length) return true;
      piecesOf.set(record, made);
      return false;
    });
  }

  // ---- The change path --------------------------------------------------------------------------

  //
  // Every window of the application keeps its own copy of local storage, which another window's
  // write reaches late: over a second for a large record. So a change is made under a lock that
  // all windows share (a Web Lock), and on the record that the last writer of any window left:
  //
  // - every write also counts a revision, kept in IndexedDB (which every window reads alike)
  //   and, right after the record, under REVKEY in local storage;
  // - under the lock, a window whose local-storage revision is behind IndexedDB's waits for the
  //   other window's write to reach it, for up to TUNING.syncWait ms, and then refuses the change
  //   (nothing is lost: the dialog stays open, with what was typed);
  // - only then does it read the record, change it and write it.
  //
  // Without Web Locks or IndexedDB (a page opened from a file, an old browser) a change is made
  // the same way, without the lock or the wait.
  const LOCK = 'vantri_grocery_db';
  const REVKEY = 'vantri_grocery_revision';
  // In English in both languages: see KEPT ON PURPOSE.
  const NOT_IN_STEP = 'Not saved: the newest change to the records has not reached this window yet; another window ' +
    'of the shop may still be saving it. Nothing was changed; please try again.';

  // Every window of the shop holds this lock, shared, while it is open, so that a window can tell
  // whether it is alone from the browser, whose answer does not wait on any window's work.
  const PRESENCE = 'vantri_grocery_window';

  // This window's share of PRESENCE: `held` resolves once it is held (null while it is not asked
  // for), `release` lets it go. A page kept in the browser's back-forward cache is no open window:
  // it lets its share go (leavePresence), so that a lone window is not taken for one of two and
  // kept waiting on every save, and takes it again when it is shown. Set by present, leavePresence.
  const presence = { held: null, release: null };

  // Resolves once this window holds its share of PRESENCE (at once without Web Locks).
  function present() {
    if (presence.held) return presence.held;
    if (!navigator.locks || typeof navigator.locks.request !== 'function') return Promise.resolve();
    presence.held = new Promise(function (held) {
      navigator.locks.request(PRESENCE, { mode: 'shared' }, function () {
        held();
        return new Promise(function (release) { presence.release = release; });
      }).catch(function () { held(); });
    });
    return presence.held;
  }

  function leavePresence() {
    if (presence.release) presence.release();
    presence.release = null;
    presence.held = null;
  }

  // Whether another window of the shop is open; true where it cannot be told.
  async function othersOpen() {
    if (!navigator.locks || typeof navigator.locks.query !== 'function') return true;
    await present();
    try {
      const state = await navigator.locks.query();
      return state.held.filter(function (l) { return l.name === PRESENCE; }).length > 1;
    } catch (e) {
      return true;
    }
  }

  // The IndexedDB database that holds the revision and the journal, opened once (the first change
  // or the start asks for it); null where there is none. It keeps its first version: the journal's
  // entries stand in the store of the count, so that one transaction writes both, and a window
  // still running an older page opens the database as it is.
  const openRevisions = once(function () {
    return new Promise(function (resolve) {
      let request;
      try {
        request = indexedDB.open('vantri_grocery', 1);
      } catch (e) {
        resolve(null);
        return;
      }
      request.onupgradeneeded = function () { request.result.createObjectStore('meta'); };
      request.onsuccess = function () { resolve(request.result); };
      request.onerror = request.onblocked = function () { resolve(null); };
    });
  });

  // The revision in IndexedDB (0 when none was written); null when it cannot be read.
  function sharedRevision(store) {
    return new Promise(function (resolve) {
      try {
        const get = store.transaction('meta').objectStore('meta').get('revision');
        get.onsuccess = function () { resolve(typeof get.result === 'number' ? get.result : 0); };
        get.onerror = function () { resolve(null); };
      } catch (e) {
        resolve(null);
      }
    });
  }

  // Resolves once the database has taken the write, not once it has committed it: a transaction
  // holds the store from then on, and IndexedDB runs a later transaction on the same store (the
  // next window's read, started only after this window lets the lock go) after this one, so that
  // read sees the new count. Only a change that the journal could not keep counts this way.
  function writeSharedRevision(store, n) {
    return new Promise(function (resolve) {
      try {
        const t = store.transaction('meta', 'readwrite', { durability: 'relaxed' });
        const put = t.objectStore('meta').put(n, 'revision');
        put.onsuccess = put.onerror = function () { resolve(); };
        t.onabort = function () { resolve(); };
      } catch (e) {
        resolve();
      }
    });
  }

  // ---- The journal ------------------------------------------------------------------------------
  //
  // Local storage reaches the disk late: the browser writes an origin's storage in batches, 5 s
  // after a change at the earliest, and a year's record only every three quarters of an hour; a
  // power cut, a crash or End task loses what was not yet written, and a large record can miss
  // even a normal close. So every change is also kept here, in IndexedDB with strict durability
  // (flushed to disk), before local storage takes it and before the shop is told that it is saved;
  // a start applies to the stored text, in order and exactly once, what it lacks (recoverAtStart).
  //
  // - An entry stands under ['journal', revision], written in the one transaction that counts the
  //   revision, under the lock: every window's changes have one order, and no window counts a
  //   revision that another's entry holds.
  // - It holds the change (a record appended, a record replaced, products removed, a member set),
  //   or the whole stored text for a change of the whole (a restore, an archive, a fresh start,
  //   shrunk pictures, the first change to a text without a count); the local-storage
  //   preferences written with it (an archive's start date); and the length of the text it leaves.
  // - The stored text holds the revision counted under REVKEY, or the one after it: the count is a
  //   second write after the record's, and the browser may put the two on disk apart. An entry
  //   that cannot be applied twice (an append, a removal) changes the text's length, so a text of
  //   that entry's length holds it already; any other entry is applied again without harm.
  //   Without a count (local storage emptied, or never written by this path) only a whole text is
  //   applied.
  // - ['news', revision] marks a change not yet shown as saved: set with the entry, taken away once
  //   the page has drawn it, or a start has named it.
  // - 'announced' is the newest revision that a start has named: a change brought back a second
  //   time (a stop straight after a recovery) is applied without being named again.
  // - An entry is kept until a start in a browser started afresh, whose local storage came from
  //   the disk, reads a stored text that holds it (STARTED); so the journal holds the changes since
  //   the browser's last start, and those that its disk still lacks.
  const NEWS = 'news';
  const ANNOUNCED = 'announced';

  function journalKey(r) {
    return ['journal', r];
  }

  // The entries from revision `from` on (`from` excluded when `open`).
  function journalFrom(from, open) {
    return IDBKeyRange.bound(journalKey(from), journalKey(Infinity), Boolean(open), false);
  }

  function newsKey(r) {
    return [NEWS, r];
  }

  function allNews() {
    return IDBKeyRange.bound(newsKey(-Infinity), newsKey(Infinity));
  }

  // An entry that applied twice would double what it did.
  function appliesOnce(entry) {
    return entry.op === 'append' || entry.op === 'appends' || entry.op === 'remove';
  }

  // What the journal keeps of `made` (see prepare), the change that revision `revision` writes.
  function journalEntry(made, revision) {
    const e = made.effect;
    const entry = { revision: revision, time: Date.now(), length: made.text.length, prefs: e.prefs || null };
    const list = e.list;
    if (!made.anywhere && e.op === 'append' && e.count > 1) {
      entry.op = 'appends';
      entry.list = list;
      entry.items = made.record[list].slice(e.index, e.index + e.count);
    } else if (!made.anywhere && e.op === 'append') {
      entry.op = 'append';
      entry.list = list;
      entry.item = made.record[list][e.index];
    } else if (!made.anywhere && e.op === 'replace' && e.index !== undefined) {
      entry.op = 'replace';
      entry.list = list;
      entry.index = e.index;
      entry.item = made.record[list][e.index];
    } else if (!made.anywhere && e.op === 'replace') {
      entry.op = 'member';
      entry.member = list;
      entry.value = made.record[list];
    } else if (!made.anywhere && e.op === 'remove') {
      entry.op = 'remove';
      entry.list = list;
      entry.indices = e.indices;
      entry.items = e.indices.map(function (i) { return made.base[list][i]; });
    } else {
      entry.op = 'whole';
      entry.kind = e.kind || null;
    }
    // A change to a shop never stored, or to a text that holds no count (never written with one,
    // or local storage emptied since), is kept whole as well, with what it was (`as`, for the
    // start that names it): a start that finds no count on disk applies only whole texts.
    if (entry.op !== 'whole' && !(made.stored && made.counted)) {
      entry.as = entry.op;
      entry.op = 'whole';
    }
    if (entry.op === 'whole') entry.text = made.text;
    return entry;
  }

  // Makes the writes `fill(meta)` to the store of the count in one transaction, of `durability`
  // ('strict': flushed to disk before it completes); resolves true once it has completed, false
  // when the database refuses (a full disk) or cannot be used.
  function writeMeta(store, durability, fill) {
    return new Promise(function (resolve) {
      try {
        const t = store.transaction('meta', 'readwrite', { durability: durability });
        fill(t.objectStore('meta'));
        t.oncomplete = function () { resolve(true); };
        t.onabort = t.onerror = function () { resolve(false); };
      } catch (e) {
        resolve(false);
      }
    });
  }

  // Keeps `entry` and counts its revision, flushed to disk, marked as news unless `quiet`.
  function keepEntry(store, entry, quiet) {
    return writeMeta(store, 'strict', function (meta) {
      meta.put(entry, journalKey(entry.revision));
      if (!quiet) meta.put(true, newsKey(entry.revision));
      meta.put(entry.revision, 'revision');
    });
  }

  // Takes back the entry of revision `revision`, which local storage refused, and the count with
  // it (to `shared`).
  function dropEntry(store, revision, shared) {
    return writeMeta(store, 'strict', function (meta) {
      meta.delete(journalKey(revision));
      meta.delete(newsKey(revision));
      meta.put(shared, 'revision');
    });
  }

  // The change of revision `revision` was drawn as saved: no start needs to name it. Lost in a
  // stop, the next start names it as a change that may not have been shown.
  function entryShown(revision) {
    if (revision == null) return;
    openRevisions().then(function (store) {
      if (store) writeMeta(store, 'relaxed', function (meta) { meta.delete(newsKey(revision)); });
    });
  }

  // What a start reads of the journal: the entries after revision `after` (`entries`), those up to
  // it of changes not yet shown (`earlier`), the revisions of every change not yet shown (`news`),
  // the newest revision named (`announced`) and the oldest entry's (`oldest`, null for none).
  // Resolves null when it cannot be read.
  function readJournal(store, after) {
    return new Promise(function (resolve) {
      const read = { entries: [], earlier: [], news: new Set(), announced: 0, oldest: null };
      try {
        const t = store.transaction('meta');
        const meta = t.objectStore('meta');
        meta.getAll(journalFrom(after, true)).onsuccess = function (e) { read.entries = e.target.result; };
        meta.getKey(journalFrom(-Infinity, false)).onsuccess = function (e) {
          if (e.target.result !== undefined) read.oldest = e.target.result[1];
        };
        meta.get(ANNOUNCED).onsuccess = function (e) {
          if (typeof e.target.result === 'number') read.announced = e.target.result;
        };
        meta.getAllKeys(allNews()).onsuccess = function (e) {
          e.target.result.forEach(function (key) {
            const r = key[1];
            read.news.add(r);
            if (r > after) return; // among the entries read above
            meta.get(journalKey(r)).onsuccess = function (got) {
              if (got.target.result) read.earlier.push(got.target.result);
            };
          });
        };
        t.oncomplete = function () { resolve(read); };
        t.onabort = t.onerror = function () { resolve(null); };
      } catch (e) {
        resolve(null);
      }
    });
  }

  // After a start: what it named is named, what it was told of is no longer news, and, in a
  // browser started afresh, the entries that the text read from the disk holds are dropped. Lost
  // in a stop, it is only done again at the next start.
  function settleJournal(store, named, news, held, drop) {
    return writeMeta(store, 'relaxed', function (meta) {
      if (named) meta.put(named, ANNOUNCED);
      news.forEach(function (r) { meta.delete(newsKey(r)); });
      if (drop) meta.delete(IDBKeyRange.bound(journalKey(-Infinity), journalKey(held)));
    });
  }

  // Applies one entry other than a whole text to `record` (as readRecord makes it).
  function applyEntry(record, entry) {
    const list = Array.isArray(record[entry.list]) ? record[entry.list] : null;
    if (entry.op === 'member') setMember(record, entry.member, entry.value);
    else if (entry.op === 'append' || entry.op === 'appends') {
      const items = entry.op === 'append' ? [entry.item] : entry.items;
      if (list) list.push.apply(list, items);
      else setMember(record, entry.list, items.slice());
    } else if (entry.op === 'replace' && list && entry.index < list.length) list[entry.index] = entry.item;
    else if (entry.op === 'remove' && list) {
      setMember(record, entry.list, list.filter(function (x, i) { return entry.indices.indexOf(i) < 0; }));
    }
  }

  // The stored text `text`, counted as revision `counted` (0: not counted), brought up to date
  // with `entries` (in order of revision; see The journal): { held, revision, applied, text,
  // prefs }. `held` is the revision the text held already, `revision` the one it holds after the
  // entries `applied`, `text` the new text (null when none was applied) and `prefs` the
  // preferences to write with it. After a gap in the revisions only a whole text applies.
  function replay(text, counted, entries) {
    const length = (text || '').length;
    let held = counted;
    let at = counted;
    let chained = counted > 0;
    let record = null;
    let heldEntry = null;
    const applied = [];
    for (let n = 0; n < entries.length; n++) {
      const entry = entries[n];
      if (entry.revision <= at) continue;
      if (entry.op !== 'whole' && !(chained && entry.revision === at + 1)) {
        chained = false;
        continue;
      }
      if (!applied.length && at === counted && entry.op !== 'whole' && appliesOnce(entry) && entry.length === length) {
        held = at = entry.revision;
        heldEntry = entry; // its preferences may not have reached the disk with it
        continue;
      }
      if (entry.op === 'whole') record = recordFrom(entry.text);
      else applyEntry(record || (record = recordFrom(text)), entry);
      at = entry.revision;
      chained = true;
      applied.push(entry);
    }
    const lastApplied = applied[applied.length - 1];
    const out = !lastApplied ? null : lastApplied.op === 'whole' ? lastApplied.text : storedText(record, null, null);
    const prefs = {};
    (heldEntry ? [heldEntry] : []).concat(applied).forEach(function (entry) {
      if (entry.prefs) Object.keys(entry.prefs).forEach(function (k) { prefs[k] = entry.prefs[k]; });
    });
    return { held: held, revision: at, applied: applied, text: out, prefs: prefs };
  }

  // Whether this page is the first of the browser since it started: a cookie kept for the
  // browser's session (never on disk) says that an earlier page set it. Where no cookie can be
  // kept, no page counts as the first, and the journal is never cut.
  const STARTED = (function () {
    const mark = 'vantri_grocery_started=1';
    try {
      if (document.cookie.split('; ').indexOf(mark) >= 0) return false;
      document.cookie = mark + '; path=/; SameSite=Strict';
      return document.cookie.split('; ').indexOf(mark) >= 0;
    } catch (e) {
      return false;
    }
  })();

  // Before the first drawing: what the journal holds that the stored text lacks is applied to it
  // and written, and `screen.recovered` says what came back, and which last changes are stored
  // though they may never have been shown as saved. A window that opens beside others leaves
  // this to them (what it lacks is on its way from them). A damaged text stays as it is.
  // The text brought up to date is a whole text in the journal before it is written (the last
  // entry applied, or else an entry of its own, under a revision of its own): should the browser
  // put the text on disk without its count, the next start applies the entries that it already
  // holds again, and then that whole text, which takes the place of all they did.
  async function recoverAtStart(look) {
    const first = await look;
    const store = first.store;
    if (!store) {
      screen.journal = 'off';
      return;
    }
    screen.journal = 'on';
    if (first.others || !first.read || !journalWork(first.read, localRevision())) return;
    await underLock(async function () {
      if (readStored() !== dbText) load();
      if (unreadable()) return;
      const counted = readPref(REVKEY) === null ? 0 : localRevision();
      const read = await readJournal(store, counted);
      if (!read) return;
      const done = replay(dbText, counted, read.entries);
      let named = 0;
      if (done.text !== null) {
        named = done.revision;
        if (done.applied[done.applied.length - 1].op !== 'whole') {
          named = Math.max((await sharedRevision(store)) || 0, done.revision) + 1;
          const entry = { revision: named, time: Date.now(), length: done.text.length, prefs: done.prefs, op: 'whole', kind: 'recovery', text: done.text };
          if (!(await keepEntry(store, entry, true))) return; // the next start tries again
        }
        try {
          localStorage.setItem(DBKEY, done.text);
          Object.keys(done.prefs).forEach(function (k) { localStorage.setItem(k, done.prefs[k]); });
          localStorage.setItem(REVKEY, revisionText(named));
        } catch (e) {
          return; // the entry stays for the next start
        }
        load();
      } else {
        Object.keys(done.prefs).forEach(function (k) { storePref(k, done.prefs[k]); });
      }
      const back = done.applied.filter(function (entry) { return entry.revision > read.announced; });
      const unshown = read.earlier.concat(read.entries).filter(function (entry) {
        return entry.revision <= done.held && read.news.has(entry.revision);
      });
      if (back.length || unshown.length) screen.recovered = { back: back, unshown: unshown };
      const told = back.concat(unshown).map(function (entry) { return entry.revision; });
      // Not waited for: a later transaction on the store (another window's start, the next
      // save) runs after it all the same.
      if (named || told.length || (STARTED && done.held > 0)) settleJournal(store, named, told, done.held, STARTED);
    });
  }

  // A first look at the journal without the lock, which a start in step with it (nearly every
  // start) needs no more: the lock is taken only when there is something to apply, name or drop.
  // Resolves with { store, others, read } (see othersOpen, readJournal).
  async function lookAtJournal() {
    const opening = openRevisions();
    const counted = localRevision(); // the origin's storage is read in while the database opens
    mark('shop:storage');
    const store = await opening;
    if (!store) return { store: null };
    const both = await Promise.all([othersOpen(), readJournal(store, counted)]);
    return { store: store, others: both[0], read: both[1] };
  }

  // Whether a start has anything to do with what it read of the journal (`read`, the stored text
  // counted as revision `counted`): entries after it, changes not yet shown, or, in a browser
  // started afresh, entries to drop.
  function journalWork(read, counted) {
    return read.entries.length > 0 || read.news.size > 0 || (STARTED && counted > 0 && read.oldest !== null && read.oldest <= counted);
  }

  // ---- The change path, continued ---------------------------------------------------------------

  function localRevision() {
    const n = parseInt(readPref(REVKEY), 10);
    return isNaN(n) ? 0 : n;
  }

  // Written with a fixed width, so that counting on never needs more room than the last count
  // took, even when the record has just filled the storage.
  function revisionText(n) {
    return ('000000000000' + n).slice(-12);
  }

  // Resolves true once this window's copy of local storage holds revision `n`, false after
  // TUNING.syncWait ms without it.
  function reachRevision(n) {
    if (localRevision() >= n) return Promise.resolve(true);
    return new Promise(function (resolve) {
      const check = function () {
        if (localRevision() < n) return;
        finish(true);
      };
      const finish = function (ok) {
        window.removeEventListener('storage', check);
        clearInterval(poll);
        clearTimeout(limit);
        resolve(ok);
      };
      window.addEventListener('storage', check);
      const poll = setInterval(check, TUNING.syncPoll);
      const limit = setTimeout(function () { finish(false); }, TUNING.syncWait);
    });
  }

  function underLock(work) {
    if (navigator.locks && typeof navigator.locks.request === 'function') {
      return navigator.locks.request(LOCK, work);
    }
    return Promise.resolve().then(work);
  }

  // What a change touched, its effect: made by one of these constructors, returned by the change
  // and never altered after (frozen). The change path keeps it in the journal and the redraw step
  // draws it.
  //   appended(list, index, count)
  //                             records added to the end of a list, from `index` on: one, or
  //                             `count` of them (a bill of several items)
  //   replaced(list, index)     one record of a list replaced at `index`; without an index, the
  //                             whole member `list` (the settings record)
  //   removed(list, indices)    records taken out of a list, at their positions before
  //   wholeRecord(kind, record, prefs)
  //                             a change of the whole record: `record` takes its place (a restore,
  //                             a fresh start) or, without one, the change altered any part of it;
  //                             `kind` names it for a start that brings it back; `prefs` are the
  //                             local-storage preferences written with it (key -> text)
  //   nothingToDo(message)      nothing written: there was nothing to do, and the shopkeeper is
  //                             told why (a product edited here that another window deleted)
  //   conflicted(conflicts)     nothing written: fields that another window changed meanwhile,
  //                             for the shopkeeper to choose between (the product editor)
  //   refusal(message)          nothing written, and the message says why
  function appended(list, index, count) {
    return Object.freeze({ list: list, op: 'append', index: index, count: count || 1 });
  }

  function replaced(list, index) {
    return Object.freeze({ list: list, op: 'replace', index: index });
  }

  function removed(list, indices) {
    return Object.freeze({ list: list, op: 'remove', indices: Object.freeze(indices.slice()) });
  }

  function wholeRecord(kind, record, prefs) {
    return Object.freeze({ all: true, kind: kind, record: record || null, prefs: prefs ? Object.freeze(Object.assign({}, prefs)) : null });
  }

  function nothingToDo(message) {
    return Object.freeze({ status: 'none', message: message });
  }

  function conflicted(conflicts) {
    return Object.freeze({ status: 'conflict', conflicts: Object.freeze(conflicts.slice()) });
  }

  function refusal(message) {
    return Object.freeze({ status: 'refused', message: message });
  }

  // What every change resolves with (commit, apply):
  //   status     'saved', 'refused' (storage refused it, another window's write did not arrive in
  //              time, a file is on view, the stored text is damaged, or the change refused),
  //              'none' (nothing to do) or 'conflict' (see conflicted)
  //   effect     the change's effect (saved), else null
  //   before     the shop's record before; after: after (the same record unless saved, or but for
  //              one that another window wrote, taken in meanwhile)
  //   fresh      whether another window's record was taken in (then the redraw step draws all)
  //   revision   the count the change was saved as (null without IndexedDB)
  //   message    what the shopkeeper was told (refused) or is told (none)
  //   conflicts  the fields to choose between (conflict)
  function changeResult(status, fields) {
    return Object.freeze(Object.assign({
      status: status, effect: null, before: db, after: db, fresh: false, revision: null, message: null, conflicts: null
    }, fields));
  }

  // The one path for a change to the business data. `change(d)` alters the record `d` and returns
  // its effect (see above).
  //
  // `d` is a copy of the newest stored record whose lists are copies too, so a change may push,
  // splice and replace list entries freely. A record object that it alters in place must be the
  // one its effect names (replaced(list, index)); better, it puts a changed copy in its place, so
  // that the record as it was (`before`) stays as it was.
  //
  // Resolves with the change's result (above); nothing is thrown for a refusal or a conflict. A
  // refusal is reported here: storage refused the record (`db` stays as it was, so memory, storage
  // and screen still tell the same story), or another window's write did not arrive in time. If
  // the change throws (a fault of the script), nothing is written and the promise is rejected.
  // Saved, `db` is the record written, and the change is in the journal, on disk, before the
  // promise resolves. While the stored text is damaged, only a change that `mends` it (a restore,
  // a fresh start) is written; every other is refused, so that the text stays as it is until the
  // shopkeeper decides.
  async function commit(change, mends) {
    if (screen.view) return refused(VIEW_ONLY);
    if (unreadable() && !mends) return refused(sentence('damagedPaused'));
    const store = await openRevisions();
    const done = await underLock(function () { return writeInStep(change, store, Boolean(mends)); });
    // Messages wait until the lock is released, so that no other window waits on this one.
    if (done.status === 'refused') alert(done.message);
    return done;
  }

  function refused(message) {
    alert(message);
    return changeResult('refused', { message: message });
  }

  // Under the lock: waits for the newest revision to reach this window, makes the change, keeps
  // it in the journal with the next count, then writes it to local storage. A change that is not
  // written leaves the journal and the count as they were.
  async function writeInStep(change, store, mends) {
    const shared = store ? await sharedRevision(store) : null;
    if (shared === null) return saveDB(prepare(change, mends), null);
    // Behind the count, a window that is alone waits for nothing: the count is ahead because a
    // writer died between counting and writing (a power cut), and the stored record is the newest
    // there is. With other windows open, it waits for their write to arrive. A local storage
    // without the count was emptied since (it is written with the first save): there is nothing
    // to wait for. Past the time limit the count is set back to this window's, so that a writer
    // that died between counting and writing cannot hold every later save up.
    // A writer that died after its journal entry (its window killed, or its page's process) left
    // its change there: the stored record is brought up to the count from the journal, at once
    // when this window is alone, after the wait when others are open.
    let caught = null;
    if (localRevision() < shared) {
      const others = await othersOpen();
      if (!others || !(await reachRevision(shared))) caught = await catchUp(store, shared);
      if (others && !caught && localRevision() < shared && readPref(REVKEY) !== null) {
        await writeSharedRevision(store, localRevision());
        return changeResult('refused', { message: NOT_IN_STEP });
      }
    }
    const made = prepare(change, mends, caught);
    if (made.done) return made.done;
    const revision = Math.max(shared, localRevision()) + 1;
    const kept = await keepEntry(store, journalEntry(made, revision));
    if (!kept) {
      journalRefused();
      await writeSharedRevision(store, revision);
    }
    const done = saveDB(made, revision);
    if (done.status === 'refused' || done.uncounted) {
      if (kept) dropEntry(store, revision, shared);
      else writeSharedRevision(store, shared);
    }
    return done;
  }

  // The stored text brought up to revision `shared` from the journal: { text, prefs } (see replay),
  // or null when the journal cannot take it there (or the text is damaged, or not counted).
  async function catchUp(store, shared) {
    const text = readStored();
    if (readPref(REVKEY) === null || readRecord(text).damaged) return null;
    const read = await readJournal(store, localRevision());
    if (!read) return null;
    const done = replay(text, localRevision(), read.entries);
    if (done.revision < shared) return null;
    return { text: done.text === null ? text : done.text, prefs: done.prefs };
  }

  // The journal cannot be written (a full disk, a browser that refuses): saving goes on as
  // before it, and the backup page says what a stop may lose.
  function journalRefused() {
    if (screen.journal === 'off') return;
    screen.journal = 'off';
    redraw({ pref: JOURNAL });
  }

  // Reads the newest record and makes the change on a copy of it, writing nothing. Returns
  // { done: result } when there is nothing to write (a refusal, nothing to do, a conflict); else
  // what saveDB writes: the effect, the record and its text, the record
  // before (`before`) and the one the change was made on (`base`), whether the change may have
  // touched any record (`anywhere`), whether a text was stored before it (`stored`) and whether
  // that text was counted under REVKEY (`counted`).
  // A record that another window wrote since is taken in first: the change is made to it (and
  // refused when it is damaged, unless the change `mends`); so is the record `caught` up from the
  // journal ({ text, prefs }: see catchUp), whose preferences are written with the change.
  function prepare(change, mends, caught) {
    const before = db;
    const fresh = Boolean(caught) || readStored() !== dbText;
    if (caught) load(caught.text);
    else if (fresh) load();
    if (unreadable() && !mends) return { done: changeResult('refused', { before: before, message: sentence('damagedPaused') }) };
    const stored = Boolean(dbText);
    const next = workingCopy(db);
    const effect = change(next);
    if (effect.status) {
      // Nothing to write; a record that another window wrote was taken in all the same.
      if (fresh) preparePieces();
      return { done: changeResult(effect.status, { before: before, fresh: fresh, message: effect.message || null, conflicts: effect.conflicts || null }) };
    }
    const record = effect.record || next;
    // A change of the whole may have altered any record in place; a record read afresh has no
    // pieces yet.
    const anywhere = Boolean(effect.all);
    const text = storedText(record, fresh || anywhere ? null : before,
      effect.op === 'replace' ? { list: effect.list, index: effect.index } : null);
    const prefs = Object.assign({}, caught ? caught.prefs : null, effect.prefs);
    return {
      effect: effect, record: record, text: text, prefs: prefs, before: before, base: db, anywhere: anywhere, stored: stored,
      counted: readPref(REVKEY) !== null, fresh: fresh
    };
  }

  // The save: writes what `prepare` made to local storage, with the preferences it names, then
  // counts the revision `revision` (null without IndexedDB) under REVKEY. Resolves with the
  // change's result. A count that storage refuses marks the result `uncounted`: other windows then
  // read the record without waiting, as they would without IndexedDB.
  function saveDB(made, revision) {
    if (made.done) return made.done;
    const effect = made.effect;
    try {
      localStorage.setItem(DBKEY, made.text);
    } catch (e) {
      // Storage holds what it held; so does memory, read back from it when the change may have
      // altered a record in place.
      if (made.anywhere || effect.op === 'replace') load();
      return changeResult('refused', { before: made.before, message: SAVE_FAILED });
    }
    Object.keys(made.prefs).forEach(function (k) { storePref(k, made.prefs[k]); });
    db = made.record;
    // The text as storage gives it back: the same text, and the very string that the next
    // read returns, so the next save tells that nobody wrote since without comparing 4 M characters.
    dbText = readStored() || made.text;
    storePref(CHANGEKEY, new Date().toISOString());
    let uncounted = false;
    if (revision !== null) {
      try {
        localStorage.setItem(REVKEY, revisionText(revision));
      } catch (e) {
        uncounted = true;
      }
    }
    return changeResult('saved', {
      effect: effect, before: made.before, after: made.record, fresh: made.fresh, revision: revision, uncounted: uncounted
    });
  }

  // The record in memory, with its lists copied, for a change to work on.
  function workingCopy(record) {
    const copy = {};
    Object.keys(record).forEach(function (k) {
      setMember(copy, k, Array.isArray(record[k]) ? record[k].slice() : record[k]);
    });
    return copy;
  }

  // Takes the record that another window stored: the newest one becomes this page's (a file on
  // view stays on view; the shop's record behind it is the newest).
  function followStored() {
    load();
    preparePieces();
  }

  // A change, then what follows a saved one: one redraw step, then `saved` (closing the dialog,
  // which hands focus back to a control that the redraw may have drawn afresh).
  // Resolves with the change's result (see commit).
  // A change that found nothing to do counts as done (a dialog closes) and shows its message.
  // `mends`: as commit takes it.
  async function apply(change, saved, mends) {
    const result = await commit(change, mends);
    if (result.status === 'refused' || result.status === 'conflict') return result;
    drawChange(result);
    if (saved) saved();
    entryShown(result.revision);
    if (result.message) alert(result.message);
    return result;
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

  // ---- Helpers ----------------------------------------------------------------------------------

  function has(o, k) {
    return Object.prototype.hasOwnProperty.call(o, k);
  }

  // Whether two lists hold the same members, each the very same value, in the same order.
  function sameMembers(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // `f(text)` for a pure `f`, remembered by text: the same text always gives the same result, so
  // nothing remembered can go stale. The texts of records long gone are forgotten all at once
  // when there are too many.
  function remembered(f) {
    const made = new Map();
    return function (text) {
      let v = made.get(text);
      if (v === undefined) {
        if (made.size >= 100000) made.clear();
        v = f(text);
        made.set(text, v);
      }
      return v;
    };
  }

  // `make()`'s result, made on the first call and given to every later one. A promise that fails
  // is forgotten, so that the next call tries again.
  function once(make) {
    let made = null;
    return function () {
      if (!made) {
        made = make();
        if (made && typeof made.catch === 'function') made.catch(function () { made = null; });
      }
      return made;
    };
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

  // A label in the interface language; a key the table does not hold is shown as it is.
  function tr(k) {
    return has(T, k) ? T[k][lang === 'en' ? 1 : 0] : k;
  }

  // Of a Bengali and an English text, the one of the interface language. Its rule differs from
  // tr's for a stored language code that is neither (see KEPT ON PURPOSE).
  function bx(b, e) {
    return lang === 'bn' ? b : e;
  }

  // A page text of the label table: a sentence, a subtitle, a message; chosen by bx's rule.
  function sentence(k) {
    return bx(T[k][0], T[k][1]);
  }

  // `text` with each {name} in it replaced by `values[name]`.
  function fill(text, values) {
    return text.replace(/\{(\w+)\}/g, function (whole, name) { return has(values, name) ? String(values[name]) : whole; });
  }

  // The label `one` for a count of one and `many` for any other, with the count filled in as {n}
  // in the interface's digits.
  function counted(one, many, n) {
    return fill(sentence(n === 1 ? one : many), { n: countText(n) });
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

  // A text as the searches and the best sellers compare texts: lowered, in one Unicode form, with
  // Bengali digits read as ASCII digits (a Bangla keyboard types the one, others the other), no
  // spaces at the ends of a line and every run of spaces as one. Lines stay lines.
  function fold(text) {
    let t = text.toLowerCase();
    if (BENGALI_DIGIT.test(t)) t = westernDigits(t);
    t = canonical(t);
    return LOOSE_SPACES.test(t) ? t.replace(INNER_SPACES, ' ').replace(LINE_ENDS, '') : t;
  }

  // fold, remembered by text: the reports fold thousands of product texts on every draw, and a
  // table's search texts the same few thousand cells again and again.
  const foldedText = remembered(fold);

  // Any space that folding changes: at an end of a line, two in a row, or one that is no plain space.
  const LOOSE_SPACES = /^[^\S\n]|[^\S\n]$|[^\S\n]{2}|[^\S\n]\n|\n[^\S\n]|[^\S\n ]/;
  const INNER_SPACES = /[^\S\n]+/g;
  const LINE_ENDS = /^ | $| (?=\n)|(?<=\n) /g;

  // Made when first needed: making a formatter loads the locale's data, which start-up can do without.
  const moneyFormat = once(function () { return new Intl.NumberFormat('bn-BD'); });
  const BENGALI_DIGITS = ['০', '১', '২', '৩', '৪', '৫', '৬', '৭', '৮', '৯'];

  // A whole amount the way the bn-BD number format writes it, without the cost of the platform's
  // formatter: the last three digits, then pairs, in Bengali digits, with "-" before a negative.
  function wholeAmount(n, digitSet) {
    const set = digitSet || BENGALI_DIGITS;
    const digits = String(n < 0 ? -n : n);
    let out = '';
    for (let i = 0; i < digits.length; i++) {
      const left = digits.length - i;
      if (i > 0 && (left === 3 || (left > 3 && left % 2 === 1))) out += ',';
      out += set[digits.charCodeAt(i) - 48];
    }
    return n < 0 ? '-' + out : out;
  }

  const ASCII_DIGITS = ['0', '1', '2', '3', '4', '5', '6', '7', '8', '9'];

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
    return Number.isSafeInteger(n) && !Object.is(n, -0) ? wholeAmount(n) : moneyFormat().format(n);
  }

  // "৳ " and the amount in Bengali digits with Indian grouping. Empty, absent and not-a-number
  // amounts show as zero; a text holding no number shows the platform's not-a-number sign.
  function money(n) {
    const empty = n === 0 || n === '' || n == null || (typeof n === 'number' && isNaN(n));
    return '\u09F3 ' + amountText(empty ? 0 : Number(n));
  }

  // `money(n)` with ASCII digits, as the searches fold it (fold), made without folding: the search
  // texts of thousands of amounts are made at once.
  function moneyKey(n) {
    const empty = n === 0 || n === '' || n == null || (typeof n === 'number' && isNaN(n));
    const v = empty ? 0 : Number(n);
    return Number.isSafeInteger(v) && !Object.is(v, -0) ? '\u09F3 ' + wholeAmount(v, ASCII_DIGITS) : fold(money(n));
  }

  // The UTC date, not the local one.
  function today() {
    return new Date().toISOString().slice(0, 10);
  }

  // The local time as the bn-BD (Bengali) or en-US (any other language) time format writes it with
  // two-digit hours, minutes and seconds: 12-hour, then "AM" or "PM" in both. Written here rather
  // than by the platform's formatter, whose making loads the locale's data: a tenth of a second on
  // an old PC, a second after start-up.
  function clockText() {
    return timeText(new Date(), lang === 'bn' ? BENGALI_DIGITS : ASCII_DIGITS, true);
  }

  // The local time of `at` as the clock writes it, in `digits`, with or without the seconds.
  function timeText(at, digits, seconds) {
    const two = function (n) { return digits[Math.floor(n / 10)] + digits[n % 10]; };
    const h = at.getHours();
    return two(h % 12 || 12) + ':' + two(at.getMinutes()) + (seconds ? ':' + two(at.getSeconds()) : '') + (h < 12 ? ' AM' : ' PM');
  }

  // ---- Idle work --------------------------------------------------------------------------------
  //
  // One scheduler for all the work that waits for the page to be idle: the stored text's pieces
  // (preparePieces), the rows still to be written (fillSoon) and the searches' indexes
  // (indexSoon). Each task is a function `work(until)` that works until the time `until`
  // (performance.now()) and says whether it has work left; a task asked for again under its name
  // takes the place of the one waiting. One idle callback at a time runs the tasks in the order
  // they were asked for, a task with work left going to the back, so that none waits on another
  // for long; the callback is asked for by the earliest of the tasks' latest times (`by`, ms).
  // Only this section changes `idle`.
  const idle = { tasks: new Map(), handle: null, due: Infinity };

  function idleTask(name, by, work) {
    idle.tasks.delete(name);
    idle.tasks.set(name, { by: by, work: work });
    askIdle(by);
  }

  function askIdle(by) {
    const due = performance.now() + by;
    if (idle.handle !== null && idle.due <= due) return;
    if (idle.handle !== null) {
      if (window.cancelIdleCallback) window.cancelIdleCallback(idle.handle);
      else clearTimeout(idle.handle);
    }
    idle.due = due;
    idle.handle = window.requestIdleCallback ? window.requestIdleCallback(idleSlice, { timeout: by })
      : setTimeout(idleSlice, TUNING.noIdleWait);
  }

  // Whether an idle slice that ends at `until` is over: its time is up, or a key or a click waits
  // (where the browser can tell), which the slice gives way to at once.
  const scheduling = navigator.scheduling && typeof navigator.scheduling.isInputPending === 'function' ? navigator.scheduling : null;
  function sliceOver(until) {
    return performance.now() >= until || (scheduling !== null && scheduling.isInputPending());
  }

  // When an idle slice that started now with `deadline` (absent for a timer's) ends.
  function sliceEnd(deadline) {
    const spare = deadline && !deadline.didTimeout ? deadline.timeRemaining() - 1 : 0;
    return performance.now() + Math.min(TUNING.sliceMost, Math.max(TUNING.sliceLeast, spare));
  }

  function idleSlice(deadline) {
    idle.handle = null;
    idle.due = Infinity;
    const until = sliceEnd(deadline);
    const due = Array.from(idle.tasks);
    for (let i = 0; i < due.length && !sliceOver(until); i++) {
      const name = due[i][0];
      const task = due[i][1];
      if (idle.tasks.get(name) !== task) continue; // asked for again meanwhile
      idle.tasks.delete(name);
      if (task.work(until) && !idle.tasks.has(name)) idle.tasks.set(name, task);
    }
    let by = Infinity;
    idle.tasks.forEach(function (task) { by = Math.min(by, task.by); });
    if (by < Infinity) askIdle(by);
  }

  // ---- Figures ----------------------------------------------------------------------------------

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

  function lowProducts(r) {
    return r.products.filter(isLow);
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

  function expiring(r) {
    return r.products.filter(expiryTest());
  }

  function todayTotal(rows) {
    const d = today();
    return sumOf(rows.filter(function (r) { return r.date === d; }), 'total');
  }

  function customerDue(r) {
    return sumOf(r.customers, 'due');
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
  //
  // What a text names depends only on the names and their order, so the tree and the positions
  // already found are kept while the catalogue's names stay the same, name for name (a sale saved
  // leaves them so); the product, and so its buying price, is taken from the catalogue of the
  // moment.
  const productMatcher = (function () {
    // The tree last made, with the names it was made from.
    let last = null;
    return function (products) {
      const names = new Array(products.length * 2);
      products.forEach(function (p, i) {
        names[2 * i] = typeof p.nameBn === 'string' ? p.nameBn : '';
        names[2 * i + 1] = typeof p.nameEn === 'string' ? p.nameEn : '';
      });
      if (!last || !sameMembers(last.names, names)) last = { names: names, find: positionFinder(names) };
      const find = last.find;
      return function (text) {
        const at = find(text);
        return at < 0 ? undefined : products[at];
      };
    };
  })();

  // The tree of `names` (two per catalogue position, Bengali then English), and a look-up that
  // gives a text's first catalogue position, or -1 when it names none.
  function positionFinder(names) {
    const root = { next: new Map(), at: -1 };
    names.forEach(function (name, n) {
      if (name === '') return;
      const i = n >> 1;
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
    const found = new Map();
    return function (text) {
      if (typeof text !== 'string') return -1;
      const known = found.get(text);
      if (known !== undefined) return known;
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
      found.set(text, best);
      return best;
    };
  }

  // The report figures over all records, from the book's sums: the four cards of the reports page.
  function reportFigures(b) {
    const r = b.record;
    const revenue = b.revenue;
    const cost = b.cost;
    const expenses = b.expenses;
    let inventory = 0;
    r.products.forEach(function (p) { inventory += Number(p.buy) * Number(p.qty); });
    return {
      revenue: revenue,
      cost: cost,
      expenses: expenses,
      profit: estimatedProfit(revenue, cost, expenses), // not-a-number stays not-a-number
      inventory: inventory,
      due: customerDue(r)
    };
  }

  // The estimated profit by the reports' rule, for any span's sums.
  function estimatedProfit(revenue, cost, expenses) {
    return Math.max(0, revenue - cost - expenses);
  }

  // The sums of one day or one month. Each is a running sum in stored order, by the rule of all
  // sums: a record that lacks the field (or holds a text that is no number) makes it not-a-number.
  // The due is the sum of each sale's due as the sales table shows it (saleDue).
  function emptySums() {
    return { count: 0, total: 0, paid: 0, due: 0, cost: 0, purchases: 0, expenses: 0 };
  }

  // The group key of a sale's product text: the text folded as the searches fold it (remembered:
  // see foldedText). Texts that are empty or blank, and values that are no text, name no product
  // and belong to no group.
  function sellerKey(text) {
    if (typeof text !== 'string' || text.trim() === '') return null;
    return foldedText(text);
  }

  // Everything the reports page shows, from one pass over the sales, purchases and expenses:
  // - revenue, cost and expenses over all records (the figure cards; the cost is the estimate of
  //   the first catalogue product named in each sale's text, as before);
  // - once older records were archived (`from`, the date the records start from), only the records
  //   dated from then on: a sale before it is still in the shop for its due alone, which the
  //   customers' dues count, and it counts in no revenue, profit, day, month or best seller;
  // - the sums of every date that occurs (`days`, by the stored date text), so that the day's
  //   closing and the thirty days' chart are look-ups;
  // - the sums of every month that occurs (`months`, by the date's first seven characters);
  // - the product-text groups (`sellers`, by sellerKey, a text that is one of a catalogue
  //   product's names counting as that product whichever name it is): quantity and total, and the
  //   text shown for the group, its most frequent spelling (of equally frequent ones, the first in
  //   stored order).
  function reportBook(record, from) {
    const match = productMatcher(record.products);
    const named = namedProducts(record.products);
    // Whether a record's date falls before the records start (a date that is no text never does).
    const archived = function (date) { return from !== null && typeof date === 'string' && date < from; };
    const days = new Map();
    const months = new Map();
    // Each date's sums, holding its month's sums as `month` (a month is the date's first seven
    // characters), so that a record costs one look-up for both.
    const dayOf = function (date) {
      let day = days.get(date);
      if (!day) {
        const key = typeof date === 'string' ? date.slice(0, 7) : date;
        let month = months.get(key);
        if (!month) {
          month = emptySums();
          months.set(key, month);
        }
        day = emptySums();
        day.month = month;
        days.set(date, day);
      }
      return day;
    };
    // Each distinct product text once: the catalogue product it names and its group.
    const sellers = new Map();
    const texts = new Map();
    const textOf = function (text) {
      let t = texts.get(text);
      if (!t) {
        const key = sellerKey(text);
        const own = key === null ? undefined : named.get(key);
        let group = null;
        if (key !== null) {
          const as = own === undefined ? key : own;
          group = sellers.get(as);
          if (!group) {
            group = { text: text, qty: 0, total: 0, order: sellers.size, spellings: [] };
            sellers.set(as, group);
          }
        }
        t = { product: match(text), group: group, text: text, sales: 0 };
        if (group) group.spellings.push(t);
        texts.set(text, t);
      }
      return t;
    };
    let revenue = 0;
    let cost = 0;
    let expenses = 0;
    const sales = record.sales;
    for (let i = 0; i < sales.length; i++) {
      const s = sales[i];
      if (archived(s.date)) continue;
      const total = Number(s.total);
      const paid = Number(s.paid);
      const due = saleDue(s);
      const t = textOf(s.product);
      const saleCost = t.product ? Number(t.product.buy) * (Number(s.qty) || 1) : 0;
      revenue += total;
      cost += saleCost;
      const day = dayOf(s.date);
      const month = day.month;
      day.count++;
      day.total += total;
      day.paid += paid;
      day.due += due;
      month.count++;
      month.total += total;
      month.paid += paid;
      month.due += due;
      month.cost += saleCost;
      if (t.group) {
        t.sales++;
        t.group.qty += Number(s.qty);
        t.group.total += total;
      }
    }
    const purchases = record.purchases;
    for (let i = 0; i < purchases.length; i++) {
      const r = purchases[i];
      if (archived(r.date)) continue;
      const total = Number(r.total);
      const day = dayOf(r.date);
      day.purchases += total;
      day.month.purchases += total;
    }
    const spent = record.expenses;
    for (let i = 0; i < spent.length; i++) {
      const r = spent[i];
      if (archived(r.date)) continue;
      const amount = Number(r.amount);
      const day = dayOf(r.date);
      expenses += amount;
      day.expenses += amount;
      day.month.expenses += amount;
    }
    sellers.forEach(function (group) {
      let most = group.spellings[0];
      group.spellings.forEach(function (t) { if (t.sales > most.sales) most = t; });
      group.text = most.text;
    });
    return { record: record, from: from, revenue: revenue, cost: cost, expenses: expenses, days: days, months: months, sellers: sellers };
  }

  // Each catalogue product by its names folded as sellerKey folds texts (the first product of a
  // name that two carry), as the key of its best-seller group.
  function namedProducts(products) {
    const out = new Map();
    products.forEach(function (p, i) {
      if (!isRecord(p)) return;
      [p.nameBn, p.nameEn].forEach(function (name) {
        const key = sellerKey(name);
        if (key !== null && !out.has(key)) out.set(key, i); // a number: no text's key is one
      });
    });
    return out;
  }

  // The book of each record drawn on the reports page, kept as long as the record is and the date
  // its records start from stays the same.
  const books = new WeakMap();
  function bookOf(record, beside) {
    const from = recordsFrom(record, beside.recordsFrom);
    let book = books.get(record);
    if (!book || book.from !== from) {
      book = reportBook(record, from);
      books.set(record, book);
    }
    return book;
  }

  // A day's sums; a day without records has zero everywhere; a day before the records start
  // (archived) has none: null.
  function daySums(b, day) {
    if (b.from !== null && day < b.from) return null;
    return b.days.get(day) || emptySums();
  }

  // A month's sums, as daySums gives a day's: null for a month that ends before the records start.
  function monthSums(b, month) {
    if (b.from !== null && month < b.from.slice(0, 7)) return null;
    return b.months.get(month) || emptySums();
  }

  // The ten groups with the highest sales totals, highest first. A total that is not-a-number
  // (a sale without a total) ranks below every number; equal totals keep the order in which
  // their groups first appear in the stored sales.
  function bestSellers(b) {
    const rank = function (g) { return isNaN(g.total) ? -Infinity : g.total; };
    return Array.from(b.sellers.values()).sort(function (x, y) {
      return rank(y) - rank(x) || x.order - y.order;
    }).slice(0, 10);
  }

  // YYYY-MM-DD of the UTC day `n` days after the date text `date` (n may be negative).
  function dayAfter(date, n) {
    const t = Date.parse(date + 'T00:00:00Z') + n * 86400000;
    return new Date(t).toISOString().slice(0, 10);
  }

  // The twelve months (YYYY-MM) ending with the month of the date text `date`, newest first.
  function lastMonths(date) {
    let y = Number(date.slice(0, 4));
    let m = Number(date.slice(5, 7));
    const out = [];
    for (let i = 0; i < 12; i++) {
      out.push(String(y).padStart(4, '0') + '-' + String(m).padStart(2, '0'));
      if (--m === 0) {
        m = 12;
        y--;
      }
    }
    return out;
  }

  // How much of the origin's room the application's entries take, and the pictures' share of it
  // (pictures the user chose travel inside the record as data URLs).
  function storageUse(r, beside) {
    const used = beside.storedChars;
    let pictures = 0;
    r.products.forEach(function (p) {
      if (typeof p.image === 'string' && p.image.indexOf('data:') === 0) pictures += p.image.length;
    });
    return { used: used, pictures: pictures, share: used / QUOTA };
  }

  // How long the room left lasts at the shop's pace: the characters that the dated records (sales,
  // purchases, expenses) of the last 30 days take in the record, per day of trading in those days.
  // Without an estimate, `short` says why: fewer than ten records ('records'), or under a week of
  // trading ('days', over `tradingDays`).
  function roomForecast(r, use) {
    const end = today();
    const from = new Date(Date.parse(end) - (PACE_DAYS - 1) * 86400000).toISOString().slice(0, 10);
    let first = end;
    let chars = 0;
    let count = 0;
    DATED.forEach(function (k) {
      r[k].forEach(function (x) {
        const d = x && x.date;
        if (typeof d !== 'string' || d > end) return;
        if (d < first) first = d;
        if (d < from) return;
        chars += JSON.stringify(x).length + 1; // and the comma between records
        count++;
      });
    });
    const days = Math.min(PACE_DAYS, Math.round((Date.parse(end) - Date.parse(first)) / 86400000) + 1);
    if (count < PACE_LEAST_RECORDS) return { short: 'records' };
    if (!(days >= PACE_LEAST_DAYS)) return { short: 'days', tradingDays: days };
    const perDay = chars / days;
    return { perDay: perDay, days: Math.floor(Math.max(0, QUOTA - use.used) / perDay) };
  }

  // A span of days as days, months or years, rounded down.
  function spanText(days) {
    if (days < 60) return counted('spanDay', 'spanDays', days);
    if (days < 730) return counted('spanMonth', 'spanMonths', Math.floor(days / 30.4));
    return counted('spanYear', 'spanYears', Math.floor(days / 365));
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

  // The date the records start from, once older ones were archived (`from`, the preference's
  // text): shown only while no record that archiving would have moved out is dated before it (a
  // restored full backup has them).
  function recordsFrom(record, from) {
    if (!from || !/^\d{4}-\d{2}-\d{2}$/.test(from)) return null;
    const older = DATED.some(function (k) {
      return record[k].some(function (r) { return archivable(r, k, from); });
    });
    return older ? null : from;
  }

  // Whether the dashboard should remind the user to download a backup: the records changed since
  // the last download, and that download is more than a week old or never happened.
  function backupDue(beside) {
    const changed = beside.lastChange;
    const last = beside.lastBackup;
    if (!changed) return false;
    if (!last) return true;
    return changed > last && Date.now() - new Date(last).getTime() > BACKUP_DAYS * 86400000;
  }

  function percentText(share) {
    return countText(Math.round(share * 100)) + '%';
  }

  // ---- Page parts -------------------------------------------------------------------------------

  // Title and subtitle are texts; `a` is the markup of the heading's actions, which the print
  // button follows; `note`, markup after the title. The shop line above the title (the shop of
  // record `r`) shows only on paper (styles.css).
  function pageHead(r, t, s, a, note) {
    return '<div class="pagehead"><div>' + printLine(r) + '<h2>' + esc(t) + '</h2>' + (note || '') +
      '<p>' + esc(s) + '</p></div><div class="toolbar">' + (a || '') +
      '<button class="ghost printbtn" data-print="" data-action="print">' + esc(tr('print')) + '</button></div></div>';
  }

  // The shop's name and the day, dated like the records (the UTC date).
  function printLine(r) {
    return '<div class="printline"><b>' + esc(r.settings.shop) + '</b><span>' + esc(today()) + '</span></div>';
  }

  // The × of a dialog's heading.
  function closeButton() {
    return '<button class="close" data-action="closeDialog" aria-label="' + esc(tr('close')) + '">\u00D7</button>';
  }

  // A figure card: its title, its value and, below, a caption when it has one.
  function stat(t, v, s) {
    return '<div class="stat"><small>' + esc(t) + '</small><strong>' + esc(v) + '</strong>' +
      (s === undefined ? '' : '<span>' + esc(s) + '</span>') + '</div>';
  }

  // The dashboard's pictures (the cards' and the alerts') are fetched once the page is laid out
  // (loading="lazy"): each illustration is a document of its own to parse and lay out, and taken
  // before the first frame they held the dashboard back by a quarter of a second on an old PC.
  function productCard(p) {
    return '<div class="product-card"><img loading="lazy" src="' + esc(p.image) + '" alt="' + esc(productName(p)) + '">' +
      '<h4>' + esc(productName(p)) + '</h4>' +
      '<p>' + esc(catName(p.category)) + ' \u2022 ' + esc(p.company) + '</p>' +
      '<p>' + esc(tr('stock')) + ': ' + esc(p.qty) + ' ' + esc(p.unit) + ' \u2022 ' + esc(money(p.sell)) + '</p>' +
      '</div>';
  }

  // A table column: its heading (a text) and how a record's cell is drawn (markup).
  function column(head, cell) {
    return { head: head, cell: cell };
  }

  // A column whose cell is one value as text; the search reads the same text (recordKey), or `key`,
  // the same text already in the form the search folds it to (`folded`), where making it so is
  // quicker. `distinct`: a column whose every row holds a text of its own (an id), which the
  // search folds without remembering it.
  function textColumn(head, text, key, distinct) {
    const c = column(head, function (r) { return esc(text(r)); });
    c.text = text;
    c.key = key || text;
    c.folded = Boolean(key);
    c.distinct = Boolean(distinct);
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

  // The catalogue table of the products, stock and expiry pages; its buttons find their product
  // by the escaped `data-id`.
  function productColumns() {
    const edit = esc(tr('edit'));
    const del = esc(tr('delete'));
    return [
      column(tr('image'), function (p) { return '<img class="thumb" src="' + esc(p.image) + '" alt="">'; }),
      column(tr('name'), function (p) {
        return '<b>' + esc(productName(p)) + '</b><small>' + esc(p.company) + '</small>';
      }),
      column(tr('category'), function (p) { return esc(catName(p.category)); }),
      column(tr('code'), function (p) { return esc(p.code); }),
      // Low stock is said to assistive technology too, not only shown by the figure's colour.
      column(tr('stock'), function (p) {
        const low = isLow(p);
        const said = low ? ' aria-label="' + esc(plain(p.qty) + ' ' + plain(p.unit) + ', ' + tr('lowStock')) + '"' : '';
        return '<span class="status ' + (low ? 'low' : 'ok') + '"' + (low ? ' role="img"' : '') + said + '>' + esc(p.qty) + ' ' + esc(p.unit) + '</span>';
      }),
      column(tr('price'), function (p) { return esc(money(p.sell)); }),
      column(tr('expiryDate'), function (p) { return esc(p.expiry || '\u2014'); }),
      // Each button is named for its product too, so that a screen reader tells the rows' apart.
      column(tr('action'), function (p) {
        const id = esc(p.id);
        const named = function (label) { return ' aria-label="' + esc(tr(label) + ': ' + plain(productName(p))) + '"'; };
        return '<button class="ghost editp" data-action="editProduct" data-id="' + id + '"' + named('edit') + '>' + edit + '</button> ' +
          '<button class="danger delp" data-action="deleteProduct" data-id="' + id + '"' + named('delete') + '>' + del + '</button>';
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

  // The sales table's columns (RECORD_LISTS.sales.cols): the id's cell also holds the control
  // that prints the sale's cash memo (shown as a glyph, and left off on paper); the cell's text,
  // which the search reads, is the id alone. The total and the due are amounts (the due worked
  // out, as the description of a sale defines it).
  function salesColumns() {
    return RECORD_LISTS.sales.cols.map(function (k) {
      if (k === 'id') {
        const id = textColumn('ID', function (s) { return plain(s.id); }, null, true);
        // Named for its sale, so that a screen reader tells the rows' controls apart.
        id.cell = function (s) {
          return esc(plain(s.id)) + '<button class="memobtn" data-action="memo" aria-label="' + esc(tr('memo') + ': ' + plain(s.id)) + '"></button>';
        };
        return id;
      }
      if (k === 'total') return textColumn(tr(k), function (s) { return money(s.total); }, function (s) { return moneyKey(s.total); });
      if (k === 'due') return textColumn(tr(k), function (s) { return money(saleDue(s)); }, function (s) { return moneyKey(saleDue(s)); });
      return textColumn(tr(k), function (s) { return plain(s[k]); });
    });
  }

  // The sales newest first; `list` ('sales') where the table shows the whole list (the sales page).
  function salesTable(rows, tablesKept, list) {
    return listTable(tablesKept, 'sales-table', salesColumns(), rows,
      { list: list, tracks: RECORD_LISTS.sales.tracks, newest: RECORD_LISTS.sales.order === 'newest' });
  }

  // Column keys whose numbers are amounts of money in the simple tables.
  const MONEYKEYS = ['total', 'paid', 'due', 'amount'];

  function simpleColumns(keys) {
    return keys.map(function (k) {
      const isMoney = MONEYKEYS.indexOf(k) >= 0;
      return textColumn(tr(k), function (r) {
        const v = r[k];
        return plain(isMoney && typeof v === 'number' ? money(v) : v);
      }, isMoney ? function (r) {
        const v = r[k];
        if (typeof v === 'number') return moneyKey(v);
        const t = plain(v);
        return fold(t.indexOf('\n') < 0 ? t : t.replace(/\n/g, ' '));
      } : null, k === 'id');
    });
  }

  // A table of columns `cols` (keys), of one width each.
  function simpleTable(rows, cols, tablesKept, list) {
    return listTable(tablesKept, 'simple-table', simpleColumns(cols), rows,
      { list: list, tracks: 'repeat(' + cols.length + ', minmax(0, 1fr))', newest: Boolean(list) && RECORD_LISTS[list].order === 'newest' });
  }

  function addButton(type) {
    return '<button class="primary" data-action="addRecord" data-addsimple="' + esc(type) + '">\uFF0B ' + esc(tr('add')) + '</button>';
  }

  function simpleCrud(r, type, title, sub, rows, cols, tablesKept) {
    return pageHead(r, title, sub, searchBox(rows.length) + addButton(type), searchNote()) +
      '<div class="panel">' + simpleTable(rows, cols, tablesKept, type) + '</div>';
  }

  // The search box of a record page and the count of rows it shows beside it; every draw starts
  // with the box empty and every row shown. The note names the search on paper (searchRecords).
  function searchBox(total) {
    return '<input class="search recordsearch" id="recordSearch" data-action="searchRecords" type="search" ' +
      'placeholder="' + esc(tr('search')) +
      '" aria-label="' + esc(tr('searchRecords')) + '" aria-describedby="searchCount">' +
      '<span class="searchcount" id="searchCount">' + esc(shownText(total, total)) + '</span>';
  }

  function searchNote() {
    return '<div class="searchnote" id="searchNote"></div>';
  }

  // "N of M" in the interface's digits.
  function shownText(n, m) {
    return fill(sentence('shownOf'), { n: countText(n), m: countText(m) });
  }

  // ---- Long tables ------------------------------------------------------------------------------
  //
  // Every table of the pages is built, mounted, filled, searched and patched here. What a table
  // is lives in one record per table element (tableOf), made when the table goes into the page:
  //   kind      the table's class, which sets its columns' widths (styles.css)
  //   cols      the columns it was drawn with (see column)
  //   rows      the records it was drawn from, in drawn order (never changed: the groups still to
  //             be written are cut from it)
  //   list      the record's list whose records it shows, whole, for a record page's table, else
  //             null
  //   newest    whether its rows are listed newest first, so that new rows come in at the top (the
  //             sales: RECORD_LISTS' `order`)
  //   later     group -> { from, n }: the rows of `rows` that the group still has to write
  //   states    group -> which of its rows a search hides (true) or shows, still to be put
  //   pending   how many tasks are left: a group owes its rows, its states, or both, so this counts
  //             tasks, not groups
  //   laidOut   the groups that the browser lays out now (in or near the view)
  //   index     the search index (see Searches), or null until a search or idle time makes it
  //   height    the height a row is drawn at, read once from the stylesheet (--row-height)
  //
  // THE RULES.
  //   - A table's markup comes from tableMarkup only, built inside build(), and goes into the
  //     page through mount() only, which hands the plan over (takeTables): no table can stand in
  //     the page without its record, nor a group without the work that writes it.
  //   - The height of a row is written once, in the stylesheet (--row-height); the script reads it
  //     from there (rowHeight) to tell where a group will stand.
  //   - Searches (showRows), row patches (addRow, regroup, settleGroup) and tables kept for a
  //     record page (keepTables, resumeFilling) go through this section's functions; nothing
  //     else reads or changes a table's record, `draft` or `filling`.
  //
  // A long table is written with the rows of its first group only: those are what a page opened
  // at its top shows, and parsing and laying out twenty thousand rows that nobody sees yet would
  // keep the shopkeeper waiting. Each other group is written empty, as high as its rows will be
  // (--rows), and filled with exactly the rows a full draw writes into it. In the same way, a
  // search decides at once which rows show, and so how high each group is, but hides and shows
  // the rows themselves only in the groups near the view; the other groups get theirs later.
  //
  // That work left for later is done:
  // - for a group that comes near the view: when the browser starts laying it out (content-
  //   visibility's state change event);
  // - else in idle slices (see Idle work), from the top, so that every row is in the document,
  //   as the search left it, soon after the page falls quiet;
  // - at once when anything needs the whole table: a patch of the catalogue (bodyRows) and
  //   printing (beforeprint, and the print media query for a print preview); a row added to a
  //   record page fills only the group it goes into.
  // A search does not need the rows: it reads the records (see Searches), and a group that gets
  // its rows later gets the search's states with them.
  //
  // Until its last task is done, the table is marked busy (aria-busy), which tells assistive
  // technology that its rows are still coming. A table taken out of the document (kept for a record
  // page, see keepTables) keeps its work; it goes on when the table is shown again, or when a
  // patch needs it.

  // The plans of the tables in the markup being built (see build), by the number each table
  // carries in `data-plan` until mount hands them over; the tables on show with work left.
  const draft = { plan: null };
  const filling = { tables: new Set() };
  const tableRecords = new WeakMap(); // table element -> its record (above)
  // Without the browser's event (browsers older than the ones the application opens in), groups
  // are filled in idle time only, and a search puts every state at once.
  const STATE_EVENT = typeof window.ContentVisibilityAutoStateChangeEvent === 'function';

  // The record of a table element of the pages (undefined for a table that is none of theirs).
  function tableOf(table) {
    return tableRecords.get(table);
  }

  // The one table builder. `kind` is the table's class. Options: `list`, for a record page's
  // table, the record's list it shows whole (see above); `tracks`, the widths of its columns (the
  // grid's column tracks, see RECORD_LISTS), where its class does not set them (styles.css);
  // `newest`, for rows listed newest first (new rows come in at the top). The frame scrolls when the table outgrows it, so it
  // takes keyboard focus, to be scrolled with the keys. The rows go into body groups (tbody) of
  // groupRows(kind), which the browser lays out only near the view, each as high as its --rows
  // rows until then (styles.css): it tracks a few hundred groups instead of every row. Only the
  // first TUNING.firstGroups groups, which a page opened at its top shows, get their rows here;
  // the others are written empty, and filled once the page has them.
  function tableMarkup(kind, cols, rows, options) {
    if (!draft.plan) throw new Error('a table was built outside build()');
    const o = options || {};
    let head = '';
    for (let i = 0; i < cols.length; i++) head += '<th>' + esc(cols[i].head) + '</th>';
    const sizes = groupSizes(rows.length, Boolean(o.newest), groupRows(kind));
    const plan = { kind: kind, cols: cols, rows: rows, list: o.list || null, newest: Boolean(o.newest), later: [] };
    const tracks = o.tracks;
    const number = draft.plan.push(plan) - 1;
    const body = [];
    let at = 0;
    const busy = sizes.length > TUNING.firstGroups ? ' aria-busy="true"' : '';
    for (let g = 0; g < sizes.length; g++) {
      if (g >= TUNING.firstGroups) {
        plan.later.push({ group: g, from: at, n: sizes[g] });
        body.push('<tbody style="' + groupStyle(sizes[g]) + '"></tbody>');
        at += sizes[g];
        continue;
      }
      body.push('<tbody style="' + groupStyle(sizes[g]) + '">');
      for (let end = at + sizes[g]; at < end; at++) body.push(rowMarkup(cols, rows[at]));
      body.push('</tbody>');
    }
    const style = tracks ? ' style="--columns:' + tracks + '"' : '';
    return '<div class="tablewrap" tabindex="0"><table class="' + kind + '"' + style + ' data-plan="' + number + '"' + busy + '><thead><tr>' +
      head + '</tr></thead>' + body.join('') + '</table></div>';
  }

  // The markup that `make()` returns, with the plans of the tables in it: what mount takes. Every
  // markup that may hold a table is built through here.
  function build(make) {
    const outer = draft.plan;
    draft.plan = [];
    try {
      return { markup: make(), plan: draft.plan };
    } finally {
      draft.plan = outer;
    }
  }

  // After markup built with `plan` (see build) went into `root`: each of its tables gets its
  // record, and the groups left empty are filled as above.
  function takeTables(root, plan) {
    const tables = root.querySelectorAll('table[data-plan]');
    for (let i = 0; i < tables.length; i++) {
      const table = tables[i];
      const p = plan[Number(table.getAttribute('data-plan'))];
      table.removeAttribute('data-plan');
      if (!p) continue;
      const t = {
        kind: p.kind, cols: p.cols, rows: p.rows, list: p.list, newest: p.newest, later: new Map(), states: new Map(), pending: 0,
        laidOut: new Set(), index: null, height: 0
      };
      tableRecords.set(table, t);
      p.later.forEach(function (l) {
        t.later.set(table.tBodies[l.group], { from: l.from, n: l.n });
        owe(table, t);
      });
    }
    fillSoon();
  }

  // A record page's table, or where its page gets its kept tables back (`tablesKept`, see render),
  // an empty frame that one of them takes the place of.
  function listTable(tablesKept, kind, cols, rows, options) {
    return tablesKept ? '<div class="tablewrap" data-kept=""></div>' : tableMarkup(kind, cols, rows, options);
  }

  // The table of `tables` (a page's, in order) that shows record list `list`, or undefined.
  function tableFor(tables, list) {
    return tables.find(function (table) {
      const t = tableOf(table);
      return t && t.list === list;
    });
  }

  // How many rows each body group of a table of `n` rows holds, in order. Full groups are cut from
  // the end where new rows come in: from the top, or from the bottom for a table that lists the
  // newest first (the sales), so that the group at that end holds what is left over. A row added
  // there then fills that group, and a full group splits off a group of one (settleGroup): the
  // partial redraws keep the groups a full draw cuts. An empty table has one empty group.
  function groupSizes(n, newestFirst, size) {
    const count = Math.max(1, Math.ceil(n / size));
    const sizes = new Array(count).fill(size);
    sizes[newestFirst ? 0 : count - 1] = n - (count - 1) * size;
    return sizes;
  }

  // Rows per group of a table of class `kind`: the catalogue's rows (a picture, two lines) are about
  // twice as high as the others, so its groups hold half as many and every group stands about as
  // high, which is what a page shows at once and what its first group writes.
  function groupRows(kind) {
    return /(^| )product-table( |$)/.test(kind) ? Math.ceil(TUNING.groupRows / 2) : TUNING.groupRows;
  }

  function groupStyle(n) {
    return '--rows:' + n;
  }

  function newestFirst(table) {
    const t = tableOf(table);
    return Boolean(t && t.newest);
  }

  // The height a row of the table is drawn at, from the stylesheet's --row-height.
  function rowHeight(table, t) {
    if (!t.height) t.height = parseFloat(getComputedStyle(table).getPropertyValue('--row-height')) || 0;
    return t.height;
  }

  // Gives a group the count of the rows it shows, written as a full draw writes it.
  function markGroup(body) {
    const rows = body.rows;
    let n = 0;
    for (let i = 0; i < rows.length; i++) if (!rows[i].hidden) n++;
    countGroup(body, n);
  }

  function countGroup(body, n) {
    const style = groupStyle(n);
    if (body.getAttribute('style') !== style) body.setAttribute('style', style);
  }

  // After a row went into the group at the end where new rows come in: a group grown past its
  // size splits off its extra row as a group of its own.
  function settleGroup(table, body) {
    const extra = body.rows.length - groupRows(table.className);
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
  // listed leave the document. The table holds all its rows (bodyRows) before.
  function regroup(table, rows) {
    const sizes = groupSizes(rows.length, newestFirst(table), groupRows(table.className));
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

  // The tables in `root`, in document order. Found without looking inside them: a table of twenty
  // thousand rows is a hundred and eighty thousand elements, which a selector query walks through
  // on every keystroke of a search.
  function tablesIn(root) {
    const found = [];
    const look = function (el) {
      for (let child = el.firstElementChild; child; child = child.nextElementSibling) {
        if (child.tagName === 'TABLE') found.push(child);
        else look(child);
      }
    };
    look(root);
    return found;
  }

  // The place of body row `row` among its table's rows, counting those still to be written.
  function rowPosition(row) {
    const body = row.parentNode;
    const table = body.parentNode;
    const t = tableOf(table);
    const bodies = table.tBodies;
    let at = 0;
    for (let g = 0; g < bodies.length; g++) {
      if (bodies[g] === body) return at + Array.prototype.indexOf.call(body.rows, row);
      const later = t && t.later.get(bodies[g]);
      at += later ? later.n : bodies[g].rows.length;
    }
    return -1;
  }

  // Every body row of a table, in order, across its groups (all filled first).
  function bodyRows(table) {
    fillTable(table);
    return Array.prototype.slice.call(table.querySelectorAll('tbody tr'));
  }

  // The browser starts or stops laying out a group (bound in bindEvents, at the document).
  function groupDrawn(e) {
    const body = e.target;
    if (body.tagName !== 'TBODY') return;
    const t = tableOf(body.parentNode);
    if (!t) return;
    if (e.skipped) {
      t.laidOut.delete(body);
      return;
    }
    t.laidOut.add(body);
    groupWork(body.parentNode, t, body);
  }

  // A task more (owe) or one less (done) for the table: busy while any is left.
  function owe(table, t) {
    t.pending++;
    table.setAttribute('aria-busy', 'true');
    filling.tables.add(table);
  }

  function done(table, t) {
    t.pending--;
    if (!t.pending) table.removeAttribute('aria-busy');
  }

  // Tables shown again (kept ones) go on with their work.
  function resumeFilling(root) {
    tablesIn(root).forEach(function (table) {
      const t = tableOf(table);
      if (t && t.pending) filling.tables.add(table);
    });
    fillSoon();
  }

  // Does what is left to do in one group: its rows written, then the search's states put on them
  // (a search that came before the rows leaves both). Returns whether there was anything.
  function groupWork(table, t, body) {
    const later = t.later.get(body);
    if (later) {
      t.later.delete(body);
      let s = '';
      for (let at = later.from, end = later.from + later.n; at < end; at++) s += rowMarkup(t.cols, t.rows[at]);
      mount(body, 'inner', s);
      done(table, t);
    }
    const states = t.states.get(body);
    if (states) {
      t.states.delete(body);
      putStates(body, states);
      done(table, t);
    }
    return Boolean(later || states);
  }

  function putStates(body, hide) {
    const rows = body.rows;
    for (let i = 0; i < rows.length; i++) if (rows[i].hidden !== hide[i]) rows[i].hidden = hide[i];
  }

  function fillTable(table) {
    const t = tableOf(table);
    if (!t || !t.pending) return;
    const bodies = table.tBodies;
    for (let g = 0; g < bodies.length; g++) groupWork(table, t, bodies[g]);
    filling.tables.delete(table);
  }

  // Every table on show, whole (but for a cash memo, which goes to paper on its own).
  function fillAll() {
    if (document.body.classList.contains('memoprint')) return;
    tablesIn($('main')).forEach(fillTable);
  }

  function fillSoon() {
    if (filling.tables.size) idleTask('fill', TUNING.fillBy, fillSlice);
  }

  // One idle slice: groups of the tables on show, from the top, until `until`. Tables no longer in
  // the document wait until they are shown again. Returns whether work is left.
  function fillSlice(until) {
    for (const table of filling.tables) {
      const t = tableOf(table);
      if (!table.isConnected || !t || !t.pending) {
        filling.tables.delete(table);
        continue;
      }
      const bodies = table.tBodies;
      for (let g = 0; g < bodies.length && !sliceOver(until); g++) groupWork(table, t, bodies[g]);
      if (t.pending) break;
      filling.tables.delete(table);
    }
    return filling.tables.size > 0;
  }

  // A search shows the rows of the table (`total` of them, in order) for which `show(i)` holds and
  // hides the others, in place: nothing is moved or built again. Each group is at once as high as
  // the rows it shows; the rows' own states change at once in the groups near the view (whose rows
  // are written now if they were still to come), and in the others as above. While rows are
  // hidden, the table is marked `searching`, under which a group's height before it is drawn comes
  // from that count alone, not from what it showed before (styles.css). A table the browser has
  // not laid out yet gets every state at once in the groups that hold their rows. Returns how many
  // rows show.
  // A record added to the list a record page's table shows: its row goes in at the end where new
  // rows come in (the top of a table that lists the newest first), into the group at that end;
  // under a search (`text`, as searchKey gives it) it is hidden unless it matches. The table's
  // search index takes it in too.
  function addRow(table, rec, text) {
    const t = tableOf(table);
    const top = newestFirst(table);
    const where = top ? 'afterbegin' : 'beforeend';
    const bodies = table.tBodies;
    const body = top ? bodies[0] : bodies[bodies.length - 1];
    groupWork(table, t, body);
    mount(body, where, rowMarkup(t.cols, rec));
    const row = top ? body.firstElementChild : body.lastElementChild;
    let index = t.index;
    if (index && index.made < index.count) {
      // Half made in idle time: made again, from the record with this row in it.
      t.index = index = null;
    }
    if (index) {
      const key = recordKey(t.cols, rec);
      index.count++;
      index.made++;
      if (top) index.keys.unshift(key);
      else index.keys.push(key);
      if (key.indexOf(text) < 0) row.hidden = true;
      else index.shown++;
    }
    settleGroup(table, body);
    return true;
  }

  function showRows(table, total, show) {
    const t = tableOf(table);
    const bodies = table.tBodies;
    let seen = !STATE_EVENT;
    for (let g = 0; g < bodies.length && !seen; g++) seen = t.laidOut.has(bodies[g]);
    // Where each group will stand after the search, from the rows it will show, at the height a
    // row is drawn at: the groups within a view's height of the view get their states now, with
    // those the browser lays out at present.
    const view = $('main').getBoundingClientRect();
    const height = rowHeight(table, t);
    let y = table.getBoundingClientRect().top - view.top;
    let shown = 0;
    let at = 0;
    for (let g = 0; g < bodies.length; g++) {
      const body = bodies[g];
      const later = t.later.get(body);
      const n = later ? later.n : body.rows.length;
      const hide = new Array(n);
      let count = 0;
      for (let i = 0; i < n; i++, at++) {
        hide[i] = !show(at);
        if (!hide[i]) count++;
      }
      shown += count;
      countGroup(body, count);
      const near = y + count * height >= -view.height && y <= 2 * view.height;
      y += count * height;
      if (near || t.laidOut.has(body) || (!seen && !later)) {
        if (later) groupWork(table, t, body);
        if (t.states.has(body)) {
          t.states.delete(body);
          done(table, t);
        }
        putStates(body, hide);
      } else {
        if (!t.states.has(body)) owe(table, t);
        t.states.set(body, hide);
      }
    }
    table.classList.toggle('searching', shown < total);
    fillSoon();
    return shown;
  }

  // ---- Pages ------------------------------------------------------------------------------------

  // The pages, in display order. Navigation, drawing and the redraw step all read this table:
  //   key     the page's key, which is also the label key of its name;
  //   glyph   the sign before its name in the navigation;
  //   sub     the label key of the subtitle under its name;
  //   draw    its builder: given its entry, the record to draw and whether its tables are kept
  //           (`tablesKept`, see listTable), it returns its markup;
  //   reads   the members of the record it draws from: a change to any other member leaves the
  //           page as it is (the settings page is left alone: it already shows what was typed);
  //   lists   on a record page, the lists its tables show, in table order: these tables have the
  //           search box and are kept while another page is on show;
  //   cols    the columns of the dues page's tables, which show the people's dues (a record page
  //           of one list shows that list's columns, RECORD_LISTS).
  const DUES_COLS = ['name', 'phone', 'due'];
  const PAGES = [
    { key: 'dashboard', glyph: '\u25A6', sub: 'welcome', draw: dash,
      reads: ['products', 'sales', 'purchases', 'customers', 'suppliers', 'expenses', 'settings'] },
    { key: 'products', glyph: '\u25EB', sub: 'productsSub', draw: products,
      reads: ['products'] },
    { key: 'stock', glyph: '\u25A4', sub: 'stockSub', draw: stock,
      reads: ['products'] },
    { key: 'purchase', glyph: '\u21E9', sub: 'purchaseSub', draw: recordPage,
      reads: ['purchases'], lists: ['purchases'] },
    { key: 'sales', glyph: '\u25A3', sub: 'salesSub', draw: sales,
      reads: ['sales'], lists: ['sales'] },
    { key: 'customers', glyph: '\u2659', sub: 'customersSub', draw: recordPage,
      reads: ['customers'], lists: ['customers'] },
    { key: 'suppliers', glyph: '\u265F', sub: 'suppliersSub', draw: recordPage,
      reads: ['suppliers'], lists: ['suppliers'] },
    { key: 'dues', glyph: '\u09F3', sub: 'duesSub', draw: dues,
      reads: ['customers', 'suppliers'], lists: ['customers', 'suppliers'], cols: DUES_COLS },
    { key: 'expiry', glyph: '\u26A0', sub: 'expirySub', draw: expiry,
      reads: ['products'] },
    { key: 'expenses', glyph: '\u2212', sub: 'expensesSub', draw: recordPage,
      reads: ['expenses'], lists: ['expenses'] },
    { key: 'reports', glyph: '\u25A5', sub: 'reportsSub', draw: reports,
      reads: ['products', 'sales', 'purchases', 'expenses', 'customers'] },
    { key: 'backup', glyph: '\u21BB', sub: 'backupSub', draw: backup,
      reads: [] },
    { key: 'settings', glyph: '\u2699', sub: 'settingsSub', draw: settings, reads: [] }
  ];

  function pageOf(key) {
    return PAGES.find(function (p) { return p.key === key; });
  }

  // A page's heading: its name and subtitle, with `actions` and `note` as pageHead takes them.
  function heading(p, r, actions, note) {
    return pageHead(r, tr(p.key), sentence(p.sub), actions, note);
  }

  function dash(p, r, tablesKept, beside) {
    const low = lowProducts(r);
    // Fixed captions in Bengali, and "No alerts" in English, in both languages: see KEPT ON PURPOSE.
    const cards = [
      stat(tr('todaySales'), money(todayTotal(r.sales)), '৩টি চালান'),
      stat(tr('todayPurchase'), money(todayTotal(r.purchases)), '৩টি ক্রয়'),
      stat(tr('totalDue'), money(customerDue(r)), 'গ্রাহক বকেয়া'),
      stat(tr('lowStock'), low.length, 'স্টক সতর্কতা'),
      stat(tr('expiry'), expiring(r).length, '১২০ দিনের মধ্যে')
    ].join('');
    const alerts = low.length ? low.slice(0, 5).map(function (p) {
      return '<div class="alert"><img loading="lazy" src="' + esc(p.image) + '" alt=""><div><b>' + esc(productName(p)) + '</b>' +
        '<small>' + esc(tr('stock')) + ': ' + esc(p.qty) + ' ' + esc(p.unit) + ' \u2022 ' +
        esc(tr('minStock')) + ': ' + esc(p.min) + '</small></div></div>';
    }).join('') : '<div class="notice">No alerts</div>';
    return heading(p, r) + dashWarnings(r, beside) +
      '<div class="cards">' + cards + '</div>' +
      '<div class="grid2">' +
      '<div class="panel"><h3>' + esc(tr('recentSales')) + '</h3>' + salesTable(r.sales.slice(-5).reverse()) + '</div>' +
      '<div class="panel"><h3>' + esc(tr('alerts')) + '</h3><div class="alerts">' + alerts + '</div></div>' +
      '</div>' +
      '<div class="panel" style="margin-top:12px"><h3>' + esc(sentence('popular')) + '</h3>' +
      '<div class="product-grid">' + r.products.slice(0, 6).map(productCard).join('') + '</div></div>';
  }

  // Storage near its limit, and the backup: how old the last one is, or a reminder with the button.
  function dashWarnings(r, beside) {
    const use = storageUse(r, beside);
    const last = beside.lastBackup;
    const lastText = last ? last.slice(0, 10) : sentence('never');
    let out = '';
    if (use.share >= FULL_WARNING) {
      out += '<div class="warn" data-warn="storage"><span>' +
        esc(fill(sentence('storageFull'), { share: percentText(use.share) })) + '</span></div>';
    }
    if (backupDue(beside)) {
      out += '<div class="warn" data-warn="backup"><span>' + esc(fill(sentence('backupReminder'), { last: lastText })) +
        '</span><button class="primary" data-backup data-action="backup">' + esc(tr('downloadBackup')) + '</button></div>';
    } else {
      out += '<div class="notice lastbackup">' + esc(fill(sentence('lastBackup'), { last: lastText })) + '</div>';
    }
    return '<div class="warns">' + out + sampleOffer(r, 'dashboard') + '</div>';
  }

  // Once older records were archived to a file, from which date the figures' records start.
  function archiveNote(r, beside) {
    const from = recordsFrom(r, beside.recordsFrom);
    if (!from) return '';
    return '<div class="notice" data-recordsfrom="' + esc(from) + '">' + esc(fill(sentence('recordsFrom'), { from: from })) + '</div>';
  }

  function reports(p, r, tablesKept, beside) {
    const b = bookOf(r, beside);
    const f = reportFigures(b);
    return heading(p, r) +
      archiveNote(r, beside) +
      '<div class="cards">' +
      stat(tr('salesReport'), money(f.revenue)) +
      stat(tr('profit'), money(f.profit)) +
      stat(tr('inventoryValue'), money(f.inventory)) +
      stat(tr('totalDue'), money(f.due)) +
      '</div>' +
      closingPanel(b) + thirtyDaysPanel(b) +
      monthsPanel(b) + sellersPanel(b);
  }

  // The day's closing: a date field and the day's figures. Choosing a day redraws only the
  // figures and the day named in the heading (chooseClosingDay), so the field keeps focus.
  function closingPanel(b) {
    const day = screen.closingDay || today();
    return '<section class="panel closing" aria-labelledby="closingTitle">' +
      '<div class="closinghead"><h3 id="closingTitle">' + closingTitle(day) + '</h3>' +
      '<div class="closingfield"><label for="closingDay">' + esc(tr('closingDay')) + '</label>' +
      '<input type="date" id="closingDay" data-action="closingDay" value="' + esc(day) + '" required></div></div>' +
      '<div class="closingbody">' + closingFigures(b, day) + '</div></section>';
  }

  function closingTitle(day) {
    return esc(tr('closing')) + ' <span class="closingdate">' + esc(day) + '</span>';
  }

  // What came in is the amount paid on the day's sales; what went out, its purchases and expenses.
  function closingFigures(b, day) {
    const d = daySums(b, day);
    if (!d) return '<p class="notice closingarchived" data-archived="">' + esc(fill(sentence('closingArchived'), { day: day })) + '</p>';
    const figure = function (key, value) {
      return '<div><dt>' + esc(tr(key)) + '</dt><dd>' + esc(value) + '</dd></div>';
    };
    return '<dl class="closingfigures">' +
      figure('salesCount', countText(d.count)) +
      figure('salesTotal', money(d.total)) +
      figure('paidIn', money(d.paid)) +
      figure('dueGiven', money(d.due)) +
      figure('purchasesTotal', money(d.purchases)) +
      figure('expensesTotal', money(d.expenses)) +
      figure('closingNet', money(d.paid - d.purchases - d.expenses)) +
      '</dl><p class="closingnote">' + esc(tr('closingNote')) + '</p>';
  }

  // The chart's frame in user units (the drawing scales to the panel's width) and its plot area.
  const CHART = { width: 720, height: 240, left: 48, right: 8, top: 12, bottom: 30 };

  // Axis ticks for the range lo..hi (lo <= 0 <= hi): about four steps of 1, 2 or 5 times a power
  // of ten, the range widened to whole steps.
  function axisTicks(lo, hi) {
    if (hi - lo <= 0) hi = lo + 100;
    const rough = (hi - lo) / 4;
    const power = Math.pow(10, Math.floor(Math.log10(rough)));
    const step = [1, 2, 5, 10].find(function (m) { return m * power >= rough; }) * power;
    const from = Math.floor(lo / step);
    const to = Math.ceil(hi / step);
    const ticks = [];
    for (let k = from; k <= to; k++) ticks.push(Number((k * step).toPrecision(12)));
    return ticks;
  }

  // A finite number as it is drawn; not-a-number (a sum over a record without the field) draws
  // as zero, as the money format shows it.
  function drawn(v) {
    return isFinite(v) ? v : 0;
  }

  // Thirty days ending today as a bar chart of inline SVG: per day, the paid part and the due part
  // of the sales total, stacked from zero (a negative part, such as the due of an overpaid sale,
  // stacks below zero), on an amount axis and a day axis in the interface's digits. For
  // assistive technology the chart is named by a summary, and a table beside it, shown only to
  // assistive technology, holds the same figures.
  function thirtyDaysPanel(b) {
    const last = today();
    const days = [];
    for (let i = 29; i >= 0; i--) {
      const date = dayAfter(last, -i);
      const d = daySums(b, date);
      days.push(d ? { date: date, total: d.total, paid: d.paid, due: d.due, count: d.count } : { date: date, archived: true });
    }
    return '<section class="panel thirty" aria-labelledby="thirtyTitle">' +
      '<h3 id="thirtyTitle">' + esc(tr('thirtyDays')) + '</h3>' +
      '<figure class="chartbox">' + dayChart(days) +
      '<figcaption><span class="legend"><i class="swatch paid"></i>' + esc(tr('paid')) + '</span>' +
      '<span class="legend"><i class="swatch due"></i>' + esc(tr('due')) + '</span>' +
      '<span id="thirtySummary" class="chartsummary">' + esc(chartSummary(days)) + '</span></figcaption>' +
      '</figure>' + dayTable(days) + '</section>';
  }

  function dayChart(days) {
    const c = CHART;
    let lo = 0;
    let hi = 0;
    const stacks = days.map(function (d) {
      if (d.archived) return [];
      let up = 0;
      let down = 0;
      return [['paid', drawn(d.paid)], ['due', drawn(d.due)]].map(function (part) {
        const v = part[1];
        const from = v >= 0 ? up : down;
        const to = from + v;
        if (v >= 0) up = to; else down = to;
        lo = Math.min(lo, to);
        hi = Math.max(hi, to);
        return { part: part[0], from: from, to: to, value: v };
      });
    });
    const ticks = axisTicks(lo, hi);
    const labels = ticks.map(countText);
    const min = ticks[0];
    const max = ticks[ticks.length - 1];
    // The amount axis is as wide as its longest label needs (about 8.5 units a character).
    const left = Math.max(c.left, 14 + Math.ceil(8.5 * Math.max.apply(null, labels.map(function (l) { return l.length; }))));
    const plotBottom = c.height - c.bottom;
    const plotWidth = c.width - left - c.right;
    const y = function (v) { return plotBottom - ((v - min) / (max - min)) * (plotBottom - c.top); };
    const f = function (v) { return v.toFixed(2); };
    let out = '<svg class="chart" viewBox="0 0 ' + c.width + ' ' + c.height + '" role="img" ' +
      'aria-labelledby="thirtyTitle thirtySummary" focusable="false">';
    out += '<g class="axis amounts">';
    ticks.forEach(function (t, i) {
      out += '<line class="grid' + (t === 0 ? ' zero' : '') + '" x1="' + left + '" x2="' + (c.width - c.right) +
        '" y1="' + f(y(t)) + '" y2="' + f(y(t)) + '"></line>' +
        '<text x="' + (left - 6) + '" y="' + f(y(t)) + '">' + esc(labels[i]) + '</text>';
    });
    out += '</g>';
    const band = plotWidth / days.length;
    out += '<g class="axis days">';
    days.forEach(function (d, i) {
      out += '<text x="' + f(left + (i + 0.5) * band) + '" y="' + (plotBottom + 18) + '">' +
        esc(countText(Number(d.date.slice(8, 10)))) + '</text>';
    });
    out += '</g><g class="bars">';
    days.forEach(function (d, i) {
      const x = f(left + i * band + band * 0.15);
      const w = f(band * 0.7);
      if (d.archived) {
        out += '<g data-day="' + d.date + '" data-archived=""><rect class="archived" x="' + x + '" width="' + w + '" y="' + c.top +
          '" height="' + (plotBottom - c.top) + '"><title>' + esc(d.date + ' \u2022 ' + tr('archivedSpan')) + '</title></rect></g>';
        return;
      }
      out += '<g data-day="' + d.date + '">';
      stacks[i].forEach(function (s) {
        const top = y(Math.max(s.from, s.to));
        const height = Math.abs(y(s.from) - y(s.to));
        out += '<rect class="' + s.part + '" x="' + x + '" width="' + w + '" y="' + f(top) + '" height="' + f(height) + '">' +
          '<title>' + esc(d.date + ' \u2022 ' + tr(s.part) + ': ' + money(s.value)) + '</title></rect>';
      });
      out += '</g>';
    });
    return out + '</g></svg>';
  }

  // The thirty days in words: the span, its sums and its best day; days before the records start
  // are named as archived, and the sums are of the days after them.
  function chartSummary(days) {
    const shown = days.filter(function (d) { return !d.archived; });
    const to = days[days.length - 1].date;
    if (!shown.length) return fill(sentence('chartArchived'), { from: days[0].date, to: to });
    const before = shown.length < days.length ? ' ' + fill(sentence('chartArchivedBefore'), { from: shown[0].date }) : '';
    return daysSummary(shown) + before;
  }

  function daysSummary(days) {
    let total = 0;
    let paid = 0;
    let due = 0;
    let best = null;
    days.forEach(function (d) {
      total += d.total;
      paid += d.paid;
      due += d.due;
      if (d.count && (!best || drawn(d.total) > drawn(best.total))) best = d;
    });
    const from = days[0].date;
    const to = days[days.length - 1].date;
    if (!best) return fill(sentence('chartNoSales'), { from: from, to: to });
    return fill(sentence('chartSummary'), {
      from: from, to: to, total: money(total), paid: money(paid), due: money(due), best: best.date, most: money(best.total)
    });
  }

  // The chart's figures as a table, for assistive technology only (it is hidden on screen and paper).
  function dayTable(days) {
    const rows = days.map(function (d) {
      if (d.archived) return '<tr data-archived=""><td>' + esc(d.date) + '</td><td colspan="3">' + esc(tr('archivedSpan')) + '</td></tr>';
      return '<tr><td>' + esc(d.date) + '</td><td>' + esc(money(d.total)) + '</td><td>' + esc(money(d.paid)) +
        '</td><td>' + esc(money(d.due)) + '</td></tr>';
    }).join('');
    return '<table class="onlyread"><caption>' + esc(tr('thirtyDays')) + '</caption><thead><tr><th>' + esc(tr('date')) +
      '</th><th>' + esc(tr('total')) + '</th><th>' + esc(tr('paid')) + '</th><th>' + esc(tr('due')) +
      '</th></tr></thead><tbody>' + rows + '</tbody></table>';
  }

  const MONTH_NAMES = remembered(function (locale) {
    return new Intl.DateTimeFormat(locale, { month: 'long', year: 'numeric', timeZone: 'UTC' });
  });

  // The month of a YYYY-MM text by name, in the interface language.
  function monthName(month) {
    return MONTH_NAMES(lang === 'en' ? 'en-US' : 'bn-BD').format(new Date(month + '-15T00:00:00Z'));
  }

  // Twelve months ending with this one, newest first; each month's estimated profit is the
  // reports' rule applied to that month's sales and expenses.
  function monthsPanel(b) {
    const rows = lastMonths(today()).map(function (m) {
      const s = monthSums(b, m);
      if (!s) return { month: m, archived: true };
      return { month: m, from: b.from !== null && b.from.slice(0, 7) === m && b.from.slice(8) !== '01' ? b.from : null, total: s.total, paid: s.paid, due: s.due, purchases: s.purchases, expenses: s.expenses,
        profit: estimatedProfit(s.total, s.cost, s.expenses) };
    });
    // A month before the records start says so in its first figure's cell, and has no figures.
    const amount = function (key) {
      return function (r) {
        if (r.archived) return key === 'total' ? '<span class="archivedspan">' + esc(tr('archivedSpan')) + '</span>' : '\u2014';
        return esc(money(r[key]));
      };
    };
    const cols = [
      column(tr('month'), function (r) {
        return '<span data-month="' + r.month + '"' + (r.archived ? ' data-archived=""' : '') + '>' + esc(monthName(r.month)) + '</span>' +
          (r.from ? ' <small class="monthfrom">' + esc(fill(tr('fromDay'), { from: r.from })) + '</small>' : '');
      }),
      column(tr('monthSales'), amount('total')),
      column(tr('paid'), amount('paid')),
      column(tr('due'), amount('due')),
      column(tr('purchase'), amount('purchases')),
      column(tr('expenses'), amount('expenses')),
      column(tr('profit'), amount('profit'))
    ];
    return '<section class="panel months" aria-labelledby="monthsTitle"><h3 id="monthsTitle">' + esc(tr('twelveMonths')) + '</h3>' +
      tableMarkup('months-table', cols, rows) + '</section>';
  }

  // The ten product texts that sold the most, grouped as the product search compares texts.
  function sellersPanel(b) {
    const top = bestSellers(b);
    const cols = [
      column('#', function (g) { return esc(countText(top.indexOf(g) + 1)); }),
      column(tr('product'), function (g) { return esc(g.text); }),
      column(tr('qty'), function (g) { return esc(countText(drawn(g.qty))); }),
      column(tr('total'), function (g) { return esc(money(g.total)); })
    ];
    return '<section class="panel sellers" aria-labelledby="sellersTitle"><h3 id="sellersTitle">' + esc(tr('bestSellers')) + '</h3>' +
      (top.length ? tableMarkup('sellers-table', cols, top) : '<div class="notice">' + esc(tr('noSales')) + '</div>') +
      '</section>';
  }

  function products(p, r) {
    const add = '<button class="primary" id="addProduct" data-action="addProduct">\uFF0B ' + esc(tr('addProduct')) + '</button>';
    const filter = '<option value="">' + esc(tr('all')) + '</option>' + Object.keys(cats).map(function (k) {
      return '<option value="' + k + '">' + esc(catName(k)) + '</option>';
    }).join('');
    return heading(p, r, add) +
      '<div class="panel"><div class="toolbar">' +
      '<input class="search" id="productSearch" data-action="searchProducts" placeholder="' + esc(tr('search')) +
      '" aria-label="' + esc(tr('searchProducts')) + '">' +
      '<select class="search" id="catFilter" data-action="chooseCategory" aria-label="' + esc(tr('category')) + '">' +
      filter + '</select></div><div id="productTable">' + productTable(r.products) + '</div></div>';
  }

  function stock(p, r) {
    return heading(p, r) +
      '<div class="panel">' + productTable(r.products) + '</div>';
  }

  function expiry(p, r) {
    return heading(p, r) +
      '<div class="panel">' + productTable(expiring(r)) + '</div>';
  }

  function sales(p, r, tablesKept) {
    return heading(p, r,
      searchBox(r.sales.length) + addButton('sales'), searchNote()) +
      '<div class="panel">' + salesTable(listRows(r.sales, 'sales'), tablesKept, 'sales') + '</div>';
  }

  // A page of one list (purchases, customers, suppliers, expenses), in stored order.
  function recordPage(p, r, tablesKept) {
    const list = p.lists[0];
    return simpleCrud(r, list, tr(p.key), sentence(p.sub), listRows(r[list], list), RECORD_LISTS[list].cols, tablesKept);
  }

  function dues(p, r, tablesKept) {
    return heading(p, r,
      searchBox(r.customers.length + r.suppliers.length), searchNote()) +
      '<div class="grid2">' +
      '<div class="panel"><h3>' + esc(tr('customers')) + '</h3>' + simpleTable(r.customers, p.cols, tablesKept, 'customers') + '</div>' +
      '<div class="panel"><h3>' + esc(tr('suppliers')) + '</h3>' + simpleTable(r.suppliers, p.cols, tablesKept, 'suppliers') + '</div>' +
      '</div>';
  }

  // The place where a page that has controls a file's view switches off says why (lockView).
  function viewNoteSlot() {
    return '<div data-viewonly></div>';
  }

  function backup(p, r, tablesKept, beside) {
    return heading(p, r) +
      '<div class="panel"><div class="toolbar">' +
      '<button class="primary" id="backupBtn" data-action="backup">' + esc(tr('downloadBackup')) + '</button>' +
      '<label class="ghost filelabel">' + esc(tr('restore')) +
      '<input type="file" id="restoreFile" data-action="restore" accept="application/json"></label>' +
      '<button class="ghost" id="archiveBtn" data-action="archive">' + esc(tr('archiveOld')) + '</button>' +
      '<label class="ghost filelabel">' + esc(tr('lookAtFile')) +
      '<input type="file" id="viewFile" data-action="view" accept="application/json"></label>' +
      '</div><div class="notice">' + esc(sentence('backupNote')) + '</div>' + refusedNotice() + undoNotice() + viewNoteSlot() +
      storagePanel(r, beside) + '</div>' + exportPanel();
  }

  // Why the last file chosen to restore or look at was refused (screen.refused), beside the controls.
  function refusedNotice() {
    return screen.refused ? '<div class="notice" id="refusedFile" role="status">' + esc(sentence(screen.refused)) + '</div>' : '';
  }

  // After a restore: which downloaded file holds the records it replaced, and how to get them back.
  function undoNotice() {
    if (!screen.undoFile) return '';
    return '<div class="notice undonotice" role="status">' + esc(fill(sentence('undoNotice'), { file: screen.undoFile })) + '</div>';
  }

  // How full the browser's storage is, as an amount and a bar, with the pictures' share; and
  // whether the browser has promised to keep the data.
  function storagePanel(r, beside) {
    const use = storageUse(r, beside);
    const amount = fill(sentence('storageUsed'), { used: countText(use.used), room: countText(QUOTA), share: percentText(use.share) });
    const pictures = fill(sentence('storagePictures'), { chars: countText(use.pictures), share: percentText(use.pictures / QUOTA) });
    return '<div class="storage"><div class="storageline">' + esc(amount) + '</div>' +
      '<meter class="storagebar" min="0" max="1" low="0.6" high="' + FULL_WARNING + '" optimum="0" value="' +
      Math.min(1, use.share).toFixed(4) + '"></meter>' +
      '<div class="storageline" data-forecast>' + esc(forecastText(r, use)) + '</div>' +
      '<div class="storageline">' + esc(pictures) + '</div>' +
      '<div class="storageline" data-persist="' + screen.persistence + '">' + esc(persistenceText()) + '</div>' +
      (screen.journal === 'off' ? '<div class="storageline" data-journal="off">' + esc(sentence('journalOff')) + '</div>' : '') +
      '</div>' +
      shrinkPanel(r);
  }

  // The offer to shrink the stored pictures over the budget, once the room it frees is counted
  // (counted in the background the first time the page shows them).
  function shrinkPanel(r) {
    const pictures = oversizePictures(r);
    if (!pictures.length) return '<div id="shrinkPanel"></div>';
    if (!pictures.every(isShrunk)) {
      // Counted in the background once the page is drawn (render).
      return '<div id="shrinkPanel" class="shrinkpanel" data-counting=""><div class="storageline">' + esc(sentence('shrinkCounting')) + '</div></div>';
    }
    const freed = shrinkFrees(r);
    // Each stored picture that shrinking replaces, once however many products show it.
    const n = pictures.filter(function (url) { return shrunkOf(url); }).length;
    const out = freed > 0 ? '<div class="storageline">' + esc(fill(sentence(n === 1 ? 'shrinkOfferOne' : 'shrinkOffer'), {
      n: countText(n), budget: countText(PICTURE_BUDGET), chars: countText(freed), share: percentText(freed / QUOTA)
    })) + '</div><button class="ghost" id="shrinkBtn" data-action="shrinkPictures">' + esc(tr('shrinkPictures')) + '</button>'
      : '<div class="storageline">' + esc(sentence('shrinkNone')) + '</div>';
    return '<div id="shrinkPanel" class="shrinkpanel">' + out + '</div>';
  }

  function forecastText(r, use) {
    const f = roomForecast(r, use);
    if (f.short === 'records') return sentence('forecastTooFew');
    if (f.short === 'days') return fill(sentence('forecastShort'), { span: counted('spanDay', 'spanDays', f.tradingDays) });
    return fill(sentence('forecast'), { pace: countText(Math.round(f.perDay)), span: spanText(f.days) });
  }

  function persistenceText() {
    if (screen.persistence === 'granted') return sentence('persistGranted');
    if (screen.persistence === 'denied') return sentence('persistDenied');
    return sentence('persistUnknown');
  }

  // One button per list; each downloads that list as CSV (exportList). Below, the workbook of every list.
  function exportPanel() {
    const buttons = LISTS.map(function (k) {
      return '<button class="ghost" data-action="exportList" data-export="' + k + '">' + esc(tr(RECORD_LISTS[k].csv.label)) + '</button>';
    }).join('');
    return '<div class="panel exportpanel"><h3>' + esc(tr('exportLists')) + '</h3>' +
      '<div class="toolbar">' + buttons + '</div><div class="notice">' + esc(tr('exportNote')) + '</div></div>' +
      '<div class="panel exportpanel"><h3>' + esc(tr('workbook')) + '</h3><div class="toolbar">' +
      '<button class="primary" data-workbook data-action="exportWorkbook">' + esc(tr('downloadWorkbook')) + '</button></div>' +
      '<div class="notice">' + esc(tr('workbookNote')) + '</div></div>';
  }

  // The shop's details. The fields are not in a form (Enter saves nothing); they are the fields
  // that the Save button's action saves (data-saves), which a file's view switches off with it.
  function settings(p, r, tablesKept, beside) {
    const s = r.settings;
    const field = function (key, id) {
      return '<div class="field"><label for="' + id + '">' + esc(tr(key)) + '</label>' +
        '<input id="' + id + '" value="' + esc(s[key]) + '"></div>';
    };
    return heading(p, r) +
      '<div class="panel"><div class="formgrid" data-saves="saveSettings">' +
      field('shop', 'setShop') + field('phone', 'setPhone') + field('address', 'setAddress') +
      '</div><button class="primary" id="saveSettings" data-action="saveSettings">' + esc(tr('save')) + '</button>' +
      viewNoteSlot() + '</div>' + memoPanel(beside) + sampleOffer(r, 'settings');
  }

  // The cash memo's paper, a preference of this computer (not the shop's record, so a file's view
  // leaves it on), and what the memo takes from the shop's details above.
  function memoPanel(beside) {
    const chosen = beside.memoPaper;
    const options = MEMO_PAPERS.map(function (mm) {
      return '<option value="' + mm + '"' + (mm === chosen ? ' selected' : '') + '>' +
        esc(fill(sentence('paperRoll'), { mm: countText(Number(mm)) })) + '</option>';
    }).join('');
    return '<section class="panel memopanel" aria-labelledby="memoTitle"><h3 id="memoTitle">' + esc(tr('memo')) + '</h3>' +
      '<div class="formgrid"><div class="field"><label for="memoPaper">' + esc(tr('memoPaper')) + '</label>' +
      '<select id="memoPaper" data-action="memoPaper">' + options + '</select></div></div>' +
      '<div class="notice">' + esc(sentence('memoNote')) + '</div></section>';
  }

  // ---- Drawing ----------------------------------------------------------------------------------

  function $(id) {
    return document.getElementById(id);
  }

  function navMarkup(r) {
    const soon = expiring(r).length;
    return PAGES.map(function (p) {
      const badge = p.key === 'expiry' && soon > 0 ? '<span class="badge">' + soon + '</span>' : '';
      return '<button class="navbtn' + (p.key === page ? ' active' : '') + '" data-action="page" data-page="' + p.key + '">' +
        '<span class="ico">' + p.glyph + '</span><span>' + esc(tr(p.key)) + '</span>' + badge + '</button>';
    }).join('');
  }

  function renderNav() {
    $('nav').innerHTML = navMarkup(shownRecord());
  }

  // The drawn tables of the record pages that were left for another page: put back when the page
  // is chosen again, and patched meanwhile by the redraw step like the page on show. They are
  // kept with the record they show, in the language they were drawn in: record -> { lang, pages:
  // { page key -> its table frames (.tablewrap) } }. A change moves them on to the record it
  // writes (redraw); any other record drawn (a restore, another window's write, a file's view)
  // has none, and a language change draws them again.
  const keptTables = new WeakMap();

  function keptOf(record) {
    let kept = keptTables.get(record);
    if (!kept || kept.lang !== lang) {
      kept = { lang: lang, pages: {} };
      keptTables.set(record, kept);
    }
    return kept.pages;
  }

  // Draws the page on show. A record page left earlier gets its kept tables back instead of new
  // ones; they were patched by every change since, so they show what new ones would.
  function render() {
    const r = shownRecord();
    const pages = keptOf(r);
    const frames = has(pages, page) ? pages[page] : null;
    delete pages[page];
    const shown = pageOf(page);
    const beside = besideRecord();
    mount($('main'), 'inner', build(function () { return shown.draw(shown, r, Boolean(frames), beside); }), function () {
      if (!frames) return;
      $('main').querySelectorAll('[data-kept]').forEach(function (slot, i) { slot.replaceWith(frames[i]); });
      resumeFilling($('main'));
    });
    // Work in the background starts once the page is drawn.
    if (shown.lists) indexSoon();
    const counting = $('shrinkPanel');
    if (counting && counting.hasAttribute('data-counting')) countShrinking(oversizePictures(r));
  }

  // What the pages show beside the record, read once for each draw, so that the page builders read
  // no storage of their own: the preferences kept beside the record (the last backup and change,
  // the date the records start from, the memo's paper) and the characters local storage holds.
  function besideRecord() {
    let stored = 0;
    try {
      for (let i = 0; i < localStorage.length; i++) {
        const k = localStorage.key(i);
        stored += k.length + (k === DBKEY && dbText !== null ? dbText.length : (localStorage.getItem(k) || '').length);
      }
    } catch (e) { /* storage unreadable: nothing counted */ }
    return Object.freeze({
      lastBackup: readPref(BACKUPKEY), lastChange: readPref(CHANGEKEY), recordsFrom: readPref(ARCHIVEKEY),
      memoPaper: memoPaper(), storedChars: stored
    });
  }

  // Every markup goes into the work area through here: `made` is a text, or what build made
  // (markup and the plan of its tables' rows), put in `where` of `target` ('inner' for its
  // content, 'outer' for the element itself, or a place of insertAdjacentHTML). The rows left for
  // later are handed over, `placed()` runs, and then, while writing is paused (a file on view, a
  // damaged stored text), the controls that would write are switched off (lockView), whatever put
  // them there.
  function mount(target, where, made, placed) {
    const markup = typeof made === 'string' ? made : made.markup;
    const root = where === 'inner' ? target : target.parentNode;
    if (where === 'inner') target.innerHTML = markup;
    else if (where === 'outer') target.outerHTML = markup;
    else target.insertAdjacentHTML(where, markup);
    if (typeof made !== 'string' && made.plan.length) takeTables(root, made.plan);
    if (placed) placed();
    lockView(root);
  }

  function drawAll() {
    drawBars();
    renderNav();
    render();
  }

  // Before the shopkeeper goes from the page on show to page `next`: a record page's tables are
  // kept, every row shown again (the box is empty when the page comes back).
  function keepTables(next) {
    if (next === page || !pageOf(page).lists) return;
    const tables = tablesIn($('main'));
    tables.forEach(function (table) {
      const index = tableOf(table).index;
      if (index && index.shown !== index.count) index.shown = showRows(table, index.count, function () { return true; });
    });
    // Each in its frame (tableMarkup), which is what the page's slot takes back.
    keptOf(shownRecord())[page] = tables.map(function (table) { return table.parentNode; });
  }

  // What each preference kept beside the record is shown on: the time of the last backup and of
  // the last change (the backup reminder), the date the records start from after an archive,
  // whether the browser promised to keep the data (PERSISTENCE, not stored) and whether the journal
  // keeps each change (JOURNAL, not stored), and the cash memo's
  // paper. The page is drawn again keeping what is typed in its fields (the settings page's).
  const PERSISTENCE = 'persistence';
  const JOURNAL = 'journal';
  const REFUSED = 'refused';
  const PREF_PAGES = {};
  PREF_PAGES[BACKUPKEY] = ['dashboard', 'backup'];
  PREF_PAGES[CHANGEKEY] = ['dashboard', 'backup'];
  PREF_PAGES[ARCHIVEKEY] = ['reports'];
  PREF_PAGES[PERSISTENCE] = ['backup'];
  PREF_PAGES[JOURNAL] = ['backup'];
  PREF_PAGES[REFUSED] = ['backup'];
  PREF_PAGES[MEMOKEY] = ['settings'];

  // The one redraw step: every draw after start-up comes through here, told what happened, and
  // draws only what that touched. What the screen shows afterwards is exactly what drawing the
  // navigation and the page afresh would show. Two doors: drawChange for the result of a change
  // to the records (see commit), redraw for the interface's own effects.
  //
  // drawChange(result):
  //   a saved change to one list: the navigation when the catalogue changed (its expiry badge),
  //   then the page on show where the change touched it (a row added, replaced or taken out), or
  //   the whole page when no row stands for the change (figures, a filtered catalogue). Kept tables
  //   of other pages are patched the same way, or dropped. A change of the whole record, or one
  //   made on a record that another window had written (`fresh`), draws everything anew; so does
  //   any change when another window's record was taken in after it was written (typed text
  //   kept). A change that found nothing to do draws nothing (but for `fresh`).
  //
  // redraw(e):
  //   { all: true }
  //       everything anew: a restore, a file's view opened or closed, a change that another
  //       window's write overtook (the tables kept for another record are not used). With
  //       `typed: true` (another window's write, a language change) what was typed in the work
  //       area's fields is kept (keepingTyped).
  //   { to: key }
  //       the shopkeeper chose page `key`: the record page left keeps its tables, the closing
  //       starts again at today, the navigation and the new page are drawn.
  //   { pref: key }
  //       a preference in PREF_PAGES changed: the page on show is drawn again if it shows it,
  //       keeping what was typed in its fields.
  //   { bars: true }
  //       what the start brought back was dismissed: its bar goes.
  //   { lang: 'bn' | 'en' }
  //       the interface language: the frame's labels, then everything anew with typed text kept.
  //   { theme: 'light' | 'dark' }
  //       the theme, which only the stylesheet draws: the body's class and the button's state.
  //   { part: 'shrink' }
  //       the backup page's shrink offer, once its pictures are counted.
  //   { part: 'closing' }
  //       the reports page's closing, for the day chosen in its field: its heading and figures.
  //
  // The searches (a record page's box, the catalogue's box and category): a search in force
  // stays in force across every change, made here or in another window, and only a change of
  // page, a restore or a file's view empties it. A row drawn into a table under a search shows
  // only when it matches; a page drawn afresh gets the typed text back and searches again.
  function redraw(e) {
    if (e.theme) {
      document.body.classList.toggle('light', e.theme === 'light');
      markTheme();
      return;
    }
    if (e.lang) {
      lang = e.lang;
      markLang();
      e = { all: true, typed: true };
    }
    if (e.to) {
      keepTables(e.to);
      page = e.to;
      screen.closingDay = null;
      drawAll();
      return;
    }
    if (e.pref) {
      if (PREF_PAGES[e.pref].indexOf(page) >= 0) keepingTyped(render);
      return;
    }
    if (e.bars) {
      drawBars();
      return;
    }
    // The backup page's shrink offer, once its pictures are counted; paused as the page is.
    if (e.part === 'shrink') {
      const panel = $('shrinkPanel');
      if (panel && page === 'backup') mount(panel, 'outer', shrinkPanel(shownRecord()));
      return;
    }
    // The reports page's closing, for the day chosen (screen.closingDay).
    if (e.part === 'closing') {
      const day = screen.closingDay || today();
      mount($('closingTitle'), 'inner', closingTitle(day));
      mount($('main').querySelector('.closingbody'), 'inner', closingFigures(bookOf(shownRecord(), besideRecord()), day));
      return;
    }
    if (e.all) {
      if (e.typed) keepingTyped(drawAll);
      else drawAll();
    }
  }

  function drawChange(result) {
    // Another window's record may have been taken in since the write.
    if (db !== result.after) return redraw({ all: true, typed: true });
    const e = result.effect;
    if (result.fresh || (e && e.all)) return redraw({ all: true });
    if (!e) return;
    if (e.list === 'products') renderNav();
    // The tables kept with the record before the change now show the record after it.
    const before = result.before;
    const pages = keptOf(before);
    keptTables.delete(before);
    keptTables.set(db, { lang: lang, pages: pages });
    Object.keys(pages).forEach(function (key) {
      if (pageOf(key).reads.indexOf(e.list) < 0) return;
      const tables = pages[key].map(function (frame) { return frame.querySelector('table'); });
      if (!patchPage(e, before, key, tables, '')) delete pages[key];
    });
    // The settings page shows what was just saved in its fields: only the notes of values that
    // another window stored meanwhile go.
    if (e.list === 'settings' && page === 'settings') {
      $('main').querySelectorAll('.stale').forEach(function (n) { n.remove(); });
      return;
    }
    if (pageOf(page).reads.indexOf(e.list) < 0) return;
    const box = $('recordSearch');
    const tables = tablesIn($('main'));
    if (!patchPage(e, before, page, tables, box ? searchKey(box.value) : '')) keepingTyped(render);
    else if (box) showCount();
    if (e.op === 'append') showAdded(e);
  }

  // A record added here is seen where it lands: its row is scrolled into view and marked for a
  // moment, and what was saved is announced; where the search in force hides it, a note beside
  // the search says so instead.
  function showAdded(e) {
    const rec = db[e.list][e.index];
    if (e.list === 'sales') offerMemo(e.index, rec, e.count);
    let what = fill(sentence(RECORD_LISTS[e.list].added), { what: RECORD_LISTS[e.list].name(rec) });
    if (e.count > 1) {
      let total = 0;
      for (let i = e.index; i < e.index + e.count; i++) total += Number(db[e.list][i].total) || 0;
      what = fill(sentence('billSaved'), { n: countText(e.count), total: money(total) });
    }
    const row = addedRow(e);
    if (row && row.hidden) {
      const box = $('recordSearch') || $('productSearch');
      const category = $('catFilter');
      const search = box.value.trim() || (category && category.value ? category.selectedOptions[0].textContent : '');
      const note = '<span class="searchsaved" role="status">' +
        esc(fill(sentence('addedHidden'), { what: what, search: search })) + '</span>';
      clearAddedNote();
      mount($('searchCount') || box, 'afterend', note);
      return;
    }
    announce(what);
    if (!row) return;
    // In the next frame, whose layout the scroll then shares instead of forcing one of its own.
    requestAnimationFrame(function () {
      if (!row.isConnected) return;
      row.scrollIntoView({ block: 'nearest' });
      markAdded(row);
    });
  }

  // After a sale is saved, the offer of its cash memo (a bill's of `count` lines: the whole bill's)
  // stands beside the add button (where focus goes back to), until the next sale or the page is
  // drawn again.
  function offerMemo(index, sale, count) {
    const add = $('main').querySelector('[data-addsimple="sales"]');
    if (!add) return;
    // Looked for beside the add button only: the work area holds a table of twenty thousand rows.
    add.parentNode.querySelectorAll('.memooffer').forEach(function (b) { b.remove(); });
    const text = count > 1 ? fill(sentence('billMemoOffer'), { id: plain(sale.id), n: countText(count) })
      : fill(sentence('memoOffer'), { id: plain(sale.id) });
    mount(add, 'afterend', '<button class="ghost memooffer" data-action="memo" data-sale="' + index + '">' + esc(text) + '</button>');
  }


  // The mark is an animation of the row's cells, fading from the theme's --added colour: it leaves
  // the markup exactly as a full draw writes it.
  function markAdded(row) {
    const colour = getComputedStyle(document.body).getPropertyValue('--added').trim();
    if (!colour || typeof row.animate !== 'function') return;
    Array.prototype.forEach.call(row.cells, function (cell) {
      cell.animate([{ backgroundColor: colour }, { backgroundColor: colour, offset: 0.6 }, { backgroundColor: 'transparent' }],
        { duration: TUNING.addedMark, easing: 'ease-out' });
    });
  }


  // The row of the record appended by effect `e` on the page on show, if the page lists it: the
  // first row of a table drawn newest first (the sales), else the last.
  function addedRow(e) {
    const p = pageOf(page);
    let table = null;
    if (e.list === 'products' && !p.lists) table = $('main').querySelector('table');
    else if (p.lists) table = tableFor(tablesIn($('main')), e.list) || null;
    if (!table) return null;
    if (e.list === 'products' && page === 'expiry' && !expiryTest()(db.products[e.index])) return null;
    const bodies = table.tBodies;
    return newestFirst(table) ? bodies[0].rows[0] : bodies[bodies.length - 1].lastElementChild;
  }

  // The note stands right after the count of a record page's search, or the catalogue's search box.
  function clearAddedNote() {
    ['searchCount', 'productSearch'].forEach(function (id) {
      const next = $(id) && $(id).nextElementSibling;
      if (next && next.classList.contains('searchsaved')) next.remove();
    });
  }

  // Says `text` to assistive technology, politely.
  function announce(text) {
    $('announce').textContent = text;
  }

  // Draws a change into the tables of page `key`, under the search text `text` in force there.
  function patchPage(e, before, key, tables, text) {
    if (e.list === 'products') return patchCatalogue(e, before);
    if (e.op !== 'append') return false;
    if (!pageOf(key).lists) return false;
    const table = tableFor(tables, e.list);
    if (!table) return false;
    for (let i = e.index; i < e.index + e.count; i++) addRow(table, db[e.list][i], text);
    return true;
  }

  // Which products the catalogue table on show lists, or null when it cannot be patched: a
  // products page with a search or category in force is drawn whole (and searched again).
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
  function patchCatalogue(e, before) {
    const shows = catalogueShows();
    const table = $('main').querySelector('table');
    if (!shows || !table) return false;
    const was = before.products;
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
          mount(next, 'beforebegin', markup);
          row = next.previousElementSibling;
        } else {
          const last = table.tBodies[table.tBodies.length - 1];
          mount(last, 'beforeend', markup);
          row = last.lastElementChild;
        }
        rows.splice(at, 0, row);
      }
    });
    regroup(table, rows);
    return true;
  }

  // Draws with `draw`, keeping what was typed and not yet saved in the work area's fields: each
  // field whose value differs from the value it was drawn with gets it back, with the caret and
  // focus where they were, and tells its listeners (so a search filters again). Where the value
  // drawn has changed underneath (another window saved the settings), a note beside the field
  // shows the stored value. Used for every redraw of the page on show but a change of page, a
  // restore and a file's view (see the searches at redraw).
  function keepingTyped(draw) {
    const active = document.activeElement;
    const focusedId = active && active.id && $('main').contains(active) ? active.id : null;
    const typed = [];
    $('main').querySelectorAll('input[id], select[id], textarea[id]').forEach(function (el) {
      if (el.type === 'file') return;
      const drawn = drawnValue(el);
      if (el.value === drawn) return;
      const focused = el === document.activeElement;
      let caret = null;
      try {
        if (focused && el.selectionStart != null) caret = [el.selectionStart, el.selectionEnd];
      } catch (e) { /* fields without a caret */ }
      typed.push({ id: el.id, value: el.value, drawn: drawn, focused: focused, caret: caret });
    });
    draw();
    const again = focusedId && document.getElementById(focusedId);
    if (again && $('main').contains(again)) again.focus();
    typed.forEach(function (t) {
      const el = document.getElementById(t.id);
      if (!el || !$('main').contains(el) || el.type === 'file') return;
      const drawn = drawnValue(el);
      if (drawn === t.value) return;
      el.value = t.value;
      if (el.value !== t.value) return; // the value is not one this field can take any more
      if (drawn !== t.drawn) {
        mount(el, 'afterend', '<p class="stale" role="status">' +
          esc(tr('storedMeanwhile')) + ' <b>' + esc(drawn) + '</b></p>');
      }
      el.dispatchEvent(new Event(el.tagName === 'SELECT' ? 'change' : 'input', { bubbles: true }));
      if (t.focused) {
        el.focus();
        if (t.caret) {
          try {
            el.setSelectionRange(t.caret[0], t.caret[1]);
          } catch (e) { /* fields without a caret */ }
        }
      }
    });
  }

  // The value a field shows as drawn: its value attribute, or its option marked selected.
  function drawnValue(el) {
    if (el.tagName !== 'SELECT') return el.defaultValue;
    const marked = Array.prototype.find.call(el.options, function (o) { return o.defaultSelected; });
    return marked ? marked.value : el.options.length ? el.options[0].value : '';
  }

  // ---- Drawing: the bars across the top and the pause -------------------------------------------

  // The bars across the top of the window, from the screen's state, top to bottom: what the start
  // brought back, the file on view, the damaged stored text. A bar whose markup is the same as
  // when it was drawn is left as it is (its controls keep focus).
  const barsDrawn = new WeakMap(); // bar element -> the markup it was drawn from
  function drawBars() {
    const shell = document.querySelector('.app-shell');
    let at = null;
    [['recoveredBar', recoveredBar(screen.recovered)], ['viewBar', viewBar(screen.view)], ['damageBar', damageBar(unreadable())]]
      .forEach(function (bar) {
        let el = $(bar[0]);
        if (el && barsDrawn.get(el) !== bar[1]) {
          el.remove();
          el = null;
        }
        if (!el && bar[1]) {
          (at || shell).insertAdjacentHTML(at ? 'afterend' : 'afterbegin', bar[1]);
          el = $(bar[0]);
          barsDrawn.set(el, bar[1]);
        }
        if (el) at = el;
      });
  }

  // The bar across the top while a file is on show, in both languages; '' while none is.
  function viewBar(view) {
    if (!view) return '';
    const values = { name: view.name, date: view.date };
    return '<div id="viewBar" class="viewbar" role="status"><span id="viewReason">' +
      esc(fill(T.viewBar[0], values)) + '<br>' + esc(fill(T.viewBar[1], values)) + '</span>' +
      '<button class="primary" id="closeView" data-action="closeView">' + esc(T.closeView[0] + ' / ' + T.closeView[1]) +
      '</button></div>';
  }

  // A stored text that is not the shop's record (readRecord): the bar across the top says so in
  // both languages, and offers to download the text as it is, to restore a backup, and to start
  // afresh. It is there exactly while the text is damaged; '' otherwise.
  function damageBar(damaged) {
    if (!damaged) return '';
    const both = function (key) { return esc(T[key][0] + ' / ' + T[key][1]); };
    return '<div id="damageBar" class="viewbar damagebar" role="alert"><span id="damageReason">' +
      esc(T.damagedBar[0]) + '<br>' + esc(T.damagedBar[1]) + '</span><span class="toolbar">' +
      '<button class="primary" data-action="downloadStored">' + both('downloadStored') + '</button>' +
      '<label class="ghost filelabel">' + both('restore') +
      '<input type="file" data-action="restore" accept="application/json"></label>' +
      '<button class="ghost" data-action="startAfresh">' + both('startAfresh') + '</button></span></div>';
  }

  // What the start brought back from the journal (screen.recovered): the bar across the top names
  // each change, in both languages, so that nothing is typed in twice; it stays until dismissed.
  // '' when there is none.
  function recoveredBar(told) {
    if (!told) return '';
    const line = function (side) {
      const part = function (one, many, entries) {
        if (!entries.length) return '';
        const n = side ? String(entries.length) : wholeAmount(entries.length);
        const list = entries.map(function (entry) { return entryText(entry, side); }).join('; ');
        return fill(T[entries.length === 1 ? one : many][side], { n: n, list: list }) + ' ';
      };
      return part('recoveredOne', 'recoveredMany', told.back) + part('unshownOne', 'unshownMany', told.unshown) +
        T[told.back.length + told.unshown.length === 1 ? 'recoveredKeepOne' : 'recoveredKeep'][side];
    };
    return '<div id="recoveredBar" class="viewbar damagebar" role="alert"><span>' + esc(line(0)) + '<br>' + esc(line(1)) +
      '</span><button class="primary" data-action="dismissRecovered">' + esc(T.dismiss[0] + ' / ' + T.dismiss[1]) +
      '</button></div>';
  }

  // A journal entry as the bar names it, in Bengali (`side` 0) or English (1): what it was, and
  // the time of day it was made (the clock's digits and hours).
  function entryText(entry, side) {
    return fill(T.recoveredAt[side], { what: entryWhat(entry, side), time: timeText(new Date(entry.time), side ? ASCII_DIGITS : BENGALI_DIGITS, false) });
  }

  // What an entry did, in words (see entryText); the lines of a bill, each as a sale.
  function entryWhat(entry, side) {
    const label = function (key, values) { return fill(T[key][side], values || {}); };
    const item = entry.item || {};
    const op = entry.as || entry.op;
    let what;
    if (op === 'appends') {
      what = (entry.items || []).map(function (one) { return entryWhat({ op: 'append', list: entry.list, item: one }, side); }).join(', ');
    } else if (op === 'append' || op === 'replace') {
      const amount = { sales: item.total, purchases: item.total, expenses: item.amount };
      const values = { who: plain(entry.list === 'purchases' ? item.supplier : entry.list === 'sales' ? item.customer : item.name),
        what: plain(entry.list === 'products' ? (side ? item.nameEn : item.nameBn) : item.category), amount: money(amount[entry.list]) };
      what = label({ sales: 'backSale', purchases: 'backPurchase', expenses: 'backExpense', customers: 'backCustomer',
        suppliers: 'backSupplier' }[entry.list] || 'backProduct', values);
    } else if (op === 'remove') {
      what = label('backRemoved', { what: (entry.items || []).map(function (p) { return plain(p && (side ? p.nameEn : p.nameBn)); }).join(', ') });
    } else if (op === 'member') what = label('backSettings');
    else {
      const kinds = { restore: 'backRestore', archive: 'backArchive', afresh: 'backAfresh', shrink: 'backShrink', sample: 'backSample' };
      what = label(has(kinds, entry.kind) ? kinds[entry.kind] : 'backWhole', { from: entry.prefs ? plain(entry.prefs[ARCHIVEKEY]) : '' });
    }
    return what;
  }

  // While writing is paused (a file on view, a damaged stored text), every control of the page on
  // show whose action is paused (see ACTIONS), and every field that such an action saves
  // (data-saves), is switched off with the reason, which the page's note place (viewNoteSlot)
  // shows too. Only within `scope` (an element of the work area, or the whole) when given.
  function lockView(scope) {
    const reason = pauseReason();
    if (!reason) return;
    const main = scope || $('main');
    const off = Array.prototype.filter.call(main.querySelectorAll('[data-action]'), function (el) {
      return pausedAction(el.getAttribute('data-action'));
    });
    main.querySelectorAll('[data-saves]').forEach(function (group) {
      if (pausedAction(group.getAttribute('data-saves'))) off.push.apply(off, group.querySelectorAll('input, select, textarea'));
    });
    off.forEach(function (el) {
      el.disabled = true;
      el.title = reason;
      el.setAttribute('aria-describedby', screen.view ? 'viewReason' : 'damageReason');
      const label = el.closest('label');
      if (label) {
        label.classList.add('off');
        label.title = reason;
      }
    });
    main.querySelectorAll('[data-viewonly]').forEach(function (note) {
      note.className = 'notice';
      note.textContent = reason;
    });
  }

  // ---- Events -----------------------------------------------------------------------------------

  // What a control does, by the event and the control's `data-action`. The markup carries the
  // action; one listener per event kind, on the document and added once at start-up, looks it up
  // here, so nothing is bound again after a draw. A handler is given the control and the event.
  // An action that changes the shop's record (or claims a backup of it) is an entry
  // { writes: true, run: handler }: a file's view switches off every control that carries one,
  // and the fields it saves (lockView), and commit refuses the change all the same. One that
  // `mends` a damaged stored text (a restore, a fresh start) stays on while only that pauses saving.
  function writing(run, mends) {
    return { writes: true, mends: Boolean(mends), run: run };
  }

  const ACTIONS = {
    click: {
      page: choosePage,
      menu: function () {
        $('menuBtn').setAttribute('aria-expanded', String($('sidebar').classList.toggle('show')));
      },
      theme: function () {
        const theme = document.body.classList.contains('light') ? 'dark' : 'light';
        storePref(THEMEKEY, theme);
        redraw({ theme: theme });
      },
      lang: function (el) { setLang(el.getAttribute('data-lang')); },
      addRecord: writing(function (el) { simpleModal(el.getAttribute('data-addsimple')); }),
      addProduct: writing(function () { productModal(); }),
      editProduct: writing(function (el) {
        const p = findProduct(el.getAttribute('data-id'));
        if (p) productModal(p);
      }),
      deleteProduct: writing(function (el) { deleteProduct(el.getAttribute('data-id'), el); }),
      removePicture: removePicture,
      closeDialog: closeModal,
      backup: writing(downloadBackup),
      archive: writing(archiveModal),
      shrinkPictures: writing(shrinkPictures),
      closeView: closeView,
      downloadStored: function () { saveStoredText(); },
      dismissRecovered: function () {
        screen.recovered = null;
        redraw({ bars: true });
      },
      startAfresh: writing(startAfresh, true),
      exportList: function (el) { exportList(el.getAttribute('data-export')); },
      exportWorkbook: exportWorkbook,
      print: function () {
        clearMemo();
        window.print();
      },
      memo: printMemo,
      takeSuggestion: function (el) { takeSuggestion(Number(el.getAttribute('data-at'))); },
      removeLine: removeLine,
      saveSettings: writing(saveSettings),
      removeSample: writing(removeSample)
    },
    input: {
      searchProducts: filterProducts,
      searchRecords: searchRecords,
      suggest: suggestionsTyped,
      formFigure: formFigureTyped
    },
    // A search box that loses focus with a new text also fires `change`: only its `input` counts.
    change: {
      chooseCategory: filterProducts,
      closingDay: chooseClosingDay,
      picture: choosePicture,
      archiveCount: showArchiveCount,
      restore: writing(restoreBackup, true),
      view: openView,
      memoPaper: function (el) { storePref(MEMOKEY, el.value); }
    },
    // The rows' search texts are made when the box takes focus, before the first keystroke; so
    // are the suggestions' texts of an add form's field.
    focusin: {
      searchRecords: indexRecords,
      suggest: suggestFieldFocused
    },
    // The dialogs' forms; the platform checks a form's fields before it submits it.
    submit: {
      saveRecord: writing(saveRecord),
      saveProduct: writing(saveProduct),
      archiveRecords: writing(function () { archiveRecords($('archiveDate').value); })
    }
  };

  // The handler of an ACTIONS entry.
  function handler(entry) {
    return typeof entry === 'function' ? entry : entry.run;
  }

  // Whether `action` is switched off now, for whichever event it is handled: it writes, and a
  // file is on view, or the stored text is damaged and the action does not mend it.
  function pausedAction(action) {
    return Object.keys(ACTIONS).some(function (kind) {
      return has(ACTIONS[kind], action) && paused(ACTIONS[kind][action]);
    });
  }

  function paused(entry) {
    return entry.writes === true && (Boolean(screen.view) || (unreadable() && !entry.mends));
  }

  // Why writing is paused, for the message of a control switched off: null while it is not.
  function pauseReason() {
    if (screen.view) return sentence('viewLocked');
    return unreadable() ? sentence('damagedLocked') : null;
  }

  function bindEvents() {
    Object.keys(ACTIONS).forEach(function (kind) {
      document.addEventListener(kind, function (e) {
        const el = e.target.closest && e.target.closest('[data-action]');
        const action = el && el.getAttribute('data-action');
        if (!action || !has(ACTIONS[kind], action)) return;
        if (kind === 'submit') e.preventDefault();
        const entry = ACTIONS[kind][action];
        // A control that was switched off (lockView), switched on again by other means.
        if (paused(entry)) {
          alert(screen.view ? VIEW_ONLY : sentence('damagedPaused'));
          return;
        }
        handler(entry)(el, e);
      });
    });

    const root = $('modalRoot');
    // A Bangla keyboard or input method gives Bengali digits, which a number field would drop
    // without a word: typed, committed or pasted, they are entered as the same digits.
    root.addEventListener('beforeinput', function (e) {
      if (e.target.type !== 'number' || !e.cancelable) return;
      const text = e.data != null ? e.data : e.dataTransfer ? e.dataTransfer.getData('text/plain') : '';
      if (!BENGALI_DIGIT.test(text)) return;
      e.preventDefault();
      document.execCommand('insertText', false, westernDigits(text));
    });
    // An input method's composition cannot be cancelled: the field drops the Bengali digits it
    // commits and keeps only what it accepts (the text of the composition's last input). When the
    // composition ends, that remainder is taken back and the whole text entered in ASCII digits
    // at the caret, as if typed.
    let composedText = '';
    root.addEventListener('input', function (e) {
      if (e.target.type === 'number' && e.inputType === 'insertCompositionText') composedText = e.data || '';
    });
    root.addEventListener('compositionend', function (e) {
      const left = composedText;
      composedText = '';
      const text = e.data || '';
      if (e.target.type !== 'number' || !BENGALI_DIGIT.test(text)) return;
      const digits = westernDigits(text);
      if (left === digits) return;
      for (let i = 0; i < left.length; i++) document.execCommand('delete');
      document.execCommand('insertText', false, digits);
    });

    // Groups of long tables coming near the view or leaving it (the event does not bubble).
    if (STATE_EVENT) document.addEventListener('contentvisibilityautostatechange', groupDrawn, true);

    // Paper gets every row: before printing (also a print preview, which the media query
    // announces), the tables on show are filled whole.
    window.addEventListener('beforeprint', fillAll);
    if (window.matchMedia) {
      const paper = window.matchMedia('print');
      if (paper.addEventListener) paper.addEventListener('change', function (e) { if (e.matches) fillAll(); });
    }

    // A suggestion list closes when its field loses focus; a press on the list keeps the focus in
    // the field, so that the click on a suggestion lands.
    root.addEventListener('focusout', function (e) {
      if (e.target.getAttribute('role') === 'combobox') closeSuggestions(e.target);
    });
    root.addEventListener('mousedown', function (e) {
      if (e.target.closest('[role="listbox"]')) e.preventDefault();
    });
    // The memo on paper stays until the printing is over.
    window.addEventListener('afterprint', clearMemo);

    // A page kept in the back-forward cache is no open window of the shop until it is shown again;
    // what other windows wrote meanwhile is drawn then.
    window.addEventListener('pagehide', function (e) {
      if (e.persisted) leavePresence();
    });
    window.addEventListener('pageshow', function (e) {
      if (!e.persisted) return;
      present();
      if (readStored() === dbText) return;
      followStored();
      redraw({ all: true, typed: true });
    });

    // Another window of the application changed the stored data or a preference: follow it. The
    // page on show is drawn from the newest record; an open dialog stays open with what was typed.
    window.addEventListener('storage', function (e) {
      if (e.storageArea !== localStorage) return;
      if (e.key === null || e.key === DBKEY) {
        followStored();
        redraw({ all: true, typed: true });
      }
      if (e.key === null || e.key === THEMEKEY) redraw({ theme: readPref(THEMEKEY) === 'light' ? 'light' : 'dark' });
      if (e.key === null || e.key === LANGKEY) {
        const v = readPref(LANGKEY) || 'bn';
        if (v !== lang) redraw({ lang: v });
      }
      if (has(PREF_PAGES, e.key)) redraw({ pref: e.key });
    });
    // The dialog's keys are taken at the document: after a click on the backdrop focus sits on
    // the body, and Tab from there must still land inside the dialog.
    document.addEventListener('keydown', function (e) {
      if (!screen.dialog) {
        pageScanKey(e);
        return;
      }
      if (e.isComposing) return;
      if (screen.dialog.type === 'sales' && (e.target.id === 'f_product' || e.target.id === 'f_qty') && printable(e)) {
        screen.dialog.keys = keyRun(screen.dialog.keys, e.target.id, e);
      }
      if (billKey(e) || suggestionKey(e) || passFollowedTotal(e)) return;
      if (e.key === 'Escape') {
        e.preventDefault();
        // What was typed is not thrown away without a word; an untouched form closes at once.
        if (!dialogTyped() || confirm(sentence('discardTyped'))) closeModal();
      } else if (e.key === 'Tab') keepFocus(e);
    });
  }

  // A page chosen in the navigation. The drawer closes; a keyboard user stays on the entry (drawn
  // afresh), or, as the drawer closes over it in a narrow window, goes on to the page chosen.
  function choosePage(b) {
    const focused = b === document.activeElement;
    const drawer = $('menuBtn').offsetParent !== null;
    redraw({ to: b.getAttribute('data-page') });
    $('sidebar').classList.remove('show');
    $('menuBtn').setAttribute('aria-expanded', 'false');
    if (focused) (drawer ? $('main') : $('nav').querySelector('.navbtn.active')).focus();
  }

  // A day chosen for the closing: only the closing's figures and the day in its heading are drawn
  // again, from the book's sums.
  // The field then counts as drawn with that day, as a draw of the page would draw it, so that
  // a redraw does not take the day for a value stored meanwhile (keepingTyped).
  function chooseClosingDay(input) {
    if (!/^\d{4}-\d{2}-\d{2}$/.test(input.value)) return; // a day half typed or emptied: the shown day stays
    const day = input.value;
    screen.closingDay = day;
    input.defaultValue = day;
    redraw({ part: 'closing' });
  }

  // ---- Searches ---------------------------------------------------------------------------------

  // Shows the rows of the products that match and hides the others; nothing is built again, and
  // the search box keeps its text and focus.
  function filterProducts() {
    clearAddedNote();
    const list = shownRecord().products;
    const table = $('productTable').querySelector('table');
    const index = catalogueIndex(table, list);
    const text = searchKey($('productSearch').value);
    const cat = $('catFilter').value;
    const keys = index.keys;
    showRows(table, index.count, function (i) {
      return (cat === '' || list[i].category === cat) && keys[i].indexOf(text) >= 0;
    });
  }

  // The catalogue as the search sees it, for each drawn catalogue table: the product list it was
  // made from, each product's search text (names, company and code joined by spaces, lowered, in
  // one Unicode form) in the order of the table's rows, and how many there are. The rows are every
  // product's, since the table is drawn whole and patched only while no filter is in force (and no
  // row hidden); a patch puts a new list in place, for which the index is made again.
  // Kept in the table's record (see Long tables).
  function catalogueIndex(table, list) {
    const t = tableOf(table);
    let index = t.index;
    if (!index || index.list !== list) {
      index = {
        list: list,
        keys: list.map(function (p) { return fold([p.nameBn, p.nameEn, p.company, p.code].join(' ')); }),
        count: list.length
      };
      t.index = index;
    }
    return index;
  }

  // A typed search text in the form the search texts are kept in (fold), on one line.
  function searchKey(typed) {
    return fold(typed.replace(/\s+/g, ' '));
  }

  // A record's search text: the texts of its cells in `cols`, folded, each on a line of its own so
  // that no match runs from one cell into the next. A product text that is one of a catalogue
  // product's names brings the product's other name with it, so that a sale is found by either.
  // Each cell is folded on its own, as a line of its own: folding keeps lines as lines, so the
  // folded lines make the folded text. A heavy shop's twenty thousand rows hold a few thousand
  // distinct cells (names, products, dates, amounts), each folded once (foldedText). The lines
  // are joined, not added one to another: a joined text is one piece in memory, which the search
  // reads as it is, where a text added up of pieces is first copied into one at the first search.
  function recordKey(cols, r) {
    const lines = new Array(cols.length + 1);
    for (let i = 0; i < cols.length; i++) {
      const c = cols[i];
      const cell = c.key(r);
      const line = cell.indexOf('\n') < 0 ? cell : cell.replace(/\n/g, ' ');
      lines[i] = c.folded ? line : c.distinct ? fold(line) : foldedText(line);
    }
    // After the last cell's line: the product's other names (each on a line), or nothing.
    lines[cols.length] = isRecord(r) ? otherNames(shownRecord().products, r.product) : '';
    return lines.join('\n');
  }

  // For a product text that is one of a catalogue product's names (compared as sellerKey
  // compares), both of that product's names folded, each on a line; otherwise ''. The names are
  // kept with the last catalogue they were read from, and serve any catalogue that holds the very
  // same products: a save copies every list (see workingCopy), so a sale's save hands over a new
  // catalogue array, and folding two thousand products' names again would cost the save more
  // than its whole row.
  const otherNames = (function () {
    let last = null;
    return function (products, text) {
      const key = sellerKey(text);
      if (key === null) return '';
      if (!last || last.products !== products) {
        last = { products: products, names: last && sameMembers(last.products, products) ? last.names : catalogueNames(products) };
      }
      return last.names.get(key) || '';
    };
  })();

  function catalogueNames(products) {
    const names = new Map();
    products.forEach(function (p) {
      if (!isRecord(p)) return;
      const both = [p.nameBn, p.nameEn].map(plain).filter(Boolean).map(fold).join('\n') + '\n';
      [p.nameBn, p.nameEn].forEach(function (name) {
        const k = sellerKey(name);
        if (k !== null && !names.has(k)) names.set(k, both);
      });
    });
    return names;
  }

  // The rows of a record page's tables, for the searches: how many rows a table has, each row's
  // search text in drawn order (read from the records, so that rows still to be written need not
  // be), and how many are shown; kept in the table's record (`index`, see Long tables), up to
  // date by the partial redraws.
  //
  // A record page's texts are made while the page is idle, a few milliseconds at a time from the
  // moment it is drawn, so that the first keystroke finds them made (making twenty thousand at once
  // held an old PC for a third of a second); a search that comes first makes the rest at once. An
  // index is complete once `made` reaches `count`; one still half made is dropped by a change to
  // its table, and made again from the record with the change in it.

  // The records that a record page's table lists, as the record on show holds them now, in drawn
  // order, and its columns.
  function tableSource(table) {
    const t = tableOf(table);
    const records = shownRecord()[t.list];
    return { records: listRows(records, t.list), cols: t.cols };
  }

  // The index of a table of the record page on show, as far as it is made.
  function tableIndex(table) {
    const t = tableOf(table);
    let index = t.index;
    if (!index) {
      const source = tableSource(table);
      const n = source.records.length;
      index = { count: n, keys: new Array(n), made: 0, shown: n, source: source };
      t.index = index;
    }
    return index;
  }

  // Makes the index's texts on from where it stopped, until the time `until` (all of them without).
  function makeKeys(index, until) {
    const source = index.source;
    while (index.made < index.count) {
      const end = until === undefined ? index.count : Math.min(index.count, index.made + 64);
      for (let k = index.made; k < end; k++) index.keys[k] = recordKey(source.cols, source.records[k]);
      index.made = end;
      if (until !== undefined && sliceOver(until)) break;
    }
    if (index.made === index.count) index.source = null;
  }

  // A table of the record page on show: its count of rows and their search texts, all made.
  function rowIndex(table) {
    const index = tableIndex(table);
    makeKeys(index);
    return index;
  }

  function indexSoon() {
    idleTask('index', TUNING.idleBy, indexSlice);
  }

  // One idle slice of the indexes of the record page on show, until `until`. Returns whether work
  // is left.
  function indexSlice(until) {
    if (!pageOf(page).lists) return false;
    let left = false;
    tablesIn($('main')).forEach(function (table) {
      const index = tableIndex(table);
      if (!left) makeKeys(index, until);
      if (index.made < index.count) left = true;
    });
    return left;
  }

  function indexRecords() {
    tablesIn($('main')).forEach(rowIndex);
  }

  // The record page's search: every table on the page shows the rows whose cells hold the text
  // and hides the others; the count beside the box and the note on paper follow.
  function searchRecords() {
    clearAddedNote();
    const text = searchKey($('recordSearch').value);
    tablesIn($('main')).forEach(function (table) {
      const index = rowIndex(table);
      const keys = index.keys;
      index.shown = showRows(table, index.count, function (k) { return keys[k].indexOf(text) >= 0; });
    });
    showCount();
  }

  // "N of M" beside the box, and on paper the search named under the title.
  function showCount() {
    const typed = $('recordSearch').value;
    const record = shownRecord();
    let shown = 0;
    let total = 0;
    tablesIn($('main')).forEach(function (table) {
      const t = tableOf(table);
      const index = t.index;
      const rows = record[t.list].length;
      total += rows;
      shown += index ? index.shown : rows;
    });
    const count = shownText(shown, total);
    $('searchCount').textContent = count;
    $('searchNote').textContent = typed === '' ? '' : tr('searchedFor') + ': \u201C' + typed + '\u201D \u2014 ' + count;
  }

  // ---- Dialogs: the add form --------------------------------------------------------------------

  // One dialog at a time, modal, named by its heading (which its builder gives the id
  // dialogTitle). It takes focus to its first field (or the field `first` names) and closes through
  // its ×, its cancel button, Escape or a successful save, never through the backdrop; focus then
  // goes back to its opener.
  function modal(content, state, first) {
    if (!screen.dialog) screen.opener = document.activeElement;
    screen.dialog = state;
    $('modalRoot').innerHTML = '<div class="modalback"><div class="modal" role="dialog" aria-modal="true" ' +
      'aria-labelledby="dialogTitle">' + content + '</div></div>';
    const field = first ? $(first) : $('modalRoot').querySelector('form input, form select, form textarea');
    if (field) field.focus();
  }

  // Whether a field of the open dialog holds something other than what it opened with.
  function dialogTyped() {
    return Array.prototype.some.call($('modalRoot').querySelectorAll('input, textarea, select'), function (el) {
      if (el.type === 'file') return el.files && el.files.length > 0;
      if (el.tagName === 'SELECT') return Array.prototype.some.call(el.options, function (o) { return o.selected !== o.defaultSelected; });
      return el.value !== el.defaultValue;
    });
  }

  function closeModal() {
    const back = screen.opener;
    screen.dialog = null;
    screen.opener = null;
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

  // The add form of one of the five record lists. The platform's form checks are the only ones:
  // every field required, number fields whole numbers (no step given).
  //
  // At the counter: the product, customer and supplier fields suggest from the catalogue and the
  // lists of people as they are typed in (a listbox under the field, as a combobox of assistive
  // technology); a sale's customer starts as the walk-in customer, shown in its field, so that
  // the form opens on the product. A sale then takes: the product's first letters, Enter (the
  // first suggestion), the quantity, Tab, the amount paid, Enter. The total follows the chosen
  // product's price (a purchase's buying price) times the quantity until it is typed in; the
  // amount paid is never filled in.
  function simpleModal(type) {
    const sale = type === 'sales';
    const grid = RECORD_LISTS[type].fields.map(function (f) {
      const key = f[0];
      const id = 'f_' + key;
      let input;
      if (f[2]) {
        input = '<input id="' + id + '" type="text" required role="combobox" aria-autocomplete="list" aria-expanded="false" ' +
          'aria-controls="' + id + '_list" autocomplete="off" data-action="suggest"' +
          (sale && key === 'customer' ? ' value="' + esc(WALK_IN) + '"' : '') + '>' +
          '<ul id="' + id + '_list" class="suggestions" role="listbox" aria-label="' + esc(tr(key)) + '" hidden></ul>';
      } else {
        const figure = (key === 'qty' || key === 'total') && (type === 'sales' || type === 'purchases');
        input = '<input id="' + id + '" type="' + f[1] + '"' + (figure ? ' data-action="formFigure"' : '') + ' required>';
      }
      return '<div class="field' + (f[2] ? ' suggestfield' : '') + '"><label for="' + id + '">' + esc(tr(key)) + '</label>' +
        input + '</div>';
    }).join('');
    // A sale's bill: its lines, each with the control that takes it off, and its total.
    const bill = !sale ? '' : '<p class="billhint">' + esc(sentence('billHint')) + '</p>' +
      '<div class="billlines" id="billLines" hidden><table class="billtable" aria-label="' + esc(tr('billLines')) + '"><thead><tr>' +
      '<th>' + esc(tr('product')) + '</th><th>' + esc(tr('qty')) + '</th><th>' + esc(tr('billLineTotal')) + '</th><th>' +
      esc(tr('action')) + '</th></tr></thead><tbody></tbody></table>' +
      '<p class="billsum">' + esc(tr('billTotal')) + ': <output id="billTotal" aria-live="polite"></output></p></div>';
    modal('<div class="modalhead"><h3 id="dialogTitle">' + esc(tr('add')) + '</h3>' + closeButton() + '</div>' +
      '<form id="simpleForm" data-action="saveRecord"><div class="formgrid">' + grid + '</div>' + bill +
      '<button class="primary" style="margin-top:12px">' + esc(tr('save')) + '</button></form>',
    { type: type, chosen: null, totalTyped: false, suggest: null, lines: sale ? [] : null, keys: null }, sale ? 'f_product' : null);
  }

  // ---- Dialogs: the add form's suggestions ------------------------------------------------------

  // Each list's suggestion texts, one per record: its texts (RECORD_LISTS' `found`) folded as the searches fold
  // texts, each on a line of its own between line breaks, so that a text that begins a field is
  // found after "\n" and one that ends it before "\n". Kept with the list it was made from.
  const suggestionTexts = new WeakMap();

  function suggestionIndex(from, list) {
    let texts = suggestionTexts.get(list);
    if (!texts) {
      const of = RECORD_LISTS[from].found;
      texts = list.map(function (r) { return isRecord(r) ? '\n' + fold(of(r).map(plain).join('\n')) + '\n' : ''; });
      suggestionTexts.set(list, texts);
    }
    return texts;
  }

  // The positions in `list` of the records whose texts hold `typed` (compared as the searches
  // compare), at most SUGGESTION_COUNT, by what the typed text most likely means: a name or code
  // equal to it, then a name holding it as a whole word, then a word beginning with it, then a
  // name holding it anywhere; each in list order ("চা" is tea before it is rice). Nothing typed:
  // the first records.
  function suggestionsFor(from, list, typed) {
    const texts = suggestionIndex(from, list);
    const text = searchKey(typed);
    const n = TUNING.suggestions;
    if (text === '') return texts.slice(0, n).map(function (t, i) { return i; });
    const tiers = [[], [], [], []];
    for (let i = 0; i < texts.length && tiers[0].length < n; i++) {
      const t = texts[i];
      if (t.indexOf(text) < 0) continue;
      const tier = suggestionTier(t, text);
      if (tiers[tier].length < n) tiers[tier].push(i);
    }
    return tiers[0].concat(tiers[1], tiers[2], tiers[3]).slice(0, n);
  }

  // How a record's suggestion text `t` holds `text`: 0 as a whole field, 1 as a whole word, 2 at
  // a word's beginning, 3 anywhere else.
  function suggestionTier(t, text) {
    if (t.indexOf('\n' + text + '\n') >= 0) return 0;
    let best = 3;
    for (let at = t.indexOf(text); at >= 0 && best > 1; at = t.indexOf(text, at + 1)) {
      const before = t[at - 1];
      const after = t[at + text.length];
      if (before !== '\n' && before !== ' ') continue;
      best = after === '\n' || after === ' ' ? 1 : Math.min(best, 2);
    }
    return best;
  }

  // A product's name as a suggestion puts it in the field: the catalogue's Bengali name, or the
  // English one where it has none, whatever the interface shows, so that a product's records
  // carry one name in both languages.
  function suggestedName(key, r) {
    if (key !== 'product') return plain(r.name);
    return plain(r.nameBn) || plain(r.nameEn);
  }

  // A suggestion's name as the list shows it: a product's in the interface language (or the other
  // where that is empty).
  function shownSuggestion(key, r) {
    if (key !== 'product') return plain(r.name);
    return plain(productName(r)) || plain(r.nameBn) || plain(r.nameEn);
  }

  // One suggestion: a product's name, unit and price (what it sells at, or for a purchase what it
  // is bought at), with the name it puts in the field where that is another; a person's name and
  // phone.
  function suggestionMarkup(id, key, r, at, active, type) {
    let detail;
    if (key === 'product') {
      const fills = suggestedName(key, r);
      detail = (fills !== shownSuggestion(key, r) ? fills + ' \u00B7 ' : '') +
        plain(r.unit) + ' \u00B7 ' + money(type === 'purchases' ? r.buy : r.sell);
    } else {
      detail = plain(r.phone);
    }
    return '<li id="' + id + '_opt' + at + '" role="option" aria-selected="' + (at === active) + '" data-action="takeSuggestion" ' +
      'data-at="' + at + '"><span class="sugname">' + esc(shownSuggestion(key, r)) + '</span> <span class="sugdetail">' +
      esc(detail) + '</span></li>';
  }

  function suggestFieldFocused(input) {
    const key = input.id.slice(2);
    const from = suggestsFrom(screen.dialog.type, key);
    suggestionIndex(from, db[from]);
    // The walk-in customer, as the form shows it, is replaced by whatever is typed.
    if (input.value !== '' && input.value === input.defaultValue) input.select();
  }

  // Typed in a suggesting field: a product typed after one was chosen is chosen no more (a total
  // that followed its price is taken back), and the suggestions follow the text.
  function suggestionsTyped(input) {
    if (input.id === 'f_product' && screen.dialog.chosen) {
      screen.dialog.chosen = null;
      followTotal();
      showBillTotal();
    }
    showSuggestions(input, false);
  }

  // Shows the suggestions for the field's text (with `evenEmpty`, also for no text), the first one
  // active; closes the list when there are none.
  function showSuggestions(input, evenEmpty) {
    const state = screen.dialog;
    const key = input.id.slice(2);
    const from = suggestsFrom(state.type, key);
    const list = db[from];
    const found = input.value.trim() === '' && !evenEmpty ? [] : suggestionsFor(from, list, input.value);
    if (!found.length) {
      closeSuggestions(input);
      return;
    }
    state.suggest = { id: input.id, key: key, records: found.map(function (i) { return list[i]; }), active: 0 };
    const box = $(input.id + '_list');
    box.innerHTML = state.suggest.records.map(function (r, at) {
      return suggestionMarkup(input.id, key, r, at, 0, state.type);
    }).join('');
    box.hidden = false;
    input.setAttribute('aria-expanded', 'true');
    input.setAttribute('aria-activedescendant', input.id + '_opt0');
  }

  function closeSuggestions(input) {
    const box = $(input.id + '_list');
    if (box && !box.hidden) {
      box.hidden = true;
      box.innerHTML = '';
    }
    input.setAttribute('aria-expanded', 'false');
    input.removeAttribute('aria-activedescendant');
    const state = screen.dialog;
    if (state && state.suggest && state.suggest.id === input.id) state.suggest = null;
  }

  function activateSuggestion(input, at) {
    const s = screen.dialog.suggest;
    const n = s.records.length;
    s.active = (at + n) % n;
    $(input.id + '_list').querySelectorAll('[role="option"]').forEach(function (li, i) {
      li.setAttribute('aria-selected', String(i === s.active));
      if (i === s.active) li.scrollIntoView({ block: 'nearest' });
    });
    input.setAttribute('aria-activedescendant', input.id + '_opt' + s.active);
  }

  // The suggestion `at` of the open list goes into its field; a product becomes the chosen one,
  // whose price the total follows. Focus moves on to the next field.
  function takeSuggestion(at) {
    const state = screen.dialog;
    const s = state && state.suggest;
    if (!s || !s.records[at]) return;
    const input = $(s.id);
    const r = s.records[at];
    input.value = suggestedName(s.key, r);
    closeSuggestions(input);
    if (s.key === 'product') {
      state.chosen = r;
      followTotal();
      showBillTotal();
    }
    const fields = Array.prototype.slice.call(input.form.elements);
    const next = fields[fields.indexOf(input) + 1];
    if (next) next.focus();
  }

  // The keys of a suggesting field: Down and Up open the list or move through it, Enter takes the
  // active suggestion, Escape closes the list (and only the list). Returns whether it took the key.
  function suggestionKey(e) {
    const input = e.target;
    if (!input.getAttribute || input.getAttribute('role') !== 'combobox' || e.altKey || e.ctrlKey || e.metaKey) return false;
    const s = screen.dialog.suggest;
    const open = Boolean(s && s.id === input.id);
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      if (!open) {
        showSuggestions(input, true);
        if (e.key === 'ArrowUp' && screen.dialog.suggest) activateSuggestion(input, -1);
      } else {
        activateSuggestion(input, s.active + (e.key === 'ArrowDown' ? 1 : -1));
      }
      return true;
    }
    if (!open) return false;
    if (e.key === 'Enter') {
      e.preventDefault();
      takeSuggestion(s.active);
      return true;
    }
    if (e.key === 'Escape') {
      e.preventDefault();
      closeSuggestions(input);
      return true;
    }
    return false;
  }

  // ---- Dialogs: the figures, the bill and the save ----------------------------------------------

  // Typed in the quantity or the total: a total typed in is the shopkeeper's from then on, and
  // never changed again; a quantity moves a total that follows the price. A sale's bill total
  // follows both.
  function formFigureTyped(input) {
    if (input.id === 'f_total') screen.dialog.totalTyped = true;
    else followTotal();
    showBillTotal();
  }

  // Whether the total shows the chosen product's price times the quantity, not typed in.
  function totalFollows() {
    const state = screen.dialog;
    return Boolean(state && state.chosen && !state.totalTyped && $('f_total') && $('f_total').value !== '');
  }

  // Sets the total, while it is not typed in, to the chosen product's price (for a purchase, its
  // buying price) times the quantity, in whole taka as the field takes them; empty without a
  // chosen product with a price, or without a quantity.
  function followTotal() {
    const state = screen.dialog;
    const total = $('f_total');
    if (!state || state.totalTyped || !total) return;
    const p = state.chosen;
    const price = p ? Number(state.type === 'purchases' ? p.buy : p.sell) : NaN;
    const qty = $('f_qty').value;
    total.value = price > 0 && qty !== '' && isFinite(Number(qty)) ? String(Math.round(price * Number(qty))) : '';
  }

  // Tab from a sale's quantity passes over a total that follows the price, to the field after it
  // (Shift+Tab from there comes back to it). A purchase's total is the supplier's bill, which the
  // price only guesses: Tab goes to it. Returns whether it took the key.
  function passFollowedTotal(e) {
    if (e.key !== 'Tab' || e.shiftKey || e.target.id !== 'f_qty' || screen.dialog.type !== 'sales' || !totalFollows()) return false;
    const fields = Array.prototype.slice.call(e.target.form.elements);
    const next = fields[fields.indexOf($('f_total')) + 1];
    if (!next) return false;
    e.preventDefault();
    next.focus();
    return true;
  }

  // A sale's bill of several items. The sale form holds the line being typed (product, quantity
  // and total, as a sale of one line has them) and the lines already on the bill
  // (screen.dialog.lines: { product, chosen, qty, total, totalTyped }), listed under the fields
  // with the bill's total; the customer and the amount paid are the whole bill's.
  //   - Enter in the quantity puts the line being typed on the bill, and the product field is
  //     next; Tab and the amount paid, and Enter, save the bill (the line being typed with it).
  //     A sale of one line is saved with the same keys as ever.
  //   - A scan (a product's code typed faster than anyone types, and Enter) in the product or the
  //     quantity field puts that product on the bill at once, one of it, after the line being
  //     typed; the same product scanned again is one more of its line.
  //   - Saved, every line is a sale of its own, exactly as a sale is stored, appended as
  //     consecutive sales in one change, their ids one millisecond apart (clockIds); the amount
  //     paid goes to the lines in order, each paid in full until it runs out, and what is paid
  //     over the bill's total is change, on the last line, as its negative due.
  // Which sales form a bill is told by the records alone (billOf): the sales of one bill stand
  // together in the list, one millisecond apart, with the same customer and date, and no sale
  // saved on its own ever takes the millisecond after the sale before it (clockIds).

  // The line being typed: null when its three fields are empty.
  function typedLine() {
    const state = screen.dialog;
    const product = $('f_product').value;
    const qty = $('f_qty').value;
    const total = $('f_total').value;
    if (product.trim() === '' && qty === '' && total === '') return null;
    return { product: product, chosen: state.chosen, qty: qty, total: total, totalTyped: state.totalTyped };
  }

  function lineComplete(l) {
    return Boolean(l) && l.product.trim() !== '' && l.qty !== '' && isFinite(Number(l.qty)) && l.total !== '' && isFinite(Number(l.total));
  }

  // Empties the line being typed for the next one.
  function clearLine() {
    const state = screen.dialog;
    ['f_product', 'f_qty', 'f_total'].forEach(function (id) { $(id).value = ''; });
    closeSuggestions($('f_product'));
    state.chosen = null;
    state.totalTyped = false;
  }

  // Puts the line being typed on the bill, once its figures hold (see figuresHold); the product
  // field is next. Returns whether it did.
  function addLine() {
    const state = screen.dialog;
    const l = typedLine();
    if (!lineComplete(l) || !lineFiguresHold()) return false;
    state.lines.push({ product: l.product, chosen: l.chosen, qty: Number(l.qty), total: Number(l.total), totalTyped: l.totalTyped });
    clearLine();
    showBill();
    announce(fill(sentence('billAdded'), { what: l.product, qty: countText(Number(l.qty)) }));
    $('f_product').focus();
    return true;
  }

  // A product scanned in the sale form: the line being typed goes on the bill first (a product
  // without a quantity, or with the scan in its quantity, is one of it); then the scanned product
  // is one more of its line, or a line of its own, one of it, at its price.
  function scannedInForm(p) {
    const state = screen.dialog;
    const l = typedLine();
    if (l && l.product.trim() !== '') {
      const qty = $('f_qty');
      if (qty.value === '' || plain(p.code).trim() === qty.value.trim()) {
        qty.value = '1';
        followTotal();
      }
      if (!addLine()) return;
    } else if (l) {
      clearLine();
    }
    const same = state.lines.find(function (x) { return x.chosen === p && !x.totalTyped; });
    const price = Number(p.sell);
    if (same) {
      same.qty += 1;
      if (price > 0) same.total = Math.round(price * same.qty);
    } else {
      state.lines.push({ product: suggestedName('product', p), chosen: p, qty: 1, total: price > 0 ? Math.round(price) : 0, totalTyped: false });
    }
    clearLine();
    showBill();
    announce(fill(sentence('billAdded'), { what: suggestedName('product', p), qty: countText(same ? same.qty : 1) }));
    $('f_product').focus();
  }

  function removeLine(el) {
    const state = screen.dialog;
    const at = Number(el.getAttribute('data-line'));
    const gone = state.lines.splice(at, 1)[0];
    if (!gone) return;
    showBill();
    announce(fill(sentence('billRemoved'), { what: gone.product }));
    const next = $('billLines').querySelectorAll('[data-action="removeLine"]');
    (next[Math.min(at, next.length - 1)] || $('f_product')).focus();
  }

  // The lines on the bill under the fields, and its total. While lines are on it, the line being
  // typed may stay empty: its fields are required only on a bill of none.
  function showBill() {
    const state = screen.dialog;
    const box = $('billLines');
    if (!box) return;
    const rows = state.lines.map(function (l, i) {
      return '<tr><td>' + esc(l.product) + '</td><td>' + esc(countText(l.qty)) + '</td><td>' + esc(money(l.total)) + '</td><td>' +
        '<button type="button" class="ghost" data-action="removeLine" data-line="' + i + '" aria-label="' +
        esc(fill(sentence('removeLineOf'), { what: l.product })) + '">' + esc(tr('removeLine')) + '</button></td></tr>';
    }).join('');
    box.hidden = !state.lines.length;
    box.querySelector('tbody').innerHTML = rows;
    ['f_product', 'f_qty', 'f_total'].forEach(function (id) { $(id).required = !state.lines.length; });
    showBillTotal();
  }

  // The bill's total: its lines, and the line being typed once it is complete.
  function billTotal() {
    const state = screen.dialog;
    let total = 0;
    (state.lines || []).forEach(function (l) { total += l.total; });
    const l = typedLine();
    if (lineComplete(l)) total += Number(l.total);
    return total;
  }

  function showBillTotal() {
    const out = $('billTotal');
    const lines = screen.dialog && screen.dialog.lines;
    if (out && lines && lines.length) out.textContent = money(billTotal());
  }

  // The amount paid on a bill whose lines come to `totals`, line by line: each line is paid in
  // full until the payment runs out; the last line takes what is left, which is more than its
  // total when more was paid than the bill's (the change, as its negative due).
  function splitPayment(totals, paid) {
    let left = paid;
    return totals.map(function (t, i) {
      if (i === totals.length - 1) return left;
      const part = Math.max(0, Math.min(t, left));
      left -= part;
      return part;
    });
  }

  // A run of keys typed into one place (`where`: a field's id, or 'page' with no form open), to
  // tell a scan from typing: the keys' text and the times of the first and the last (the keys'
  // own times, whatever the page's clocks say). A key after a pause of 4 × TUNING.scanGap starts
  // a run afresh. A scan is a product's code, typed whole by the run, at least TUNING.scanLeast
  // keys long at no more than TUNING.scanGap ms a key on average, then Enter.
  function keyRun(run, where, e) {
    const now = e.timeStamp;
    if (!run || run.where !== where || now - run.last > 4 * TUNING.scanGap) return { where: where, text: e.key, first: now, last: now };
    run.text += e.key;
    run.last = now;
    return run;
  }

  // The product that `text` scans as, typed by `run` into `where`, or null.
  function scanOf(run, where, text) {
    if (!run || run.where !== where || run.text.length < TUNING.scanLeast || run.text.length < text.length) return null;
    if ((run.last - run.first) / (run.text.length - 1) > TUNING.scanGap) return null;
    return productByCode(text);
  }

  function printable(e) {
    return e.key.length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey;
  }

  function productByCode(text) {
    if (text === '') return null;
    return db.products.find(function (q) { return isRecord(q) && plain(q.code).trim() === text; }) || null;
  }

  // The sale form's keys for its bill: Enter after a scan in the product or quantity field, and
  // Enter in the quantity. Returns whether it took the key.
  function billKey(e) {
    const state = screen.dialog;
    if (state.type !== 'sales' || e.key !== 'Enter' || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return false;
    const input = e.target;
    if (input.id !== 'f_product' && input.id !== 'f_qty') return false;
    const p = scanOf(state.keys, input.id, input.value.trim());
    state.keys = null;
    if (p) {
      e.preventDefault();
      // The product field's whole text is the scan's: no product of a line being typed.
      if (input.id === 'f_product') {
        input.value = '';
        state.chosen = null;
      }
      scannedInForm(p);
      return true;
    }
    if (input.id !== 'f_qty') return false;
    e.preventDefault();
    // A line not yet complete: the form says what is missing, as a save would.
    if (!addLine() && !lineComplete(typedLine())) askForLine();
    return true;
  }

  // The platform's word on what the line being typed lacks, its fields required for the moment.
  function askForLine() {
    ['f_product', 'f_qty', 'f_total'].forEach(function (id) { $(id).required = true; });
    $('simpleForm').reportValidity();
    showBill();
  }

  // A scan on the sales page while no form is open (focus on the add button after a save): its
  // keys are gathered at the document, and its Enter opens the sale form with that product on the
  // bill instead of an empty form.
  const pageScan = { run: null };
  function pageScanKey(e) {
    if (screen.dialog || page !== 'sales' || e.isComposing || e.ctrlKey || e.altKey || e.metaKey) return;
    const t = e.target;
    if (t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.tagName === 'SELECT')) return;
    if (printable(e)) {
      pageScan.run = keyRun(pageScan.run, 'page', e);
      return;
    }
    if (e.key !== 'Enter') return;
    const run = pageScan.run;
    pageScan.run = null;
    // The scanner's Enter follows its last key at once.
    const p = run && e.timeStamp - run.last <= 4 * TUNING.scanGap ? scanOf(run, 'page', run.text.trim()) : null;
    if (!p || pausedAction('addRecord')) return;
    e.preventDefault();
    simpleModal('sales');
    scannedInForm(p);
  }

  function saveRecord() {
    const type = screen.dialog.type;
    if (type === 'sales') {
      saveBill();
      return;
    }
    if (!figuresHold(type)) return;
    const rec = { id: '', date: today() };
    RECORD_LISTS[type].fields.forEach(function (f) {
      const text = $('f_' + f[0]).value;
      rec[f[0]] = f[1] === 'number' ? Number(text) : text;
    });
    saveFromDialog(function (d) {
      rec.id = clockId(type.charAt(0).toUpperCase(), d[type]);
      d[type].push(rec);
      return appended(type, d[type].length - 1);
    });
  }

  // A sale of the lines on the bill and the line being typed (a sale of one line: that line
  // alone), in one change.
  function saveBill() {
    const state = screen.dialog;
    const l = typedLine();
    if (l && !lineComplete(l)) {
      askForLine();
      return;
    }
    const lines = state.lines.concat(l ? [{ product: l.product, qty: Number(l.qty), total: Number(l.total) }] : []);
    if (!lines.length || !figuresHold('sales', billTotal())) return;
    const customer = $('f_customer').value;
    const paid = splitPayment(lines.map(function (x) { return x.total; }), Number($('f_paid').value));
    const date = today();
    const recs = lines.map(function (x, i) {
      return { id: '', date: date, customer: customer, product: x.product, qty: x.qty, total: x.total, paid: paid[i] };
    });
    saveFromDialog(function (d) {
      const ids = clockIds('S', d.sales, recs.length);
      recs.forEach(function (r, i) {
        r.id = ids[i];
        d.sales.push(r);
      });
      return appended('sales', d.sales.length - recs.length, recs.length);
    });
  }

  // The add form's figures that a scan can land in (a scanner types a product's code and Enter,
  // faster than anyone types), and the most each can be in a grocery's sale or purchase.
  const FIGURE_LIMITS = { qty: 10000, total: 100000000, paid: 100000000 };

  // Whether the form's figures can be saved: one that is a product's code is refused in words (the
  // field emptied and focused, the total following again), and one beyond its limit is saved only
  // when the shopkeeper says so. `total`: a bill's total, against which the amount paid is
  // weighed (the total field's own without).
  function figuresHold(type, total) {
    const fields = RECORD_LISTS[type].fields.map(function (f) { return f[0]; }).filter(function (k) { return has(FIGURE_LIMITS, k); });
    if (!fieldsHold(fields)) return false;
    // A zero too many in the paid amount: more than twice the total, and over ৳ 100 more (a total
    // below zero, money handed back, is the shopkeeper's own).
    if (type === 'sales') {
      const sum = total === undefined ? Number($('f_total').value) : total;
      const paid = Number($('f_paid').value);
      if (sum >= 0 && paid > 2 * sum && paid - sum > PAID_SLIP && !confirm(fill(sentence('paidFarAbove'), {
        paid: money(paid), total: money(sum), change: money(paid - sum)
      }))) {
        $('f_paid').focus();
        return false;
      }
    }
    return true;
  }

  // The figures of the line being typed, as figuresHold weighs them, before it goes on the bill.
  function lineFiguresHold() {
    return fieldsHold(['qty', 'total']);
  }

  function fieldsHold(fields) {
    for (let n = 0; n < fields.length; n++) {
      const input = $('f_' + fields[n]);
      const text = input.value.trim();
      const p = productByCode(text);
      if (!p) continue;
      alert(fill(sentence('figureIsCode'), { text: text, what: productName(p), field: tr(fields[n]) }));
      input.value = '';
      if (fields[n] === 'qty') followTotal();
      input.focus();
      return false;
    }
    for (let n = 0; n < fields.length; n++) {
      const input = $('f_' + fields[n]);
      if (input.value === '') continue;
      const v = Number(input.value);
      if (!(Math.abs(v) > FIGURE_LIMITS[fields[n]])) continue;
      const limit = fields[n] === 'qty' ? countText(FIGURE_LIMITS.qty) : money(FIGURE_LIMITS[fields[n]]);
      if (confirm(fill(sentence('figureTooLarge'), { field: tr(fields[n]), text: countText(v), limit: limit }))) continue;
      input.focus();
      return false;
    }
    return true;
  }

  // Paid this much over the total, and over twice it, is more likely a slip than change to hand back.
  const PAID_SLIP = 100;

  // `n` ids of `prefix` and the millisecond clock, one millisecond apart, made in the change
  // (under the lock, against the newest record): where `list` holds one of them already (two
  // windows saving in the same millisecond), the clock is moved on a millisecond at a time until
  // all are unique in the list. The first never falls one millisecond after the last record's
  // id: only the sales of one bill stand one millisecond apart (billOf).
  function clockIds(prefix, list, n) {
    let ms = Date.now();
    // The ids the clock could run into: those of `prefix` from now on (usually none, or a few).
    const taken = new Set();
    for (let i = 0; i < list.length; i++) {
      const r = list[i];
      if (r && typeof r.id === 'string' && idTime(prefix, r.id) >= ms) taken.add(r.id);
    }
    const last = list.length ? list[list.length - 1] : null;
    const after = isRecord(last) ? idTime(prefix, last.id) : NaN;
    for (;;) {
      let free = ms !== after + 1;
      for (let k = 0; free && k < n; k++) free = !taken.has(prefix + (ms + k));
      if (free) break;
      ms++;
    }
    const ids = [];
    for (let k = 0; k < n; k++) ids.push(prefix + (ms + k));
    return ids;
  }

  function clockId(prefix, list) {
    return clockIds(prefix, list, 1)[0];
  }

  // The millisecond of a clock id of `prefix`, or NaN.
  const CLOCK_DIGITS = /^\d+$/;
  function idTime(prefix, id) {
    if (typeof id !== 'string' || !id.startsWith(prefix)) return NaN;
    const digits = id.slice(prefix.length);
    return CLOCK_DIGITS.test(digits) ? Number(digits) : NaN;
  }

  // The bill that sale `i` of `sales` is a line of: [first, last] positions of the sales that
  // stand together with it, each one millisecond after the one before, of the same customer and
  // date. A sale saved on its own is a bill of one.
  function billOf(sales, i) {
    const joined = function (a, b) {
      return isRecord(a) && isRecord(b) && idTime('S', b.id) === idTime('S', a.id) + 1 && a.customer === b.customer && a.date === b.date;
    };
    let first = i;
    let last = i;
    while (first > 0 && joined(sales[first - 1], sales[first])) first--;
    while (last < sales.length - 1 && joined(sales[last], sales[last + 1])) last++;
    return [first, last];
  }

  // Saves the open dialog's change once: a second Save while the first runs does nothing. The
  // dialog stays open, with what was typed, until the save is done, and closes when it succeeded
  // (if it is still the dialog on show). Resolves as `apply` does (a second Save: nothing to do).
  async function saveFromDialog(change) {
    const owner = screen.dialog;
    if (owner.saving) return changeResult('none');
    owner.saving = true;
    try {
      return await apply(change, function () {
        if (screen.dialog === owner) closeModal();
      });
    } finally {
      owner.saving = false;
    }
  }

  // ---- Dialogs: the product editor --------------------------------------------------------------

  // A product's id as the text its buttons carry in `data-id` (absent ids draw as empty).
  function idText(v) {
    return v == null ? '' : String(v);
  }

  function findProduct(id) {
    return db.products.find(function (p) { return idText(p.id) === id; });
  }

  // Once deleted, focus goes where the deleted row's controls stood: the edit button of the row that
  // took its place, or of the row before it when it was the last, or the add button when none is
  // left (the page's work area where the page has none).
  async function deleteProduct(id, control) {
    if (!confirm('Delete product?')) return; // in English in both languages: see KEPT ON PURPOSE
    const row = control && control.closest('tr');
    const table = row && row.closest('table');
    const at = table ? Array.prototype.indexOf.call(table.querySelectorAll('tbody tr:not([hidden])'), row) : -1;
    const deleted = await apply(function (d) {
      const indices = [];
      d.products = d.products.filter(function (p, i) {
        if (idText(p.id) !== id) return true;
        indices.push(i);
        return false;
      });
      return removed('products', indices);
    });
    if (deleted.status !== 'saved' || at < 0) return;
    const rows = Array.prototype.filter.call($('main').querySelectorAll('table tbody tr:not([hidden])'), function (tr) {
      return tr.querySelector('.editp');
    });
    const next = rows[Math.min(at, rows.length - 1)];
    const target = next ? next.querySelector('.editp') : $('addProduct');
    (target || $('main')).focus();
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
      // Each name field labelled in its own language, in both: see KEPT ON PURPOSE.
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
      label('pimg', tr('image')) + '<input id="pimg" type="file" data-action="picture" accept="image/*">' +
        '<img id="imgprev" class="previewimg" src="' + esc(rec.image) + '" alt="' + esc(productName(rec) || tr('image')) + '">' +
        '<button type="button" class="ghost" id="premove" data-action="removePicture">' + esc(tr('removePicture')) + '</button>'
    ].map(function (f) { return '<div class="field">' + f + '</div>'; }).join('');
    modal('<div class="modalhead"><h3 id="dialogTitle">' + esc(tr(named ? 'edit' : 'addProduct')) + '</h3>' +
      closeButton() + '</div>' +
      '<form id="productForm" data-action="saveProduct"><div class="formgrid">' + grid + '</div>' +
      '<div class="toolbar" style="margin-top:14px">' +
      '<button type="submit" class="primary">' + esc(tr('save')) + '</button>' +
      '<button type="button" class="ghost close2" data-action="closeDialog">' + esc(tr('cancel')) + '</button>' +
      '</div></form>', { rec: rec, picture: rec.image, isNew: !p, shown: {}, picks: {} });
  }

  function saveProduct() {
    const state = screen.dialog;
    if (state.saving) return;
    const text = function (id) { return $(id).value; };
    const number = function (id) { return Number($(id).value); }; // an emptied input gives 0
    const typed = {
      nameBn: text('pbn'), nameEn: text('pen'), category: text('pcat'), company: text('pcompany'),
      code: text('pcode'), unit: text('punit'), qty: number('pqty'), min: number('pmin'),
      buy: number('pbuy'), sell: number('psell'), expiry: text('pexp'), note: text('pnote'),
      image: state.picture
    };
    if (state.isNew && !state.twiceAsked) {
      const same = sameProduct(db.products, typed);
      if (same && !confirm(fill(sentence('productTwice'), { what: plain(productName(same)) || plain(same.nameBn) || plain(same.nameEn) }))) return;
      state.twiceAsked = Boolean(same);
    }
    // The choices made between this editor's value and another window's, where it was asked.
    Object.keys(state.shown || {}).forEach(function (k) {
      const pick = $('productForm').querySelector('input[name="pick_' + k + '"]:checked');
      if (pick) state.picks[k] = pick.value;
    });
    // A refused save leaves the dialog open with what was typed, the data as it was. A product
    // that another window deleted meanwhile is not brought back: the dialog closes with a message.
    saveEdited(state, typed).then(function (result) {
      if (result.status === 'conflict' && screen.dialog === state) showConflicts(state, result.conflicts);
    });
  }

  // The catalogue's product that a new one repeats: the same name in either language (compared as
  // the searches compare) or the same code; undefined for none.
  function sameProduct(products, p) {
    const key = function (v) { return searchKey(plain(v)); };
    const names = [key(p.nameBn), key(p.nameEn)].filter(Boolean);
    const code = key(p.code);
    return products.find(function (q) {
      if (!isRecord(q)) return false;
      return names.indexOf(key(q.nameBn)) >= 0 || names.indexOf(key(q.nameEn)) >= 0 || (code !== '' && key(q.code) === code);
    });
  }

  // Whether two field values are the same value (numbers, texts, or anything JSON can write).
  function sameValue(a, b) {
    return a === b || (a !== a && b !== b) || JSON.stringify(a) === JSON.stringify(b);
  }

  // A record's copy, every member kept as a member (a member named "__proto__" too).
  function copyRecord(r) {
    const copy = {};
    Object.keys(r).forEach(function (k) { setMember(copy, k, r[k]); });
    return copy;
  }

  // Applies onto the product as it now stands only the fields that this editor changed, measured
  // against the product as the editor showed it (`state.rec`). A field that another window changed
  // meanwhile to another value than this editor's is not decided here: nothing is saved, the
  // result names those fields (conflicted), and the shopkeeper chooses, field by field, which
  // value stays.
  function saveEdited(state, typed) {
    return saveFromDialog(function (d) {
      const id = idText(state.rec.id);
      const at = d.products.findIndex(function (q) { return idText(q.id) === id; });
      if (at < 0 && !state.isNew) return nothingToDo(PRODUCT_GONE);
      if (at < 0) {
        const rec = clone(state.rec);
        Object.keys(typed).forEach(function (k) { rec[k] = typed[k]; });
        d.products.push(rec);
        return appended('products', d.products.length - 1);
      }
      const now = d.products[at];
      // The stored product's copy, so that fields the editor does not show are kept, in their order.
      const rec = copyRecord(now);
      const conflicts = [];
      Object.keys(typed).forEach(function (k) {
        if (sameValue(typed[k], state.rec[k])) return; // not changed here
        const theirs = now[k];
        if (!sameValue(theirs, state.rec[k]) && !sameValue(theirs, typed[k])) {
          const asked = has(state.shown, k) && sameValue(state.shown[k], theirs) && has(state.picks, k);
          if (!asked) {
            conflicts.push({ key: k, theirs: theirs, mine: typed[k] });
            return;
          }
          if (state.picks[k] === 'theirs') return;
        }
        rec[k] = typed[k];
      });
      if (conflicts.length) return conflicted(conflicts);
      d.products[at] = rec;
      return replaced('products', at);
    });
  }

  // The editor's label of each field it saves, for the choice between two values.
  const EDITOR_FIELDS = {
    nameBn: function () { return 'বাংলা নাম'; }, nameEn: function () { return 'English Name'; }, // see KEPT ON PURPOSE
    category: function () { return tr('category'); }, company: function () { return tr('company'); },
    code: function () { return tr('code'); }, unit: function () { return tr('unit'); },
    qty: function () { return tr('qty'); }, min: function () { return tr('minStock'); },
    buy: function () { return tr('buy'); }, sell: function () { return tr('price'); },
    expiry: function () { return tr('expiryDate'); }, note: function () { return tr('note'); },
    image: function () { return tr('image'); }
  };

  function fieldValueText(k, v) {
    if (k === 'image') return typeof v === 'string' && /^data:/i.test(v) ? tr('chosenPicture') : v;
    if (k === 'category') return catName(v);
    return v == null ? '' : String(v);
  }

  // Shows, above the editor's buttons, each field that another window changed to another value
  // than the one typed here, with both values; the next Save keeps the one chosen for each.
  function showConflicts(state, conflicts) {
    state.shown = state.shown || {};
    conflicts.forEach(function (c) { state.shown[c.key] = c.theirs; });
    const items = conflicts.map(function (c) {
      const choice = function (value, label, shown) {
        return '<label><input type="radio" name="pick_' + c.key + '" value="' + value + '" required> ' +
          esc(label) + ': <b>' + esc(fieldValueText(c.key, shown)) + '</b></label>';
      };
      return '<fieldset class="conflict"><legend>' + esc(EDITOR_FIELDS[c.key]()) + '</legend>' +
        choice('theirs', tr('theirValue'), c.theirs) + choice('mine', tr('myValue'), c.mine) + '</fieldset>';
    }).join('');
    const form = $('productForm');
    const old = form.querySelector('.conflicts');
    if (old) old.remove();
    form.querySelector('.toolbar').insertAdjacentHTML('beforebegin',
      '<div class="conflicts" role="alert"><p>' + esc(tr('changedMeanwhile')) + '</p>' + items + '</div>');
    form.querySelector('.conflicts input').focus();
  }

  // ---- Pictures ---------------------------------------------------------------------------------

  // A chosen file becomes the pending picture once read and made small, unless its dialog has been
  // closed meanwhile, or the picture was chosen again or removed since (`choice`: the newest
  // choice counts). A file that does not decode as a picture is refused; one that cannot be read
  // changes nothing.
  async function choosePicture(input) {
    const file = input.files && input.files[0];
    if (!file) return;
    const owner = screen.dialog;
    const choice = owner.choice = {};
    let picture;
    try {
      picture = await smallPicture(await readDataURL(file));
    } catch (e) {
      return;
    }
    if (screen.dialog !== owner || owner.choice !== choice) return;
    if (picture === null) {
      input.value = '';
      alert(NOT_A_PICTURE);
      return;
    }
    owner.picture = picture;
    $('imgprev').src = picture;
  }

  // The product editor's picture gives way to the illustration of the category chosen; a file
  // still being read no longer counts. The dialog stays the same dialog, so that a save running
  // meanwhile still closes it.
  function removePicture() {
    const state = screen.dialog;
    const cat = $('pcat').value;
    const picture = has(CATEGORY_PICTURES, cat) ? CATEGORY_PICTURES[cat] : NEW_PICTURE;
    state.choice = null;
    state.picture = picture;
    $('pimg').value = '';
    $('imgprev').src = picture;
  }

  // Resolves with the file's contents as a data URL; rejects when the file cannot be read.
  function readDataURL(file) {
    return new Promise(function (resolve, reject) {
      const reader = new FileReader();
      reader.onload = function () { resolve(reader.result); };
      reader.onerror = function () { reject(reader.error); };
      reader.readAsDataURL(file);
    });
  }

  // The picture of a data URL as it is stored: scaled to cover the largest place it is drawn in,
  // encoded within the budget (encodePicture). A file that is already within the budget and no
  // larger than that stays as it is. Resolves with the data URL, or with null when the file is
  // not a picture.
  function smallPicture(url) {
    return new Promise(function (resolve) {
      const img = new Image();
      img.onerror = function () { resolve(null); };
      img.onload = function () {
        const w = img.naturalWidth;
        const h = img.naturalHeight;
        if (!w || !h) {
          resolve(null);
          return;
        }
        const small = encodePicture(img, w, h);
        resolve(url.length <= PICTURE_BUDGET && url.length <= small.length ? url : small);
      };
      img.src = url;
    });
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

  // The stored pictures over the budget, each re-encoded by the picture rule: stored text ->
  // { done, small, promise }, where `small` is the smaller text, or null where it does not decode
  // or comes out no smaller. What a picture shrinks to depends on the picture alone, so an entry
  // cannot go stale. The entries last the page's life: a shop has few pictures over the budget.
  const shrinking = new Map();

  function isShrunk(url) {
    const entry = shrinking.get(url);
    return Boolean(entry && entry.done);
  }

  // The smaller text of a stored picture, once counted; null or undefined where there is none.
  function shrunkOf(url) {
    const entry = typeof url === 'string' ? shrinking.get(url) : undefined;
    return entry && entry.done ? entry.small : undefined;
  }

  // Re-encodes `pictures` one after another; resolves when all are counted.
  async function shrinkEach(pictures) {
    for (let i = 0; i < pictures.length; i++) {
      const url = pictures[i];
      let entry = shrinking.get(url);
      if (!entry) {
        entry = { done: false, small: null, promise: null };
        entry.promise = smallPicture(url).then(function (small) {
          entry.small = small !== null && small.length < url.length ? small : null;
          entry.done = true;
        });
        shrinking.set(url, entry);
      }
      await entry.promise;
    }
  }

  // Counts in the background, then draws the offer again if the backup page is still on show.
  async function countShrinking(pictures) {
    await shrinkEach(pictures);
    redraw({ part: 'shrink' });
  }

  // The characters that replacing every shrinkable picture of `record` frees.
  function shrinkFrees(record) {
    let freed = 0;
    record.products.forEach(function (p) {
      const small = p ? shrunkOf(p.image) : undefined;
      if (small) freed += p.image.length - small.length;
    });
    return freed;
  }

  // Every stored picture over the budget re-encoded by the picture rule, in one change: one write,
  // refused whole when storage refuses it. A picture that does not decode stays as it is.
  async function shrinkPictures() {
    const newest = recordFrom(readStored());
    await shrinkEach(oversizePictures(newest));
    if (!shrinkFrees(newest)) return;
    // Counted as the offer counts them: each stored picture once, however many products show it.
    const pictures = new Set();
    let freed = 0;
    await apply(function (d) {
      d.products.forEach(function (p, i) {
        const small = p ? shrunkOf(p.image) : undefined;
        if (!small) return;
        pictures.add(p.image);
        freed += p.image.length - small.length;
        const copy = copyRecord(p); // the record as it was stays as it was
        copy.image = small;
        d.products[i] = copy;
      });
      return wholeRecord('shrink');
    }, function () {
      alert(fill(counted('shrunkOne', 'shrunk', pictures.size), { chars: countText(freed) }));
    });
  }

  // ---- The cash memo ----------------------------------------------------------------------------

  // A sale's cash memo goes to paper on its own: the memo is put after the frame, the body marked
  // `memoprint` (on paper only the memo shows, styles.css), and the browser's print opened. Roll
  // paper is as long as the memo: its height, laid out off screen at the paper's width, becomes
  // the page length (--memo-length on the root, which the memo's @page reads). All of it stays
  // until the printing is over (afterprint), and a page printed from its heading clears it first.
  function printMemo(el) {
    const record = shownRecord();
    const at = memoSale(el, record);
    if (!isRecord(record.sales[at])) return;
    const bill = billOf(record.sales, at);
    const lines = record.sales.slice(bill[0], bill[1] + 1).filter(isRecord);
    clearMemo();
    const paper = memoPaper();
    document.body.insertAdjacentHTML('beforeend', lines.length > 1 ? billMemoMarkup(record, lines, paper) : memoMarkup(record, lines[0], paper));
    const memo = document.body.lastElementChild;
    const mm = (memo.getBoundingClientRect().height * 25.4) / 96;
    document.documentElement.style.setProperty('--memo-length', Math.ceil(mm + MEMO_PAGE_MARGINS) + 'mm');
    document.body.classList.add('memoprint');
    window.print();
  }

  // The top and bottom margins of the memo's page, with room to spare (styles.css), in mm.
  const MEMO_PAGE_MARGINS = 14;

  function clearMemo() {
    document.querySelectorAll('body > .memo').forEach(function (m) { m.remove(); });
    document.body.classList.remove('memoprint');
    document.documentElement.style.removeProperty('--memo-length');
  }

  function memoPaper() {
    const v = readPref(MEMOKEY);
    return MEMO_PAPERS.indexOf(v) >= 0 ? v : MEMO_PAPERS[0];
  }

  // The place in the list of the sale that a memo control stands for (the memo is its bill's):
  // the offer after a save names it (data-sale); a row's control is found by its row's place in
  // the table, whose rows list the sales newest first (the sales page, and the dashboard's last
  // five). -1 for none.
  function memoSale(el, record) {
    const sales = record.sales;
    if (el.hasAttribute('data-sale')) return Number(el.getAttribute('data-sale'));
    const row = el.closest('tr');
    const at = row ? rowPosition(row) : -1;
    return at < 0 ? -1 : sales.length - 1 - at;
  }

  // The memo of sale `s` of record `r`, in the interface language, for the roll `paper` (mm): the
  // shop's name, address and phone from the settings (an empty one is left out), the sale's id
  // and date, customer, product and quantity, the amounts in the money format, and thanks. More
  // paid than the total is the change handed back, not a due below zero (the sales table keeps
  // its negative due).
  function memoMarkup(r, s, paper) {
    const due = saleDue(s);
    const m = memoParts(r);
    return m.head(paper) +
      '<dl>' + m.text(tr('recordId'), s.id) + m.text(tr('date'), s.date) + '</dl>' +
      '<dl>' + m.text(tr('customer'), s.customer) + m.text(tr('product'), s.product) +
      (m.given(s.qty) ? m.item(tr('qty'), m.quantity(s)) : '') + '</dl>' +
      '<dl class="memosums">' + m.item(tr('total'), money(s.total)) + m.item(tr('paid'), money(s.paid)) +
      (due < 0 ? m.item(tr('changeBack'), money(-due)) : m.item(tr('due'), money(due))) + '</dl>' + m.foot();
  }

  // The memo of a bill of several items (`lines`, its sales in stored order), laid out as a
  // sale's: the first line's id as the memo's number, the date and customer; every line with its
  // product, quantity (unit and price of one) and amount; then the bill's total, paid, and due or
  // change.
  function billMemoMarkup(r, lines, paper) {
    const m = memoParts(r);
    const first = lines[0];
    let total = 0;
    let paid = 0;
    const rows = lines.map(function (s) {
      total += Number(s.total) || 0;
      paid += Number(s.paid) || 0;
      return '<li><span class="memoitem">' + esc(plain(s.product)) + '</span><span class="memoqty">' + esc(m.quantity(s)) + '</span>' +
        '<span class="memoamount">' + esc(money(s.total)) + '</span></li>';
    }).join('');
    const due = total - paid;
    return m.head(paper) +
      '<dl>' + m.text(tr('recordId'), first.id) + m.text(tr('date'), first.date) + m.text(tr('customer'), first.customer) + '</dl>' +
      '<ol class="memolines" aria-label="' + esc(tr('memoItems')) + '">' + rows + '</ol>' +
      '<dl class="memosums">' + m.item(tr('total'), money(total)) + m.item(tr('paid'), money(paid)) +
      (due < 0 ? m.item(tr('changeBack'), money(-due)) : m.item(tr('due'), money(due))) + '</dl>' + m.foot();
  }

  // What every memo is made of: the shop's heading, its lines of label and value, a sale's quantity
  // with the unit of the catalogue's product that it names and the price of one unit as the sale
  // charged it (its total over its quantity, to the paisa), and the thanks.
  function memoParts(r) {
    const match = Array.isArray(r.products) ? productMatcher(r.products.filter(isRecord)) : null;
    const shop = isRecord(r.settings) ? r.settings : {};
    const given = function (v) { return plain(v).trim() !== ''; };
    const line = function (cls, text) { return given(text) ? '<p class="' + cls + '">' + esc(text) + '</p>' : ''; };
    const item = function (label, value) { return '<div><dt>' + esc(label) + '</dt><dd>' + esc(value) + '</dd></div>'; };
    return {
      given: given,
      item: item,
      text: function (label, v) { return given(v) ? item(label, plain(v)) : ''; },
      quantity: function (s) {
        const named = match ? match(plain(s.product)) : undefined;
        const qty = Number(s.qty);
        const each = qty ? Math.round((Number(s.total) || 0) / qty * 100) / 100 : NaN;
        return plain(s.qty) + (named && plain(named.unit) ? ' ' + plain(named.unit) : '') + (isFinite(each) ? ' \u00D7 ' + money(each) : '');
      },
      head: function (paper) {
        return '<section class="memo paper' + paper + '" aria-label="' + esc(tr('memo')) + '">' +
          '<header>' + line('memoshop', plain(shop.shop)) + line('memoline', plain(shop.address)) +
          (given(shop.phone) ? line('memoline', tr('phone') + ': ' + plain(shop.phone)) : '') + '</header>' +
          '<h2>' + esc(tr('memo')) + '</h2>';
      },
      foot: function () { return '<p class="memothanks">' + esc(sentence('memoThanks')) + '</p></section>'; }
    };
  }

  // ---- Files: backup, restore, view and archive -------------------------------------------------

  // Writes the record as indented JSON and hands it to the browser as a download. The record is
  // not changed; only the time of the download is kept, under its own key, for the reminders.
  function downloadBackup() {
    saveFile('Vantri-Grocery-Backup-' + today() + '.json', 'application/json', JSON.stringify(db, null, 2));
    storePref(BACKUPKEY, new Date().toISOString());
    redraw({ pref: BACKUPKEY });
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

  // The value of a backup file as business data. A backup holds all six lists, each a list of
  // records, and settings that are a record when present; anything else throws, so that a file
  // that merely parses as JSON can never replace the shop's data. Missing settings are filled
  // from the sample set, exactly as the next start would fill them.
  function restoredRecord(value) {
    if (!isRecord(value) || !LISTS.every(function (k) { return has(value, k); })) throw new Refusal('refusedNotShop');
    LISTS.forEach(function (k) {
      if (!Array.isArray(value[k]) || !value[k].every(isRecord)) throw new Refusal('refusedList');
    });
    if (has(value, 'settings') && !isRecord(value.settings)) throw new Refusal('refusedList');
    const merged = clone(SAMPLE);
    Object.keys(value).forEach(function (k) { setMember(merged, k, value[k]); });
    return merged;
  }

  // Why a chosen file is no backup of the shop: `reason` is the label key of the sentence that says so.
  function Refusal(reason) {
    this.reason = reason;
  }

  // The record of a backup or archive file, checked as a restore checks it; throws a Refusal:
  // bytes that are not UTF-8 text, text that is not JSON or is cut short, JSON that is not a
  // record holding the shop's lists, a list of the wrong kind, or a record some page cannot draw.
  async function readBackupFile(file) {
    let text;
    try {
      text = new TextDecoder('utf-8', { fatal: true }).decode(await file.arrayBuffer());
    } catch (e) {
      throw new Refusal('refusedNotText');
    }
    let value;
    try {
      value = JSON.parse(text);
    } catch (e) {
      throw new Refusal(cutShort(text) ? 'refusedCut' : 'refusedNotJson');
    }
    const record = restoredRecord(value);
    try {
      checkDrawable(record);
    } catch (e) {
      throw new Refusal('refusedList');
    }
    return record;
  }

  // Whether JSON text that does not parse is a record cut short: it opens a record, and what it
  // holds would parse with its open strings, lists and records closed.
  function cutShort(text) {
    const t = text.trim();
    if (t.charAt(0) !== '{') return false;
    const open = [];
    let inString = false;
    for (let i = 0; i < t.length; i++) {
      const c = t[i];
      if (inString) {
        if (c === '\\') i++;
        else if (c === '"') inString = false;
      } else if (c === '"') inString = true;
      else if (c === '{') open.push('}');
      else if (c === '[') open.push(']');
      else if (c === '}' || c === ']') {
        if (open.pop() !== c) return false;
        if (!open.length && i < t.length - 1) return false;
      }
    }
    return inString || open.length > 0;
  }

  // Builds every page and the navigation from `record`, so that a record some page cannot draw
  // is refused before anything is written.
  function checkDrawable(record) {
    navMarkup(record);
    const beside = besideRecord();
    PAGES.forEach(function (p) { build(function () { return p.draw(p, record, false, beside); }); });
  }

  // The file is read and checked once; before anything is replaced, the shopkeeper is asked,
  // with what the file holds beside what the shop holds now. Declining changes nothing. The input
  // is emptied at once, so that the same file chosen again is read again, even before the page
  // is drawn afresh after this restore.
  async function restoreBackup(input) {
    const file = input.files && input.files[0];
    if (!file) return;
    input.value = '';
    let record;
    try {
      record = await readBackupFile(file);
    } catch (e) {
      refuseBackup(e);
      return;
    }
    screen.refused = null;
    if (!confirm(restoreQuestion(record, db))) {
      redraw({ pref: REFUSED });
      return;
    }
    await applyBackup(record);
  }

  // What a restore of `record` replaces `now` with, in the interface's language: the count of each
  // list, and the dates of the first and last sale.
  function restoreQuestion(record, now) {
    const holds = function (r) {
      let first = null;
      let last = null;
      r.sales.forEach(function (s) {
        const d = s.date;
        if (typeof d !== 'string' || !d) return;
        if (first === null || d < first) first = d;
        if (last === null || d > last) last = d;
      });
      const counts = LISTS.map(function (k) { return counted(RECORD_LISTS[k].counted[0], RECORD_LISTS[k].counted[1], r[k].length); }).join(', ');
      return first !== null ? counts + '; ' + fill(sentence('salesFromTo'), { first: first, last: last }) : counts;
    };
    return fill(sentence('restoreAsk'), { file: holds(record), shop: unreadable() ? sentence('holdsUnreadable') : holds(now) });
  }

  // Replaces the whole record with the file's, as one step. Just before, the record about to be
  // replaced (the newest stored one) is downloaded as a backup of its own, so that restoring that
  // file undoes the restore; a restore whose safety copy cannot be handed to the browser is not made.
  // It goes through commit rather than apply: the undo notice is set between the write and the
  // redraw, and a refused restore is drawn too (for a fresh file input).
  async function applyBackup(record) {
    let safety = null;
    let result;
    try {
      result = await commit(function (current) {
        safety = 'Vantri-Grocery-Backup-before-restore-' + fileTime() + '.json';
        try {
          // The record as the store writes it (JSON without indentation), made from the pieces of
          // the last save where it can be: indenting four million characters, and serialising them
          // again, took most of the restore's time. A damaged stored text is kept as it is: it is
          // no record to write out.
          saveFile(safety, 'application/json', unreadable() ? dbText : storedText(current, db, null));
        } catch (e) {
          return refusal(sentence('undoRefused'));
        }
        return wholeRecord('restore', record);
      }, true);
    } catch (e) {
      refuseBackup();
      return;
    }
    const saved = result.status === 'saved';
    if (saved) screen.undoFile = safety;
    // A refusal has been reported; the page is drawn again for a fresh file input.
    redraw({ all: true });
    if (saved) entryShown(result.revision);
    if (saved) alert('Backup restored'); // see KEPT ON PURPOSE
  }

  // Draws again (a fresh file input, so the same file can be chosen again, and the reason of a
  // Refusal beside it) and reports.
  function refuseBackup(e) {
    screen.refused = e instanceof Refusal ? e.reason : null;
    redraw({ all: true });
    alert('Invalid backup file'); // see KEPT ON PURPOSE
  }

  // Looking at a backup or an archive without restoring it: the file is checked as a restore checks
  // it, then the pages draw its record instead of the shop's (shownRecord) while it is on view.
  // Every change is refused meanwhile (commit), and the controls that would make one are switched
  // off (lockView); the shop's own record goes on following other windows' writes behind it.
  async function openView(input) {
    const file = input.files && input.files[0];
    if (!file) return;
    let record;
    try {
      record = await readBackupFile(file);
    } catch (e) {
      refuseBackup(e);
      return;
    }
    screen.refused = null;
    screen.view = { name: file.name, date: new Date(file.lastModified || Date.now()).toISOString().slice(0, 10), record: record };
    redraw({ all: true });
  }

  // Hands the stored text, exactly as it is, to the browser as a download; returns its name.
  function saveStoredText() {
    const name = 'Vantri-Grocery-Unreadable-Record-' + fileTime() + '.json';
    saveFile(name, 'application/json', dbText === null ? '' : dbText);
    return name;
  }

  // The time of now as a file name takes it.
  function fileTime() {
    return new Date().toISOString().slice(0, 19).replace(/:/g, '-') + 'Z';
  }

  // The stored text is downloaded first; then, once the shopkeeper confirms, the sample shop takes
  // its place, as at a first start.
  async function startAfresh() {
    const file = saveStoredText();
    if (!confirm(fill(sentence('startAfreshAsk'), { file: file }))) return;
    await apply(function () { return wholeRecord('afresh', clone(SAMPLE)); }, null, true);
  }

  function closeView() {
    screen.view = null;
    followStored();
    redraw({ all: true });
  }

  // Archiving: the dated records before a chosen date are written to a file, which is read back
  // and compared, and only then taken out of the record.
  function archiveModal() {
    modal('<div class="modalhead"><h3 id="dialogTitle">' + esc(tr('archiveOld')) + '</h3>' + closeButton() + '</div>' +
      '<form id="archiveForm" data-action="archiveRecords"><div class="field">' +
      '<label for="archiveDate">' + esc(tr('archiveBefore')) + '</label>' +
      '<input id="archiveDate" data-action="archiveCount" type="date" required max="' + today() + '"></div>' +
      '<div class="notice" id="archiveCount" aria-live="polite"></div>' +
      '<div class="notice">' + esc(sentence('archiveExplained')) + '</div><div class="toolbar" style="margin-top:14px">' +
      '<button type="submit" class="primary">' + esc(tr('archiveToFile')) + '</button>' +
      '<button type="button" class="ghost close2" data-action="closeDialog">' + esc(tr('cancel')) + '</button></div></form>', {});
    showArchiveCount();
  }

  function showArchiveCount() {
    const cut = $('archiveDate').value;
    const out = $('archiveCount');
    if (!cut) {
      out.textContent = sentence('archiveChoose');
      return;
    }
    const m = archiveShare(recordFrom(readStored()), cut);
    out.textContent = fill(sentence('archiveCount'), datedCounts(m, {
      cut: cut, chars: countText(m.chars), share: percentText(m.chars / QUOTA)
    }));
  }

  // `values` with the counts of sales, purchases and expenses in `n` as the phrases that name them.
  function datedCounts(n, values) {
    values.sales = counted('nSale', 'nSales', n.sales);
    values.purchases = counted('nPurchase', 'nPurchases', n.purchases);
    values.expenses = counted('nExpense', 'nExpenses', n.expenses);
    return values;
  }

  // Why an archive was not made, as the message says it.
  function notArchived(key, values) {
    alert(fill(sentence('notArchived'), { why: fill(sentence(key), values || {}) }));
  }

  // Writes the whole record as it stands, in the backup format, to a file the shopkeeper chooses,
  // reads the file back through its handle and compares it with what was meant; only then takes
  // the archived records out, in one change. A record that another window stored meanwhile and
  // that the file does not hold is never taken out. Any failure removes nothing and says why.
  async function archiveRecords(cut) {
    if (!cut) return;
    if (typeof window.showSaveFilePicker !== 'function') {
      notArchived('archiveNoPicker');
      return;
    }
    const record = recordFrom(readStored());
    if (!archiveShare(record, cut).count) {
      notArchived('archiveNothing', { cut: cut });
      return;
    }
    const text = JSON.stringify(record, null, 2);
    const name = 'Vantri-Grocery-Archive-' + cut + '.json';
    let handle;
    try {
      handle = await window.showSaveFilePicker({
        suggestedName: name, types: [{ description: 'Backup', accept: { 'application/json': ['.json'] } }]
      });
    } catch (e) {
      notArchived(e && e.name === 'AbortError' ? 'archiveNoFile' : 'archivePickFailed');
      return;
    }
    try {
      await writeWhole(handle, text);
    } catch (e) {
      notArchived('archiveWriteFailed');
      return;
    }
    let back = null;
    try {
      back = await (await handle.getFile()).text();
    } catch (e) { /* unreadable: as good as different */ }
    if (back !== text) {
      notArchived('archiveCheckFailed');
      return;
    }
    await removeArchived(record, cut, handle.name || name);
  }

  // Writes `text` as the whole content of the file behind `handle`; a failed write is aborted, so
  // that no half-written file is left in its place.
  async function writeWhole(handle, text) {
    const w = await handle.createWritable();
    try {
      await w.write(text);
    } catch (e) {
      try {
        if (typeof w.abort === 'function') await w.abort();
      } catch (ignored) { /* the write's failure is the one reported */ }
      throw e;
    }
    await w.close();
  }

  // Takes out of the shop the records before `cut` that the archive file `file` holds (`record` is
  // what was written to it), and says what moved.
  async function removeArchived(record, cut, file) {
    const inFile = new Set();
    DATED.forEach(function (k) {
      record[k].forEach(function (r) { if (archivable(r, k, cut)) inFile.add(k + '\n' + JSON.stringify(r)); });
    });
    const moved = { sales: 0, purchases: 0, expenses: 0, chars: 0 };
    // The date the records start from is written with the removal, and kept in the journal with
    // it: a stop between the two would leave the removal without the date.
    const was = readPref(ARCHIVEKEY);
    const prefs = {};
    prefs[ARCHIVEKEY] = !was || was < cut ? cut : was;
    await apply(function (d) {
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
      return wholeRecord('archive', null, prefs);
    }, function () {
      closeModal();
      alert(fill(sentence('archived'), datedCounts(moved, { file: file, chars: countText(moved.chars) })));
    });
  }

  // ---- Files: spreadsheet export ----------------------------------------------------------------

  // A list as a spreadsheet program opens it without questions: UTF-8 with a byte-order mark (or
  // Bengali shows as mojibake), comma separated, quoted per RFC 4180, CRLF line ends, a heading
  // row in the current language. Numbers stay numbers, in ASCII digits; every other value is text.

  function member(k) {
    return function (r) { return r[k]; };
  }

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
  function csvText(record, key) {
    const cols = RECORD_LISTS[key].csv.cols;
    const rows = record[key];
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
    if (!has(RECORD_LISTS, key)) return;
    saveFile('Vantri-Grocery-' + RECORD_LISTS[key].csv.file + '-' + today() + '.csv', 'text/csv;charset=utf-8', csvText(shownRecord(), key));
  }

  // ---- Files: workbook export -------------------------------------------------------------------

  // Every list in one Excel workbook (Office Open XML), a sheet per list with the CSV files'
  // headings and values: texts are text cells (kept exactly as typed: no apostrophe before a
  // formula-like text, leading zeros and plus signs kept), numbers are numbers. The zip container
  // comes from the vendored fflate library, loaded on the first export.

  const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
  const XML_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
  const SHEET_NS = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
  const REL_NS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
  const PACKAGE_REL_NS = 'http://schemas.openxmlformats.org/package/2006/relationships';
  // Column widths in characters: what the longest value needs, within bounds.
  const MIN_WIDTH = 6;
  const MAX_WIDTH = 60;

  // Characters that XML 1.0 cannot carry (controls, a carriage return that parsers would turn into
  // a line feed, unpaired surrogates, U+FFFE/U+FFFF), and an underscore that would read as such an
  // escape, are written as the format's _xHHHH_ escapes.
  const XML_UNSAFE = new RegExp('[\\u0000-\\u0008\\u000B-\\u001F\\uFFFE\\uFFFF]' + // controls, non-characters
    '|[\\uD800-\\uDBFF](?![\\uDC00-\\uDFFF])|(?<![\\uD800-\\uDBFF])[\\uDC00-\\uDFFF]' + // unpaired surrogates
    '|_(?=x[0-9A-Fa-f]{4}_)', 'g'); // an underscore that would read as an escape
  const XML_SPECIAL = /[&<>]/g;
  const XML_ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;' };

  function hex4(c) {
    return '_x' + ('000' + c.toString(16).toUpperCase()).slice(-4) + '_';
  }

  function xmlText(s) {
    return s.replace(XML_UNSAFE, function (c) { return hex4(c.charCodeAt(0)); })
      .replace(XML_SPECIAL, function (c) { return XML_ENTITIES[c]; });
  }

  // A1-style column letters of the zero-based column `i`.
  function columnName(i) {
    let name = '';
    for (let n = i + 1; n > 0; n = Math.floor((n - 1) / 26)) name = String.fromCharCode(65 + (n - 1) % 26) + name;
    return name;
  }

  // Sheet names may not hold \ / ? * [ ] : and hold at most 31 characters.
  function sheetName(key) {
    return tr(RECORD_LISTS[key].csv.label).replace(/[\\/?*[\]:]/g, '-').slice(0, 31);
  }

  // The workbook's parts by path, as texts. Texts go to one shared table, each text once.
  function workbookParts(record) {
    const strings = [];
    const index = new Map();
    let references = 0;
    const textCell = function (ref, s) {
      references++;
      let at = index.get(s);
      if (at === undefined) {
        at = strings.length;
        strings.push(s);
        index.set(s, at);
      }
      return '<c r="' + ref + '" t="s"><v>' + at + '</v></c>';
    };
    const parts = {};
    LISTS.forEach(function (key, n) {
      const cols = RECORD_LISTS[key].csv.cols;
      const rows = record[key];
      const widths = cols.map(function (c) { return tr(c[0]).length; });
      const names = cols.map(function (c, j) { return columnName(j); });
      const lines = new Array(rows.length + 1);
      lines[0] = '<row r="1">' + cols.map(function (c, j) {
        return textCell(names[j] + '1', tr(c[0])).replace('<c ', '<c s="1" ');
      }).join('') + '</row>';
      for (let i = 0; i < rows.length; i++) {
        const r = Object(rows[i]); // a stray plain value gives an empty row, as in the CSV file
        const at = String(i + 2);
        let line = '<row r="' + at + '">';
        for (let j = 0; j < cols.length; j++) {
          const v = cols[j][1](r);
          if (v == null || v === '') continue;
          let shown;
          if (typeof v === 'number' && isFinite(v)) {
            shown = String(v);
            line += '<c r="' + names[j] + at + '"><v>' + shown + '</v></c>';
          } else {
            shown = typeof v === 'object' ? JSON.stringify(v) : String(v);
            line += textCell(names[j] + at, shown);
          }
          if (shown.length > widths[j]) widths[j] = shown.length;
        }
        lines[i + 1] = line + '</row>';
      }
      parts['xl/worksheets/sheet' + (n + 1) + '.xml'] = XML_HEAD + '<worksheet xmlns="' + SHEET_NS + '">' +
        '<sheetViews><sheetView workbookViewId="0"' + (n ? '' : ' tabSelected="1"') + '>' +
        '<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>' +
        '<cols>' + widths.map(function (w, j) {
          return '<col min="' + (j + 1) + '" max="' + (j + 1) + '" width="' +
            Math.min(MAX_WIDTH, Math.max(MIN_WIDTH, w + 2)) + '" customWidth="1"/>';
        }).join('') + '</cols>' +
        '<sheetData>' + lines.join('') + '</sheetData></worksheet>';
    });
    parts['xl/sharedStrings.xml'] = XML_HEAD + '<sst xmlns="' + SHEET_NS + '" count="' + references +
      '" uniqueCount="' + strings.length + '">' + strings.map(function (s) {
        return '<si><t xml:space="preserve">' + xmlText(s) + '</t></si>';
      }).join('') + '</sst>';
    parts['xl/workbook.xml'] = XML_HEAD + '<workbook xmlns="' + SHEET_NS + '" xmlns:r="' + REL_NS + '"><sheets>' +
      LISTS.map(function (key, n) {
        return '<sheet name="' + esc(sheetName(key)) + '" sheetId="' + (n + 1) + '" r:id="rId' + (n + 1) + '"/>';
      }).join('') + '</sheets></workbook>';
    parts['xl/styles.xml'] = XML_HEAD + '<styleSheet xmlns="' + SHEET_NS + '">' +
      '<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts>' +
      '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>' +
      '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>' +
      '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>' +
      '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>' +
      '<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs>' +
      '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>';
    parts['xl/_rels/workbook.xml.rels'] = XML_HEAD + '<Relationships xmlns="' + PACKAGE_REL_NS + '">' +
      LISTS.map(function (key, n) {
        return '<Relationship Id="rId' + (n + 1) + '" Type="' + REL_NS + '/worksheet" Target="worksheets/sheet' + (n + 1) + '.xml"/>';
      }).join('') +
      '<Relationship Id="rId' + (LISTS.length + 1) + '" Type="' + REL_NS + '/styles" Target="styles.xml"/>' +
      '<Relationship Id="rId' + (LISTS.length + 2) + '" Type="' + REL_NS + '/sharedStrings" Target="sharedStrings.xml"/>' +
      '</Relationships>';
    parts['_rels/.rels'] = XML_HEAD + '<Relationships xmlns="' + PACKAGE_REL_NS + '">' +
      '<Relationship Id="rId1" Type="' + REL_NS + '/officeDocument" Target="xl/workbook.xml"/></Relationships>';
    const ml = 'application/vnd.openxmlformats-officedocument.spreadsheetml.';
    parts['[Content_Types].xml'] = XML_HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
      '<Default Extension="xml" ContentType="application/xml"/>' +
      '<Override PartName="/xl/workbook.xml" ContentType="' + ml + 'sheet.main+xml"/>' +
      LISTS.map(function (key, n) {
        return '<Override PartName="/xl/worksheets/sheet' + (n + 1) + '.xml" ContentType="' + ml + 'worksheet+xml"/>';
      }).join('') +
      '<Override PartName="/xl/styles.xml" ContentType="' + ml + 'styles+xml"/>' +
      '<Override PartName="/xl/sharedStrings.xml" ContentType="' + ml + 'sharedStrings+xml"/></Types>';
    return parts;
  }

  // The zip library, loaded once by a script element and then taken out of the global scope; a load
  // that failed is tried again by the next export.
  const loadZip = once(function () {
    return new Promise(function (resolve, reject) {
      const script = document.createElement('script');
      script.src = 'vendor/fflate.js';
      script.onload = function () {
        const lib = self.fflate;
        delete self.fflate;
        script.remove();
        if (lib && lib.zipSync) resolve(lib);
        else reject(new Error('no zip library'));
      };
      script.onerror = function () { reject(new Error('the zip library did not load')); };
      document.head.appendChild(script);
    });
  });

  // Named like the CSV files: the UTC date. The values are read when the button is pressed.
  async function exportWorkbook() {
    const parts = workbookParts(shownRecord());
    const name = 'Vantri-Grocery-Workbook-' + today() + '.xlsx';
    try {
      const zip = await loadZip();
      const encoder = new TextEncoder();
      const files = {};
      Object.keys(parts).forEach(function (path) { files[path] = encoder.encode(parts[path]); });
      saveFile(name, XLSX_TYPE, zip.zipSync(files, { level: 6 }));
    } catch (e) {
      alert(sentence('workbookFailed'));
    }
  }

  // ---- Settings, the sample records, language and theme -----------------------------------------

  // The records of `record` that are the sample's as a new shop starts with them: in each list,
  // the entries with a sample record's id whose every member is that record's, unchanged (a dated
  // record's date is the day of the shop's first start, so any date text is the sample's). What
  // the shopkeeper entered or changed is never among them. Gives, per list, the positions found.
  // Kept by record, as a shown record is never changed; a change's working copy is searched afresh.
  const samplesFound = new WeakMap();
  function sampleRecords(record) {
    let out = samplesFound.get(record);
    if (!out) {
      out = findSample(record);
      samplesFound.set(record, out);
    }
    return out;
  }

  // A start looks through every list of a heavy shop for them (30,000 records), so the loop asks
  // each record for its id and nothing more unless the id is as long as a sample record's: the
  // ids that the shop gives are longer, and an id read afresh from the stored text is not looked
  // up (its hash is not worked out) for nothing.
  function findSample(record) {
    const out = { count: 0 };
    LISTS.forEach(function (k) {
      const dated = DATED.indexOf(k) >= 0;
      const byId = new Map(SAMPLE[k].map(function (r) { return [r.id, r]; }));
      const lengths = new Set(SAMPLE[k].map(function (r) { return r.id.length; }));
      const list = record[k];
      out[k] = [];
      for (let i = 0; i < list.length; i++) {
        const r = list[i];
        const id = r !== null && typeof r === 'object' ? r.id : undefined;
        const sample = typeof id === 'string' && lengths.has(id.length) ? byId.get(id) : undefined;
        if (sample === undefined || Array.isArray(r) || !sameAsSample(r, sample, dated)) continue;
        out[k].push(i);
        out.count++;
      }
    });
    return out;
  }

  function sameAsSample(r, sample, dated) {
    const keys = Object.keys(r);
    if (keys.length !== Object.keys(sample).length) return false;
    return keys.every(function (key) {
      if (!has(sample, key)) return false;
      if (dated && key === 'date') return typeof r.date === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(r.date);
      return r[key] === sample[key];
    });
  }

  // The sample's records, counted per list in words ("13 products, 3 sales and 3 customers").
  function sampleText(found) {
    const parts = LISTS.filter(function (k) { return found[k].length > 0; }).map(function (k) {
      return counted(RECORD_LISTS[k].counted[0], RECORD_LISTS[k].counted[1], found[k].length);
    });
    return parts.length < 2 ? parts.join('') : parts.slice(0, -1).join(', ') + sentence('lastAnd') + parts[parts.length - 1];
  }

  // While sample records are in the shop: what they are, and the offer to remove them.
  function sampleOffer(r, place) {
    const found = sampleRecords(r);
    if (!found.count) return '';
    const text = esc(fill(sentence('sampleHere'), { what: sampleText(found) }));
    const button = '<button class="ghost" data-action="removeSample">' + esc(tr('removeSample')) + '</button>';
    if (place === 'dashboard') return '<div class="warn" data-warn="sample"><span>' + text + '</span>' + button + '</div>';
    return '<section class="panel samplepanel" aria-labelledby="sampleTitle"><h3 id="sampleTitle">' + esc(tr('sampleTitle')) + '</h3>' +
      '<p>' + text + '</p>' + button + '</section>';
  }

  // Takes the sample's records out of the shop, once the shopkeeper has said yes to what they
  // are; a backup of the shop as it stands is downloaded first. The records are found again in the
  // newest record under the lock, so that nothing another window entered meanwhile goes.
  async function removeSample() {
    const seen = sampleRecords(recordFrom(readStored()));
    if (!seen.count) {
      alert(sentence('sampleGone'));
      return;
    }
    if (!confirm(fill(sentence('sampleAsk'), { what: sampleText(seen) }))) return;
    downloadBackup();
    let removed = null;
    await apply(function (d) {
      const found = findSample(d);
      if (!found.count) return nothingToDo(sentence('sampleGone'));
      LISTS.forEach(function (k) {
        const gone = new Set(found[k]);
        if (gone.size) d[k] = d[k].filter(function (r, i) { return !gone.has(i); });
      });
      removed = found;
      return wholeRecord('sample');
    }, function () {
      if (removed) alert(fill(sentence('sampleRemoved'), { what: sampleText(removed) }));
    });
  }

  // Only the three fields are kept. The page already shows what was typed, so it is not drawn
  // again (drawChange takes away the notes of values stored meanwhile).
  async function saveSettings() {
    const next = { shop: $('setShop').value, phone: $('setPhone').value, address: $('setAddress').value };
    const saved = await apply(function (d) {
      d.settings = next;
      return replaced('settings');
    });
    if (saved.status !== 'saved') return;
    alert('Saved'); // see KEPT ON PURPOSE
  }

  function setLang(v) {
    storePref(LANGKEY, v);
    redraw({ lang: v });
  }

  // The frame in the interface language: the document's language (what a screen reader speaks
  // it in), the language buttons' state, the names of the frame's buttons, the navigation's title
  // and the window's title.
  function markLang() {
    document.documentElement.lang = lang === 'en' ? 'en' : 'bn';
    document.querySelectorAll('[data-lang]').forEach(function (b) {
      b.classList.toggle('active', b.getAttribute('data-lang') === lang);
      b.setAttribute('aria-pressed', String(b.getAttribute('data-lang') === lang));
    });
    labelFrame();
    $('navTitle').textContent = tr('menu');
    $('windowTitle').textContent = sentence('windowTitle'); // the dashboard's name on every page: see KEPT ON PURPOSE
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

  // ---- Start-up ---------------------------------------------------------------------------------

  // This window's share of the presence lock and the journal are asked for first, the origin's
  // storage read in while the journal's database opens; the stored record is read once the
  // journal has answered, just before the first drawing (startDrawing).
  present();
  const look = lookAtJournal();
  lang = readPref(LANGKEY) || 'bn';
  page = 'dashboard';

  bindEvents();
  setInterval(function () { $('clock').textContent = clockText(); }, TUNING.clockTick);
  startDrawing(look);

  // The first drawing waits for what the journal brings back, but no longer than TUNING.startWait ms: a
  // journal that does not answer (a disk in trouble) holds the shop up no longer, and what it
  // brings back later is drawn when it comes.
  function startDrawing(look) {
    let drawn = false;
    const draw = function () {
      if (drawn) return;
      drawn = true;
      // The start's steps are marked on the page's timeline, for the page benchmark to tell
      // where a start's time goes (performance.getEntriesByType('mark')).
      mark('shop:journal');
      try {
        if (!db) load();
        mark('shop:loaded');
        redraw({ theme: readPref(THEMEKEY) === 'light' ? 'light' : 'dark' });
        setLang(lang);
      } finally {
        // The frame is laid out from here on (see body.starting in the stylesheet), whatever the
        // drawing came to.
        document.body.classList.remove('starting');
      }
      mark('shop:drawn');
      // After the first frame, in idle time: what the next save needs.
      preparePieces();
      // The offline worker keeps the application's files for use while nothing serves them; a
      // page opened from a file, or a browser without workers, goes without. A failed
      // registration is tried again at the next start.
      if ('serviceWorker' in navigator && location.protocol.indexOf('http') === 0) {
        navigator.serviceWorker.register('sw.js').catch(function () {});
      }
      askToKeep();
    };
    recoverAtStart(look).catch(function () {}).then(function () {
      if (!drawn) return draw();
      followStored();
      redraw({ all: true, typed: true });
    });
    setTimeout(draw, TUNING.startWait);
  }

  function mark(name) {
    if (window.performance && typeof performance.mark === 'function') performance.mark(name);
  }

  // Asks the browser, once per start and after the first draw, to keep the origin's data even when
  // the disk runs low; the browser grants it by its own rules. Failures and missing support leave
  // the state unknown, as with the worker's registration.
  async function askToKeep() {
    const storage = navigator.storage;
    if (!storage || typeof storage.persisted !== 'function') return;
    let granted;
    try {
      granted = await storage.persisted();
      if (!granted && typeof storage.persist === 'function') granted = await storage.persist();
    } catch (e) {
      return; // unknown
    }
    screen.persistence = granted ? 'granted' : 'denied';
    redraw({ pref: PERSISTENCE });
  }
})();
