#!/usr/bin/env bash
# Checks that every delivered source file of the desk, the migration utility
# and calvane-db that commits a transaction answers a lost outcome through
# the database layer's one step (db::SavedOrLookedUp or db::LookUpLostOutcome,
# and for a recordset's write db::UpdatedOrLookedUp or db::DeletedOrLookedUp:
# platform/db/lost_outcome.h), so that a save whose COMMIT's answer is lost
# looks its record up rather than leaving the user to guess.
#
#   scripts/check-lost-outcomes.sh [--root DIR] [--allow FILE]
#   scripts/check-lost-outcomes.sh --self-test
#
# A file commits when it calls Commit() on a transaction or CommitTrans().
# A file that uses the step (a save of a single change outside a transaction
# among them) has at least as many rows in the table test as steps.
# Files listed in the allow file (default scripts/lost-outcomes-allowed.txt,
# "<file> # <reason>" a line) are passed over. Tests, benchmarks, fuzz
# targets and test kits are not looked at. Exits 1 listing each file that
# commits without the step, 2 on a bad argument.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
allow=""

self_test() {
    local dir
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' RETURN
    mkdir -p "$dir/desk/records" "$dir/scripts" "$dir/tests"
    printf 'void S() { t.Commit(); }\n' >"$dir/desk/records/bypass.cpp"
    printf 'void S() { db::SavedOrLookedUp([&] { t.Commit(); return 0; }, l, w, 0); }\n' >"$dir/desk/records/kept.cpp"
    printf 'void S() { t.Commit(); }\n' >"$dir/desk/records/bypass_test.cpp"
    : >"$dir/scripts/allowed.txt"
    printf '{"kept", "desk/records/kept.cpp", ...}\n' >"$dir/tests/lost_commit_test.cpp"
    # The check on the planted tree must pass (0) or fail (1), else the case says what went wrong.
    expect() {
        local rc=0
        "$0" --root "$dir" --allow "$dir/scripts/allowed.txt" >/dev/null 2>&1 || rc=1
        [ "$rc" = "$1" ] || { echo "self-test: $2" >&2; return 1; }
    }
    expect 1 "a commit without the step passed" || return 1
    printf 'desk/records/bypass.cpp # a reason\n' >"$dir/scripts/allowed.txt"
    expect 0 "an allowed file failed" || return 1
    printf 'void S() { db::SavedOrLookedUp([&] { c.Execute(u); return 0; }, l, w, 0); }\n' \
        >"$dir/desk/records/single.cpp"
    expect 1 "a single change's step without its row in the table test passed" || return 1
    printf '{"single", "desk/records/single.cpp", ...}\n' >>"$dir/tests/lost_commit_test.cpp"
    expect 0 "a single change's step with its row failed" || return 1
    printf 'void S() { db::UpdatedOrLookedUp(rs, l, w); db::DeletedOrLookedUp(rs, l, w); }\n' \
        >"$dir/desk/records/recordset.cpp"
    printf '{"recordset new", "desk/records/recordset.cpp", ...}\n' >>"$dir/tests/lost_commit_test.cpp"
    expect 1 "a recordset's two steps with one row in the table test passed" || return 1
    printf '{"recordset delete", "desk/records/recordset.cpp", ...}\n' >>"$dir/tests/lost_commit_test.cpp"
    expect 0 "a recordset's steps with their rows failed" || return 1
    : >"$dir/tests/lost_commit_test.cpp"
    expect 1 "a save without its row in the table test passed" || return 1
    echo "check-lost-outcomes self-test: ok"
}

while [ $# -gt 0 ]; do
    case $1 in
    --self-test) self_test; exit ;;
    --root) root=$(cd "$2" && pwd); shift 2 ;;
    --allow) allow=$2; shift 2 ;;
    *) echo "usage: check-lost-outcomes.sh [--root DIR] [--allow FILE] | --self-test" >&2; exit 2 ;;
    esac
done
[ -n "$allow" ] || allow="$root/scripts/lost-outcomes-allowed.txt"
table=tests/lost_commit_test.cpp

allowed() {
    [ -f "$allow" ] && grep -q "^$1 " "$allow"
}

failed=0
checked=0
cd "$root"
while IFS= read -r file; do
    case $file in
    *_test.cpp | *_test_support* | */testing/* | */bench/* | */fuzz/*) continue ;;
    esac
    steps=$( (grep -Eo 'SavedOrLookedUp\(|LookUpLostOutcome\(|UpdatedOrLookedUp\(|DeletedOrLookedUp\(' "$file" ||
        true) | wc -l)
    # A save of a single change outside a transaction commits without
    # Commit(): its step is what shows it, and wants its rows as well.
    grep -Eq '\.Commit\(\)|CommitTrans\(\)' "$file" || [ "$steps" -gt 0 ] || continue
    checked=$((checked + 1))
    if [ "$steps" -gt 0 ]; then
        rows=$( (grep -oF "\"$file\"" "$table" 2>/dev/null || true) | wc -l)
        if [ "$rows" -lt "$steps" ]; then
            echo "$file: $steps saves answer a lost outcome, $table has $rows rows for them" >&2
            failed=1
        fi
        continue
    fi
    allowed "$file" && continue
    echo "$file: commits without answering a lost outcome (db::SavedOrLookedUp)" >&2
    failed=1
done < <(find desk migrate db -name '*.cpp' 2>/dev/null | sort)
[ $failed -eq 0 ] || exit 1
echo "check-lost-outcomes: $checked files that commit or answer a lost outcome checked, every one answers a lost outcome with its rows in $table, or is listed"
