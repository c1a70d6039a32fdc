#!/usr/bin/env bash
# Load comparison of the launcher's server with lighttpd and nginx, serving the same tree on
# loopback ports, loaded with wrk; then start-up time and memory of the real launcher.
# Run through `make bench` (it installs lighttpd, nginx and wrk and builds what this needs).
#
#   BENCH_SECONDS  length of each wrk run (default 5)
#   BENCH_ROUNDS   rounds over all servers, alternating their order (default 2)
#   BENCH_BASELINE another build's shopmora-bench-server, loaded in the same rounds as "baseline"
#                  (a change to the server is measured against the build before it on equal terms)
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=$src/build
seconds=${BENCH_SECONDS:-5}
baseline=${BENCH_BASELINE:-}
rounds=${BENCH_ROUNDS:-2}
picture=/assets/rice.svg

work=$(mktemp -d /tmp/shopmora-bench.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The same files the launcher has embedded.
mkdir -p "$work/root" "$work/nginx" "$work/record"
cp -r "$src/web/." "$work/root/"
[ -f "$work/root$picture" ] || { echo "bench: $picture is missing from web/" >&2; exit 1; }

cat > "$work/lighttpd.conf" <<CONF
server.document-root = "$work/root"
server.bind = "127.0.0.1"
server.port = 18082
server.errorlog = "$work/lighttpd.err"
server.max-worker = 0
server.network-backend = "sendfile"
server.max-keep-alive-requests = 1000000
server.max-keep-alive-idle = 120
index-file.names = ("index.html")
mimetype.assign = (".html" => "text/html; charset=utf-8", ".js" => "text/javascript; charset=utf-8",
                   ".css" => "text/css; charset=utf-8", ".svg" => "image/svg+xml",
                   ".json" => "application/json")
CONF

cat > "$work/nginx.conf" <<CONF
worker_processes 1;
user root;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  keepalive_timeout 120s;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  types {
    text/html html; text/javascript js; text/css css; image/svg+xml svg; application/json json;
  }
  charset utf-8;
  charset_types text/html text/javascript text/css;
  server {
    listen 127.0.0.1:18083;
    root $work/root;
    index index.html;
  }
}
CONF

# With two cores or more, wrk gets the first and the servers the last, so that no server shares
# its core with the load generator and all of them meet the same conditions.
server_cpu=() client_cpu=()
if [ "$(nproc)" -ge 2 ]; then
  server_cpu=(taskset -c "$(($(nproc) - 1))")
  client_cpu=(taskset -c 0)
fi
"${server_cpu[@]}" "$build/bench/shopmora-bench-server" 18081 & pids+=($!); launcher_pid=$!
"${server_cpu[@]}" lighttpd -D -f "$work/lighttpd.conf" & pids+=($!); lighttpd_pid=$!
"${server_cpu[@]}" nginx -c "$work/nginx.conf" -p "$work/nginx" -g 'daemon off;' 2>/dev/null & pids+=($!); nginx_pid=$!

declare -A port=([launcher]=18081 [lighttpd]=18082 [nginx]=18083)
declare -A pid=([launcher]=$launcher_pid [lighttpd]=$lighttpd_pid [nginx]=$nginx_pid)
servers=(launcher lighttpd nginx)
if [ -n "$baseline" ]; then
  "${server_cpu[@]}" "$baseline" 18084 & pids+=($!)
  port[baseline]=18084 pid[baseline]=$!
  servers+=(baseline)
fi
for s in "${servers[@]}"; do
  for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:${port[$s]}/app.js" && break; sleep 0.05; done
  curl -sf -o /dev/null "http://127.0.0.1:${port[$s]}/app.js" || { echo "bench: $s does not answer" >&2; exit 1; }
done

# CPU time of a server's process and its children (nginx's worker), in nanoseconds.
cpu_ns() {
  local total=0 p t
  for p in "$1" $(pgrep -P "$1" || true); do
    for t in /proc/"$p"/task/*/schedstat; do
      [ -r "$t" ] && total=$((total + $(cut -d' ' -f1 "$t")))
    done
  done
  echo "$total"
}

# wrk's latency text ("454.00us", "1.2ms", "2s") in microseconds.
to_us() {
  awk -v v="$1" 'BEGIN {
    n = v + 0
    if (v ~ /us$/) print n; else if (v ~ /ms$/) print n * 1000; else if (v ~ /s$/) print n * 1000000; else print n
  }'
}

results=$work/results.txt
: > "$results"
run() {  # run <server> <scenario> <connections> <path> [header]
  local server=$1 scenario=$2 conns=$3 path=$4 header=${5:-}
  local args=(-t1 -c"$conns" -d"${seconds}s" --latency)
  [ -n "$header" ] && args+=(-H "$header")
  local before after out
  before=$(cpu_ns "${pid[$server]}")
  out=$("${client_cpu[@]}" wrk "${args[@]}" "http://127.0.0.1:${port[$server]}$path")
  after=$(cpu_ns "${pid[$server]}")
  local requests rps p50 p99 errors
  requests=$(awk '/requests in/ {print $1}' <<<"$out")
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p50=$(to_us "$(awk '$1 == "50%" {print $2}' <<<"$out")")
  p99=$(to_us "$(awk '$1 == "99%" {print $2}' <<<"$out")")
  errors=$(awk '/Non-2xx|Socket errors/ {printf "%s ", $0}' <<<"$out")
  [ -n "$errors" ] && echo "bench: $server $scenario: $errors" >&2
  echo "$scenario $server $rps $p50 $p99 $(( (after - before) / requests ))" >> "$results"
}

scenarios=(
  "app.js/keep-alive/16 16 /app.js"
  "app.js/keep-alive/64 64 /app.js"
  "picture/keep-alive/16 16 $picture"
  "picture/keep-alive/64 64 $picture"
  "picture/close/16 16 $picture close"
)
order=("${servers[@]}")
for s in "${order[@]}"; do wrk -t1 -c16 -d1s "http://127.0.0.1:${port[$s]}/app.js" >/dev/null; done  # warm up
for ((round = 1; round <= rounds; round++)); do
  echo "bench: round $round of $rounds (${seconds}s per run)" >&2
  for line in "${scenarios[@]}"; do
    read -r scenario conns path mode <<<"$line"
    header=""
    [ "${mode:-}" = close ] && header="Connection: close"
    for s in "${order[@]}"; do run "$s" "$scenario" "$conns" "$path" "$header"; done
  done
  order=("${order[-1]}" "${order[@]:0:${#order[@]}-1}")  # alternate who goes first
done

# The real launcher on its own port, with a fake browser window that stays until released.
mkdir -p "$work/pf86/Microsoft/Edge/Application" "$work/local"
ln -s "$build/tests/launcher/fake_browser" "$work/pf86/Microsoft/Edge/Application/msedge.exe"
paths=()
while IFS= read -r f; do
  f=${f#"$src/web"}
  [ "$f" = /index.html ] && f=/
  paths+=("$f")
done < <(find "$src/web" -type f | sort)
probe=$(flock /tmp/shopmora-19743.lock env "ProgramFiles(x86)=$work/pf86" "ProgramFiles=$work/pf" \
  "LOCALAPPDATA=$work/local" "PATH=$work/bin" "FAKE_BROWSER_DIR=$work/record" \
  "$build/bench/shopmora-probe" "$build/shopmora" 5 "${paths[@]}")

# The table: means over the rounds, ratios against lighttpd.
mkdir -p "$src/bench/results"
report=$src/bench/results/$(date -u +%Y%m%dT%H%M%SZ).txt
{
  echo "shopmora bench, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "wrk -t1${client_cpu:+ on cpu 0, servers on cpu $(($(nproc) - 1))}, ${seconds}s per run, $rounds rounds; lighttpd $(lighttpd -v 2>&1 | head -1 | awk '{print $1}'), $(nginx -v 2>&1 | awk '{print $3}')"
  echo
  awk -v servers="${servers[*]}" '
    { key = $1 " " $2; n[key]++; rps[key] += $3; p50[key] += $4; p99[key] += $5; cpu[key] += $6
      if (!($1 in seen)) { seen[$1] = 1; order[++count] = $1 } }
    END {
      printf "%-22s %-9s %10s %9s %9s %10s %8s %8s\n", "scenario", "server", "req/s", "p50 us", "p99 us", "cpu ns/req", "rps/lt", "cpu/lt"
      count_servers = split(servers, server, " ")
      for (i = 1; i <= count; i++) {
        s = order[i]; lt = s " lighttpd"
        for (j = 1; j <= count_servers; j++) {
          key = s " " server[j]
          if (!n[key]) continue
          printf "%-22s %-9s %10.0f %9.0f %9.0f %10.0f %8.2f %8.2f\n", s, server[j], rps[key] / n[key],
                 p50[key] / n[key], p99[key] / n[key], cpu[key] / n[key],
                 (rps[key] / n[key]) / (rps[lt] / n[lt]), (cpu[key] / n[key]) / (cpu[lt] / n[lt])
        }
      }
      if (!(servers ~ /baseline/)) exit
      printf "\n%-22s %14s %14s\n", "launcher / baseline", "req/s", "cpu ns/req"
      for (i = 1; i <= count; i++) {
        s = order[i]; l = s " launcher"; b = s " baseline"
        printf "%-22s %14.3f %14.3f\n", s, (rps[l] / n[l]) / (rps[b] / n[b]), (cpu[l] / n[l]) / (cpu[b] / n[b])
      }
    }' "$results"
  echo
  echo "launcher (build/shopmora on 19743, median of 5 starts):"
  echo "$probe" | awk '{ printf "  %-22s %s\n", $1, $2 }'
} | tee "$report"
cp "$results" "${report%.txt}.runs"  # every run: scenario server req/s p50 p99 cpu-ns/req
echo "bench: saved $report" >&2
