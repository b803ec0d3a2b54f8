#!/usr/bin/env bash
# scripts/pg-cluster.sh start|stop|uri DIR: a throw-away PostgreSQL cluster for the tests.
# Data and socket live under DIR/pg; the server listens on its socket only. Run as root,
# the server runs as an unprivileged user. `start` prints the URI of the test database.
set -euo pipefail

cmd="${1:-}"
dir="${2:-}"
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop|uri DIR" >&2
  exit 2
fi
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
pg="$dir/pg"
bin="${YEB_PG_BIN:-/usr/lib/postgresql/15/bin}"
db=yebtest

as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    local user=postgres
    id "$user" >/dev/null 2>&1 || user=nobody
    runuser -u "$user" -- "$@"
  else
    "$@"
  fi
}

uri() { echo "postgresql://yeb@/$db?host=$pg/run&application_name=yebtest"; }

case "$cmd" in
  start)
    if [ ! -x "$bin/initdb" ]; then
      echo "pg-cluster: no PostgreSQL server in $bin (run scripts/setup.sh)" >&2
      exit 1
    fi
    if [ -f "$pg/data/postmaster.pid" ] && as_server "$bin/pg_ctl" -D "$pg/data" status >/dev/null 2>&1; then
      uri
      exit 0
    fi
    rm -rf "$pg"
    mkdir -p "$pg/data" "$pg/run"
    if [ "$(id -u)" -eq 0 ]; then
      user=postgres
      id "$user" >/dev/null 2>&1 || user=nobody
      chown -R "$user" "$pg"
      chmod 0755 "$dir"
    fi
    as_server "$bin/initdb" -D "$pg/data" -A trust -U yeb -E UTF8 --locale=C.UTF-8 >"$pg/initdb.log" 2>&1 \
      || { cat "$pg/initdb.log" >&2; exit 1; }
    as_server "$bin/pg_ctl" -D "$pg/data" -l "$pg/server.log" -w \
      -o "-c listen_addresses='' -c unix_socket_directories='$pg/run' -c fsync=off -c max_connections=200 -c deadlock_timeout=200ms" \
      start >/dev/null || { cat "$pg/server.log" >&2; exit 1; }
    # Everyone who runs the tests (root included) connects as the cluster's owner role.
    "$bin/psql" -q -h "$pg/run" -U yeb -d postgres -c "CREATE DATABASE $db" >/dev/null
    uri
    ;;
  stop)
    if [ -f "$pg/data/postmaster.pid" ]; then
      as_server "$bin/pg_ctl" -D "$pg/data" -m fast -w stop >/dev/null || true
    fi
    rm -rf "$pg"
    ;;
  uri)
    uri
    ;;
  *)
    echo "usage: $0 start|stop|uri DIR" >&2
    exit 2
    ;;
esac
