// Browser tests of the web application, served by the real launcher (see tests/web/global-setup.js)
// and driven in Debian's Chromium; no browser is downloaded.
const fs = require('fs');
const { defineConfig } = require('@playwright/test');

// The headless shell is the same engine at a fraction of the cost; the full browser is the fallback.
const chromium = process.env.SHOPMORA_CHROMIUM ||
  ['/usr/bin/chromium-headless-shell', '/usr/bin/chromium'].find((p) => fs.existsSync(p));

module.exports = defineConfig({
  testDir: 'tests/web',
  outputDir: 'test-results',
  workers: 1,
  forbidOnly: true,
  reporter: [['list']],
  globalSetup: require.resolve('./tests/web/global-setup.js'),
  globalTeardown: require.resolve('./tests/web/global-teardown.js'),
  use: {
    baseURL: 'http://127.0.0.1:19743/',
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
