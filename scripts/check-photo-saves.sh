#!/usr/bin/env bash
# Checks that every save of the desk that takes a photo has its case in the
# test of photos taken while another desk writes (tests/photo_while_writing_test.cpp),
# so that a new save with a photo is held to the database being free while
# the camera and the file writes run.
#
#   scripts/check-photo-saves.sh [--root DIR]
#   scripts/check-photo-saves.sh --self-test
#
# A save takes a photo when its file calls PendingPhoto's Take or the
# vehicle tabs' WriteWithPhoto; the file that defines WriteWithPhoto takes
# the photo for its callers, which stand for it. A case names its file as a
# quoted path. Tests, benchmarks, fuzz targets and test kits are not looked
# at. Exits 1 listing each save without a case, 2 on a bad argument.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
cases=tests/photo_while_writing_test.cpp

self_test() {
    local dir
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' RETURN
    mkdir -p "$dir/desk/gate" "$dir/tests"
    printf 'PendingPhoto photo;\nphoto.Take(f, id, grab);\n' >"$dir/desk/gate/new_save.cpp"
    printf '// no case\n' >"$dir/$cases"
    if "$0" --root "$dir" >/dev/null 2>&1; then
        echo "self-test: a save with a photo and no case passed" >&2
        return 1
    fi
    printf '{"desk/gate/new_save.cpp", ...}\n' >"$dir/$cases"
    if ! "$0" --root "$dir" >/dev/null; then
        echo "self-test: a save with its case failed" >&2
        return 1
    fi
    echo "check-photo-saves self-test: ok"
}

while [ $# -gt 0 ]; do
    case $1 in
    --self-test) self_test; exit ;;
    --root) root=$(cd "$2" && pwd); shift 2 ;;
    *) echo "usage: check-photo-saves.sh [--root DIR] | --self-test" >&2; exit 2 ;;
    esac
done

failed=0
checked=0
cd "$root"
while IFS= read -r file; do
    case $file in
    *_test.cpp | *_test_support* | */testing/* | */bench/* | */fuzz/*) continue ;;
    esac
    if grep -q 'PendingPhoto' "$file" && grep -Eq '\.Take\(' "$file"; then :
    elif grep -Eq '(^|[^:A-Za-z_])WriteWithPhoto\(' "$file"; then :
    else continue
    fi
    grep -q '::WriteWithPhoto(' "$file" && continue
    checked=$((checked + 1))
    grep -qF "\"$file\"" "$cases" 2>/dev/null && continue
    echo "$file: takes a photo, and $cases has no case for its save" >&2
    failed=1
done < <(find desk -name '*.cpp' 2>/dev/null | sort)
[ $failed -eq 0 ] || exit 1
echo "check-photo-saves: $checked saves that take a photo checked, every one has its case"
