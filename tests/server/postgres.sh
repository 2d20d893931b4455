#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests: postgres.sh start STATE_DIR | stop STATE_DIR.
# "start" makes a cluster in a temporary folder, on a free loopback port, and writes its address
# to STATE_DIR/postgres-url; "stop" stops it and removes the folder.
set -euo pipefail
verb=$1
state=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/initdb" ] || { echo "postgres.sh: PostgreSQL (initdb, pg_ctl) is not installed" >&2; exit 1; }

# The server refuses to run as root: then it runs as the postgres user.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$verb" in
  start)
    mkdir -p "$state"
    "$0" stop "$state" 2>/dev/null || true
    folder=$(mktemp -d /tmp/zt-postgres-XXXXXX)
    chmod 755 "$folder"
    [ "$(id -u)" -eq 0 ] && chown postgres "$folder"
    echo "$folder" > "$state/postgres-folder"
    as_owner "$bin/initdb" -D "$folder/data" -U postgres -A trust -E UTF8 --no-sync > "$folder/initdb.log"
    for attempt in 1 2 3 4 5; do
      port=$(( 20000 + RANDOM % 30000 ))
      ss -ltnH "sport = :$port" 2>/dev/null | grep -q . && continue
      # Durability is of no use to a cluster thrown away after the tests.
      if as_owner "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
          -o "-p $port -k $folder -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c max_connections=300" \
          start > /dev/null; then
        echo "postgresql://postgres@127.0.0.1:$port/postgres" > "$state/postgres-url"
        exit 0
      fi
    done
    cat "$folder/server.log" >&2 || true
    exit 1 ;;
  stop)
    [ -f "$state/postgres-folder" ] || exit 0
    folder=$(cat "$state/postgres-folder")
    as_owner "$bin/pg_ctl" -D "$folder/data" -m immediate -w stop > /dev/null 2>&1 || true
    rm -rf "$folder" "$state/postgres-folder" "$state/postgres-url" ;;
  *) echo "usage: postgres.sh start|stop STATE_DIR" >&2; exit 2 ;;
esac
