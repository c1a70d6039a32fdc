// Browser tests of the web application, served by the real launcher (see tests/web/global-setup.js)
// and driven in Debian's Chromium; no browser is downloaded.
const fs = require('fs');
const { defineConfig } = require('@playwright/test');
const { PORT, BASE } = require('./tests/web/global-setup.js');

// The headless shell is the same engine at a fraction of the cost; the full browser is the fallback.
const chromium = process.env.SHOPMORA_CHROMIUM ||
  ['/usr/bin/chromium-headless-shell', '/usr/bin/chromium'].find((p) => fs.existsSync(p));

// Specs that stop the run's launcher or start another build in its place.
const RESTARTS = [/offline\.spec\.js$/, /update\.spec\.js$/];

module.exports = defineConfig({
  testDir: 'tests/web',
  outputDir: 'test-results',
  // Two workers share the one launcher of the run; each test has a browser context (and so local
  // storage) of its own. The specs that stop or restart the launcher run alone, after the rest.
  workers: 2,
  projects: [
    { name: 'shared', testIgnore: RESTARTS },
    // Only with the real launcher on its own port (see SHOPMORA_WEB_PORT in global-setup.js).
    ...(PORT === 19743 ? [{ name: 'restarts', testMatch: RESTARTS, dependencies: ['shared'], workers: 1 }] : []),
  ],
  forbidOnly: true,
  reporter: [['list']],
  globalSetup: require.resolve('./tests/web/global-setup.js'),
  globalTeardown: require.resolve('./tests/web/global-teardown.js'),
  use: {
    baseURL: BASE,
    // Dates matter to the figures: UTC unless a test says otherwise.
    timezoneId: 'UTC',
    locale: 'en-US',
    trace: 'retain-on-failure',
    launchOptions: {
      executablePath: chromium,
      // A machine without network, tests running as root.
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--no-first-run',
        '--disable-quic',
      ],
    },
  },
});
