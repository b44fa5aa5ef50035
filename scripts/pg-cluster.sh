#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for tests and benchmarks, in a folder of its own, listening on
# 127.0.0.1 only (no Unix socket: a deep folder would pass the socket path's length limit). Its
# superuser "postgres" logs in with the password in DIR/superuser.password
# (scram-sha-256); fsync is off, since the cluster is thrown away.
#
#   scripts/pg-cluster.sh start DIR [PORT]   creates the cluster when DIR holds none, starts it and
#                                            prints the environment to use it (eval it)
#   scripts/pg-cluster.sh stop DIR           stops it
#
# With TAVRO_PG_LIBRARY_DIR set (the build's hostdb/pg/login_guard folder), the cluster loads the
# login guard from a copy of it in DIR/lib; without it, a start loads none.
#
# PostgreSQL refuses to run as root: as root, the cluster runs as the system user "postgres".
set -euo pipefail
action="${1:?start|stop}"
dir="${2:?cluster folder}"
port="${3:-55432}"
bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
[ -x "$bin/pg_ctl" ] || { echo "pg-cluster: PostgreSQL server programs not found (install postgresql)" >&2; exit 1; }
as_owner() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
case "$action" in
start)
    if [ ! -f "$dir/data/PG_VERSION" ]; then
        [ -f "$dir/superuser.password" ] || (umask 077 && head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$dir/superuser.password")
        [ "$(id -u)" -eq 0 ] && chown -R postgres "$dir"
        as_owner "$bin/initdb" -D "$dir/data" -U postgres --pwfile="$dir/superuser.password" \
            --auth=scram-sha-256 --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log"
        cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = ''
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 200
CONF
    fi
    grep -q "^include_if_exists = 'tavro_guard.conf'" "$dir/data/postgresql.conf" ||
        echo "include_if_exists = 'tavro_guard.conf'" >>"$dir/data/postgresql.conf"
    : >"$dir/data/tavro_guard.conf"
    if [ -n "${TAVRO_PG_LIBRARY_DIR:-}" ]; then
        mkdir -p "$dir/lib"
        # Renamed into place: a running server keeps the file it mapped.
        cp "$TAVRO_PG_LIBRARY_DIR/tavro_login_guard.so" "$dir/lib/.tavro_login_guard.so.new"
        mv -f "$dir/lib/.tavro_login_guard.so.new" "$dir/lib/tavro_login_guard.so"
        printf "dynamic_library_path = '\$libdir:%s'\nshared_preload_libraries = 'tavro_login_guard'\n" \
            "$dir/lib" >"$dir/data/tavro_guard.conf"
    fi
    if [ "$(id -u)" -eq 0 ]; then chown -R postgres "$dir/data/tavro_guard.conf" "$dir/lib" 2>/dev/null || true; fi
    if ! as_owner "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
        as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null
    fi
    port="$(sed -n 's/^port = \([0-9]*\)$/\1/p' "$dir/data/postgresql.conf" | tail -1)"
    echo "export TAVRO_PG_ADMIN_URI='postgresql://postgres@127.0.0.1:$port/postgres'"
    echo "export PGPASSWORD='$(cat "$dir/superuser.password")'"
    ;;
stop)
    if [ -f "$dir/data/PG_VERSION" ]; then
        as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    ;;
*)
    echo "usage: $0 start|stop DIR [PORT]" >&2
    exit 2
    ;;
esac
