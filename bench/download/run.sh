#!/usr/bin/env bash
# Download benchmark: one large file over loopback HTTPS from nginx, fetched by JavaFXDownloader
# (its progress signals queued to the installer's ProgressBar on the UI thread, offscreen, set up
# as the progress screen sets it up) and by the curl command writing to disk, alternately, in the
# same run. Reports the median time of each, their ratio and the peak resident memory of each
# process. The times are the tools' own: from the worker's start until the UI thread has handled
# its finished(), and curl's time_total; the start-up of either process is not counted.
#
# Scenarios: full loopback speed; nginx limited to a fast player's line (50 MB/s); and the
# worker with nobody connected to its progress signal, at full speed.
#
# Settings (environment): BENCH_SIZE_MIB (512), BENCH_RUNS (5), BENCH_RATE (50000000 bytes/s),
# BENCH_BUILD_DIR (build/bench).
set -euo pipefail
cd "$(dirname "$0")/../.."

size_mib=${BENCH_SIZE_MIB:-512}
runs=${BENCH_RUNS:-5}
rate=${BENCH_RATE:-50000000}
build_dir=${BENCH_BUILD_DIR:-build/bench}

tools/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBHAVEN_DEV_OVERRIDES=ON \
  -DORBHAVEN_BUILD_BENCH=ON -DORBHAVEN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target bench_download -j"$(nproc)" >/dev/null
bench_program=$PWD/$build_dir/bench/download/bench_download

work=$(mktemp -d)
# nginx workers started by root run as an unprivileged user, which must read the files.
chmod 755 "$work"
nginx_pid=
stop_nginx() {
  if [[ -n $nginx_pid ]]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=
  fi
}
finish() {
  stop_nginx
  rm -rf "$work"
}
trap finish EXIT

python3 tools/test-server/server.py --data-dir "$work/certs" --make-certificates
path=/openjfx/21.0.1/openjfx-21.0.1_linux-x64_bin-sdk.zip
mkdir -p "$work/www$(dirname "$path")" "$work/out" "$work/nginx"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$work/www$path"
expected_size=$(stat -c %s "$work/www$path")
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
url="https://127.0.0.1:$port$path"

start_nginx() { # $1: limit in bytes per second, 0 for none
  cat >"$work/nginx/nginx.conf" <<EOF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $work/certs/server.pem;
    ssl_certificate_key $work/certs/server.key;
    root $work/www;
    location / { limit_rate $1; }
  }
}
EOF
  nginx -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" &
  nginx_pid=$!
  for _ in $(seq 100); do
    curl -sS --cacert "$work/certs/ca.pem" -o /dev/null -I "$url" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "nginx did not start" >&2
  cat "$work/nginx/error.log" >&2
  exit 1
}

# measure NAME COMMAND...: runs COMMAND, which prints its own time in seconds as the last
# word of its last line, and appends "NAME seconds peak_kib" to the results.
measure() {
  local name=$1
  shift
  rm -f "$work/out/"*
  # Start every run with no dirty pages of an earlier one still being written back.
  sync
  /usr/bin/time -f "%M" -o "$work/time.txt" "$@" >"$work/stdout.txt"
  local got
  got=$(stat -c %s "$work/out/"* 2>/dev/null | head -n1)
  if [[ $got != "$expected_size" ]]; then
    echo "$name wrote ${got:-nothing} bytes, expected $expected_size" >&2
    cat "$work/stdout.txt" >&2
    exit 1
  fi
  echo "$name $(tail -n1 "$work/stdout.txt" | awk '{print $NF}') $(tail -n1 "$work/time.txt")" >>"$work/results.txt"
}

run_curl() {
  measure curl curl -sS --cacert "$work/certs/ca.pem" -o "$work/out/curl.bin" -w '%{time_total}\n' "$url"
}
run_worker() {
  measure worker env QT_QPA_PLATFORM=offscreen ORBHAVEN_EXTRA_CA="$work/certs/ca.pem" \
    "$bench_program" --url "$url" --dir "$work/out" "$@"
  grep -q '^ok ' "$work/stdout.txt" || { cat "$work/stdout.txt" >&2; exit 1; }
}

scenario() { # TITLE RATE [--alone]
  local title=$1 limit=$2
  shift 2
  stop_nginx
  start_nginx "$limit"
  : >"$work/results.txt"
  for i in $(seq "$runs"); do
    if ((i % 2)); then
      run_curl; run_worker "$@"
    else
      run_worker "$@"; run_curl
    fi
  done
  python3 - "$title" "$work/results.txt" <<'EOF'
import statistics, sys
title, path = sys.argv[1], sys.argv[2]
times, peaks = {}, {}
for line in open(path):
    name, seconds, kib = line.split()
    times.setdefault(name, []).append(float(seconds))
    peaks[name] = max(peaks.get(name, 0), int(kib))
worker, curl = statistics.median(times["worker"]), statistics.median(times["curl"])
print("%-34s worker %6.2f s  curl %6.2f s  ratio %5.2f  peak RSS worker %4d MiB  curl %4d MiB"
      % (title, worker, curl, worker / curl, peaks["worker"] // 1024, peaks["curl"] // 1024))
print("    runs: worker %s; curl %s" % (times["worker"], times["curl"]))
EOF
}

echo "download of $size_mib MiB over loopback HTTPS, median of $runs alternating runs"
scenario "progress bar, full speed" 0
scenario "progress bar, $((rate / 1000000)) MB/s" "$rate"
scenario "worker alone, full speed" 0 --alone
