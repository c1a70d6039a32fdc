// Starts the real launcher for the whole run. It is given a fresh Program Files and LOCALAPPDATA
// in a temp folder, with a fake browser planted where it looks first: a script that records its
// pid and sleeps until killed. The launcher serves the web tree and waits on that "browser";
// global-teardown.js kills it, so the launcher closes its server and exits.
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const { spawn } = require('child_process');

// The launcher always serves on 19743. While working on the page, SHOPMORA_WEB_PORT serves the
// same embedded tree with the launcher's own server on another port (shopmora-bench-server), so
// that several working copies on one machine can run their specs at once without the port lock.
// The specs that stop or restart the launcher need the real one and are left out then.
const PORT = Number(process.env.SHOPMORA_WEB_PORT || 19743);
const BASE = `http://127.0.0.1:${PORT}/`;
// One fixed place per port, so that a test that stops and restarts the launcher (from the worker
// process) and the final teardown (in the runner) find the same state. Runs on 19743 are
// serialised by the port lock.
const STATE = path.join(os.tmpdir(), `shopmora-web-tests-${PORT}.json`);

function answers(url) {
  return new Promise((resolve) => {
    const req = http.get(url, (res) => {
      res.resume();
      resolve(res.statusCode > 0);
    });
    req.on('error', () => resolve(false));
    req.setTimeout(1000, () => {
      req.destroy();
      resolve(false);
    });
  });
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * Starts the launcher `bin` (by default the build under test, SHOPMORA_BIN) as described above.
 * A test that starts another build stops it again and starts the default one before it ends.
 */
async function startLauncher(bin = process.env.SHOPMORA_BIN || 'build/shopmora') {
  if (PORT !== 19743) return startServer();
  bin = path.resolve(bin);
  if (!fs.existsSync(bin)) throw new Error(`launcher not found at ${bin}: build it first (make build)`);
  if (await answers(BASE)) {
    throw new Error(`something already answers on ${BASE}; run the tests under flock /tmp/shopmora-19743.lock`);
  }

  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'shopmora-web-'));
  const pf86 = path.join(root, 'Program Files (x86)');
  const edgeDir = path.join(pf86, 'Microsoft', 'Edge', 'Application');
  fs.mkdirSync(edgeDir, { recursive: true });
  fs.mkdirSync(path.join(root, 'Program Files'), { recursive: true });
  fs.mkdirSync(path.join(root, 'LocalAppData'), { recursive: true });
  const browserPid = path.join(root, 'browser.pid');
  const browserArgs = path.join(root, 'browser.args');
  const fake = path.join(edgeDir, 'msedge.exe');
  fs.writeFileSync(fake,
    '#!/bin/sh\n' +
    `printf '%s\\n' "$@" > '${browserArgs}'\n` +
    `echo $$ > '${browserPid}'\n` +
    'exec sleep 100000\n', { mode: 0o755 });

  const env = { ...process.env };
  env['ProgramFiles(x86)'] = pf86;
  env.ProgramFiles = path.join(root, 'Program Files');
  env.LOCALAPPDATA = path.join(root, 'LocalAppData');
  const out = fs.openSync(path.join(root, 'launcher.log'), 'w');
  const launcher = spawn(bin, [], { env, cwd: root, stdio: ['ignore', out, out] });
  let exited = null;
  launcher.on('exit', (code, signal) => { exited = { code, signal }; });

  const state = { root, launcherPid: launcher.pid, browserPid };
  fs.writeFileSync(STATE, JSON.stringify(state));

  for (let i = 0; i < 200; i++) {
    if (exited) throw new Error(`launcher exited early (${JSON.stringify(exited)}); see ${root}/launcher.log`);
    if (fs.existsSync(browserPid) && fs.readFileSync(browserPid, 'utf8').trim() && (await answers(BASE))) {
      launcher.unref();
      return;
    }
    await pause(100);
  }
  throw new Error(`launcher did not serve ${BASE} and start the browser within 20 s`);
}

/** The launcher's server alone over the same embedded tree, on PORT, until teardown stops it. */
async function startServer() {
  const bin = path.resolve(process.env.SHOPMORA_SERVER_BIN || 'build/bench/shopmora-bench-server');
  if (!fs.existsSync(bin)) {
    throw new Error(`${bin} not found: cmake --build --preset linux --target shopmora-bench-server`);
  }
  if (await answers(BASE)) throw new Error(`something already answers on ${BASE}`);
  const server = spawn(bin, [String(PORT)], { stdio: 'ignore' });
  let exited = null;
  server.on('exit', (code, signal) => { exited = { code, signal }; });
  fs.writeFileSync(STATE, JSON.stringify({ serverPid: server.pid }));
  for (let i = 0; i < 100; i++) {
    if (exited) throw new Error(`${bin} exited early (${JSON.stringify(exited)})`);
    if (await answers(BASE)) {
      server.unref();
      return;
    }
    await pause(100);
  }
  throw new Error(`${bin} did not serve ${BASE} within 10 s`);
}

module.exports = () => startLauncher();
module.exports.startLauncher = startLauncher;
module.exports.STATE = STATE;
module.exports.PORT = PORT;
module.exports.BASE = BASE;
