#!/bin/bash
# A throw-away PostgreSQL cluster for tests.
#   pg_cluster.sh start DIR PORT INFO   initdb in DIR (under /tmp), serve on the first free
#                                       port from PORT on 127.0.0.1 with trust auth (but
#                                       for the role calvane_password), make
#                                       citext available in every new database, and write
#                                       "host=... port=..." lines to INFO
#   pg_cluster.sh stop DIR [INFO]       stop the cluster, remove DIR and INFO
set -eu

cmd=${1:?usage: pg_cluster.sh start DIR PORT INFO | stop DIR [INFO]}
dir=${2:?missing DIR}

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bindir" ] || { echo "pg_cluster: PostgreSQL server binaries not found" >&2; exit 1; }

# The server refuses to run as root: run it as postgres then.
as_pg() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop_cluster() {
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_pg "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
}


case "$cmd" in
start)
    port=${3:?missing PORT}
    info=${4:?missing INFO}
    case "$dir" in /root|/root/*) echo "pg_cluster: DIR must be outside /root" >&2; exit 1 ;; esac
    stop_cluster
    mkdir -p "$dir/socket"
    [ "$(id -u)" = 0 ] && chown -R postgres:postgres "$dir"
    as_pg "$bindir/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
    # One role logs in by password only, for the tests of a server that asks
    # for one; the tests make the role and its password.
    as_pg sed -i '1i host all calvane_password 127.0.0.1/32 scram-sha-256' "$dir/data/pg_hba.conf"
    # A port taken meanwhile (another server, or the local end of some
    # connection) fails the start: the next one is tried.
    for try in $(seq 20); do
        while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
        as_pg "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
            -o "-c listen_addresses=127.0.0.1 -p $port -k $dir/socket -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
            start >/dev/null && break
        [ "$try" -lt 20 ] || exit 1
        port=$((port + 1))
    done
    as_pg "$bindir/psql" -X -q -h 127.0.0.1 -p "$port" -U postgres -d template1 \
        -c "CREATE EXTENSION IF NOT EXISTS citext" >/dev/null
    printf 'host=127.0.0.1\nport=%s\nuser=postgres\n' "$port" >"$info"
    ;;
stop)
    stop_cluster
    [ -z "${3:-}" ] || rm -f "$3"
    ;;
*)
    echo "usage: pg_cluster.sh start DIR PORT INFO | stop DIR [INFO]" >&2
    exit 2
    ;;
esac
