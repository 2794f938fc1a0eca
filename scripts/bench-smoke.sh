#!/usr/bin/env bash
# Runs every benchmark program of a build once, each case at the smallest
# size of its kind, and fails when one aborts, exits non-zero or reports an
# error (a bare side whose statement failed ends its bench so). The programs
# are those the build made whose names end in _bench. CALVANE_BENCH_SMOKE is
# set, so that a bench with a large fixture makes a small one.
# Usage: scripts/bench-smoke.sh [BUILD_DIR [PROGRAM_REGEX]]   (default build, every program)
# The PostgreSQL cases run on a throw-away cluster this script starts.
# registration_bench runs first: it makes the file (kept in the build folder)
# that reference_tabs_bench reads.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${BUILD_DIR:-$root/build}}" && pwd)
export CALVANE_BENCH_SMOKE=1 QT_QPA_PLATFORM=offscreen
# The registration benches' file, made small in a smoke run, apart from the full one.
export CALVANE_REGISTRATION_BENCH_DB="$build/registration-bench-smoke.db"

logs=$(mktemp -d)
# The cluster's folder must be one the server's user can reach.
cluster=/tmp/calvane-bench-pg-$$
info="$build/pg-cluster.info"
# shellcheck disable=SC2317 # run by the trap
cleanup() {
    "$root/platform/db/testing/pg_cluster.sh" stop "$cluster" "$info" >/dev/null 2>&1 || true
    rm -rf "$logs"
}
trap cleanup EXIT
"$root/platform/db/testing/pg_cluster.sh" start "$cluster" 27432 "$info"

# The case of each kind with the smallest sizes: a number of 1000 or more in
# a case's name is a size (smaller ones pick a variant: a statement, a key),
# a kind is the name without its sizes, a case's size the product of them.
smallest() {
    awk '{
        key = ""; size = 1; n = split($0, part, "/")
        for (i = 1; i <= n; ++i) {
            if (part[i] ~ /^[0-9]+$/ && part[i] + 0 >= 1000) size *= part[i]; else key = key "/" part[i]
        }
        if (!(key in best) || size < bestSize[key]) { best[key] = $0; bestSize[key] = size }
    } END { for (k in best) print best[k] }'
}

failed=0
only=${2:-.}
mapfile -t programs < <(find "$build" -type f -perm -u+x -name '*_bench' | grep -E "/[^/]*($only)[^/]*$" |
    awk '{ print (/\/registration_bench$/ ? 0 : 1) "\t" $0 }' | sort | cut -f2-)
[ "${#programs[@]}" -gt 0 ] || { echo "bench-smoke: no benchmark programs in $build" >&2; exit 1; }
for program in "${programs[@]}"; do
    name=$(basename "$program")
    mapfile -t cases < <("$program" --benchmark_list_tests 2>/dev/null | smallest | sort)
    if [ "${#cases[@]}" -eq 0 ]; then
        echo "bench-smoke: $name lists no benchmarks" >&2
        failed=1
        continue
    fi
    filter=$(printf '%s\n' "${cases[@]}" | sed 's/[][\.*^$+?(){}|]/\\&/g; s/.*/^&$/' | paste -sd'|')
    log="$logs/$name.log"
    start=$(date +%s)
    if ! "$program" --benchmark_filter="$filter" --benchmark_min_time=0.000001 >"$log" 2>&1 ||
        grep -q "ERROR OCCURRED" "$log"; then
        echo "bench-smoke: $name FAILED" >&2
        tail -n 20 "$log" >&2
        failed=1
    else
        echo "bench-smoke: $name ran ${#cases[@]} cases in $(($(date +%s) - start)) s"
    fi
done
exit "$failed"
