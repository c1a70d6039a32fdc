// Ends the run the way a user does: the "browser" closes, so the launcher stops serving and exits.
const fs = require('fs');
const { STATE } = require('./global-setup.js');

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (e) {
    return false;
  }
}

function kill(pid, signal) {
  try {
    process.kill(pid, signal);
  } catch (e) { /* already gone */ }
}

module.exports = async function globalTeardown() {
  if (!fs.existsSync(STATE)) return;
  const { root, launcherPid, browserPid, serverPid } = JSON.parse(fs.readFileSync(STATE, 'utf8'));
  fs.rmSync(STATE, { force: true });
  if (serverPid) {
    kill(serverPid, 'SIGTERM');
    return;
  }
  const browser = fs.existsSync(browserPid) ? Number(fs.readFileSync(browserPid, 'utf8')) : 0;
  if (browser) kill(browser, 'SIGTERM');
  for (let i = 0; i < 100 && alive(launcherPid); i++) await pause(100);
  if (alive(launcherPid)) {
    kill(launcherPid, 'SIGKILL');
    fs.rmSync(root, { recursive: true, force: true });
    throw new Error('the launcher did not exit within 10 s of its browser closing');
  }
  fs.rmSync(root, { recursive: true, force: true });
};
