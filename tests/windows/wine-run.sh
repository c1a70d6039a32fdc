#!/usr/bin/env bash
# Wine for the Windows build's tests, in a prefix of the build tree.
#
#   wine-run.sh --prefix=DIR program.exe [args...]   runs a program, exit status passed through
#   wine-run.sh --prefix=DIR --start                 prepares the prefix, starts a lingering server
#   wine-run.sh --prefix=DIR --stop                  stops that server and every process in the prefix
#   wine-run.sh --prefix=DIR --start-fresh           the same with a new prefix: any earlier one is removed
#   wine-run.sh --prefix=DIR --stop-remove           stops the server as --stop, then removes the prefix
#
# The prefix is created on first use, under a lock, so that tests run in parallel never both
# create it. Wine's output never goes to a pipe: Wine's helper processes inherit it and would hold
# a pipe (ctest's) open until the Wine server ends. It goes to a file, copied out once Wine is done.
set -u

case "${1:-}" in
  --prefix=?*) prefix=${1#--prefix=}; shift ;;
  *) echo "usage: $0 --prefix=DIR (--start[-fresh] | --stop[-remove] | program.exe [args...])" >&2; exit 2 ;;
esac

export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No .NET or HTML engine installers: a fresh prefix would otherwise ask for them. No menu
# builder either: it would copy every shortcut a test makes into the Linux desktop's menus.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY

ready=$prefix/.prepared
# A new prefix links the user's Desktop, Documents and other folders to the Linux home directory.
# They become plain folders of the prefix, so that nothing a test puts there (such as an
# installer's desktop shortcut) lands in the real home.
keep_folders_inside() {
  local folder
  for folder in "$prefix"/drive_c/users/*/*; do
    if [ -L "$folder" ]; then
      rm -f "$folder" && mkdir "$folder" || return 1
    fi
  done
}
prepare() {
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$ready" ]; then
      wineboot --init >"$prefix.log" 2>&1 </dev/null &&
        wineserver -w >>"$prefix.log" 2>&1 </dev/null &&
        keep_folders_inside &&
        touch "$ready"
    fi
  ) 9>"$prefix.lock"
  [ -f "$ready" ] || { echo "wine-run.sh: could not prepare $prefix (see $prefix.log)" >&2; return 1; }
}

stop() {
  wineserver -k >>"$prefix.log" 2>&1 </dev/null
  wineserver -w >>"$prefix.log" 2>&1 </dev/null
}

case "${1:-}" in
  --start-fresh)
    if [ -d "$prefix" ]; then
      stop
      rm -rf "$prefix"
    fi
    prepare || exit 1
    wineserver -p60 >>"$prefix.log" 2>&1 </dev/null
    exit 0
    ;;
  --stop-remove)
    [ -d "$prefix" ] || exit 0
    stop
    rm -rf "$prefix"
    exit 0
    ;;
  --start)
    prepare || exit 1
    # Lingers 60 s after its last client, so that it ends by itself even if --stop never comes.
    wineserver -p60 >>"$prefix.log" 2>&1 </dev/null
    exit 0
    ;;
  --stop)
    [ -d "$prefix" ] || exit 0
    stop
    exit 0
    ;;
  "")
    echo "wine-run.sh: no program given" >&2
    exit 2
    ;;
esac

prepare || exit 1
output=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 1
trap 'rm -f "$output"' EXIT
wine "$@" >"$output" 2>&1 </dev/null
status=$?
cat "$output"
exit $status
