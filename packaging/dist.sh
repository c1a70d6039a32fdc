#!/usr/bin/env bash
# Fills dist/ from the Windows build (make build-windows first; `make dist` does):
#   VANTRI-GROCERY-MANAGEMENT-Setup.exe      the installer
#   VANTRI-GROCERY-MANAGEMENT-portable.zip   the program and the shopkeeper's guide, in one folder
#   SHA256SUMS                               of both, in the format `sha256sum -c` reads
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-windows
# The setup's name, as the configuration script gives it to the page (downloads/<name>).
setup=$(sed -n 's|.*desktopDownload: *"downloads/\([^"/]*\.exe\)".*|\1|p' web/config.js)
[ -n "$setup" ] || { echo "dist: web/config.js names no desktopDownload" >&2; exit 1; }
portable=${setup%-Setup.exe}-portable
for file in "$build/$setup" "$build/shopmora.exe"; do
  [ -f "$file" ] || { echo "dist: $file is missing; run make build-windows" >&2; exit 1; }
done

rm -rf dist
mkdir -p dist/.stage/"$portable"
cp "$build/$setup" dist/
cp "$build/shopmora.exe" dist/.stage/"$portable"/
# A text file with a byte-order mark: Notepad on every Windows version then reads the Bengali.
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' packaging/guide.md; } > dist/.stage/"$portable"/GUIDE.txt
# The files' times are the last commit's, so that the same sources give the same zip.
stamp=$(git log -1 --format=%cd --date=format-local:"%Y-%m-%d %H:%M:%S" 2>/dev/null || date -u "+%Y-%m-%d %H:%M:%S")
(cd dist/.stage && cmake -E tar cf "../$portable.zip" --format=zip --mtime="$stamp" "$portable")
rm -rf dist/.stage
(cd dist && sha256sum "$setup" "$portable.zip" > SHA256SUMS)
ls -l dist
