// The release of the web tree that this worker belongs to. The build writes here a SHA-256 over
// every file of the tree, so any change to the application changes the bytes of this script; only
// then does a browser that holds the worker install it again, and the new install refills the
// cache below with the new files.
const RELEASE = '@TREE_SHA256@';
const CACHE = 'vantri-grocery-v1';
const FILES = [
  './',
  'index.html',
  'styles.css',
  'app.js',
  'config.js',
  'manifest.json',
  'vendor/fflate.js',
  'assets/icon.svg',
  'assets/rice.svg',
  'assets/lentil.svg',
  'assets/oil.svg',
  'assets/sugar.svg',
  'assets/flour.svg',
  'assets/salt.svg',
  'assets/biscuit.svg',
  'assets/noodles.svg',
  'assets/soap.svg',
  'assets/tea.svg',
  'assets/turmeric.svg',
  'assets/chili.svg',
  'assets/drink.svg'
];

self.addEventListener('install', event => {
  event.waitUntil(caches.open(CACHE).then(cache => cache.addAll(FILES)));
});

// A cached answer that was reached through a redirect (index.html comes through the server's
// redirect to ./) is refused by the browser for a navigation, so a navigation gets a fresh
// answer with the same status, headers and body instead.
function forNavigation(request, response) {
  if (request.mode !== 'navigate' || !response.redirected) return response;
  return new Response(response.body, {
    status: response.status,
    statusText: response.statusText,
    headers: response.headers
  });
}

self.addEventListener('fetch', event => {
  event.respondWith(
    caches.match(event.request).then(hit => hit ? forNavigation(event.request, hit) : fetch(event.request))
  );
});
