#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian 12 machine (run as root).
# Idempotent: it only calls apt-get or npm when something is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

debs=(
  build-essential cmake make pkg-config
  clang libclang-rt-14-dev llvm
  libboost-dev libgtest-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine64 wine
  chromium chromium-headless-shell poppler-utils
  fonts-noto-core
  xdg-utils
  librsvg2-bin imagemagick
  libreoffice-calc-nogui
  nsis
  nodejs
)

# `scripts/setup.sh bench` adds what `make bench` loads and compares the launcher with;
# `scripts/setup.sh look` a display server without a screen, to look at the real window.
if [[ "${1:-}" == bench ]]; then
  debs+=(lighttpd nginx wrk)
fi
if [[ "${1:-}" == look ]]; then
  debs+=(xvfb x11-apps)
fi

missing=()
for p in "${debs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Debian's nodejs comes without npm (a build of Node from elsewhere may carry its own).
if ! command -v npm >/dev/null 2>&1; then
  echo "setup: installing npm"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm >/dev/null
fi

# npm packages from the lockfile; skipped when node_modules was made from this very lockfile.
if [ -f package-lock.json ]; then
  stamp=node_modules/.lock-sha256
  want=$(sha256sum package-lock.json | cut -d' ' -f1)
  if [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
    echo "$want" > "$stamp"
  fi
fi
