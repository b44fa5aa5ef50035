#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with ctest.
#
# The PostgreSQL tests run against a throwaway cluster (scripts/pg-cluster.sh) started here in a
# temporary folder on a free port; its environment (TAVRO_PG_ADMIN_URI, PGPASSWORD) is exported to
# the tests. Whatever happens (a failing test, an interrupt), the cluster is stopped and its folder
# removed on exit.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"

cluster=""
tests=""
cleanup() {
    local code=$?
    trap - EXIT INT TERM HUP
    if [ -n "$tests" ] && kill -0 "$tests" 2>/dev/null; then
        kill -TERM "$tests" 2>/dev/null || true
        wait "$tests" 2>/dev/null || true
    fi
    if [ -n "$cluster" ]; then
        "$here/scripts/pg-cluster.sh" stop "$cluster" || true
        rm -rf "$cluster"
    fi
    exit "$code"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# As root the cluster runs as the system user postgres, which must reach the folder: the temporary
# folder then lies in /tmp unless postgres can enter $TMPDIR.
base="${TMPDIR:-/tmp}"
if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$base" 2>/dev/null; then
    base=/tmp
fi

# The cluster loads the server's login guard from this build.
export TAVRO_PG_LIBRARY_DIR="${BUILD_DIR:-$here/build}/hostdb/pg/login_guard"

# A free port from a range no standard service uses, tried again on another one when taken in the
# meantime.
port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
started=""
for attempt in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 30000))
    port_taken "$port" && continue
    cluster="$(mktemp -d "$base/tavro-pg-test.XXXXXX")"
    if environment="$("$here/scripts/pg-cluster.sh" start "$cluster" "$port" 2>"$cluster.err")"; then
        rm -f "$cluster.err"
        started=yes
        break
    fi
    echo "test.sh: the test cluster did not start on port $port (attempt $attempt):" >&2
    sed 's/^/  /' "$cluster.err" >&2 || true
    tail -n 5 "$cluster/server.log" 2>/dev/null | sed 's/^/  /' >&2 || true
    rm -f "$cluster.err"
    "$here/scripts/pg-cluster.sh" stop "$cluster" || true
    rm -rf "$cluster"
    cluster=""
done
if [ -z "$started" ]; then
    echo "test.sh: cannot start a PostgreSQL test cluster" >&2
    exit 1
fi
eval "$environment"
export TAVRO_PG_ADMIN_URI PGPASSWORD
echo "test.sh: PostgreSQL test cluster on 127.0.0.1:$port in $cluster"

cd "${BUILD_DIR:-$here/build}"
# In the background, so that a signal reaches the trap at once rather than after the last test.
ctest --output-on-failure -j"$(nproc)" &
tests=$!
wait "$tests"
