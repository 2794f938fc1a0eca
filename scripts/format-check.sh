#!/usr/bin/env bash
# Checks that C++ files (.h, .cpp) follow the house style in .clang-format.
#
#   scripts/format-check.sh [BASE]   the files changed between BASE and HEAD
#   scripts/format-check.sh --all    every tracked file
#
# BASE defaults to the merge-base of HEAD with origin/main when that branch
# is known, else HEAD~1; a base that cannot be found checks every tracked
# file. Files are read from the working tree. Exits 1 listing the files that
# are not formatted, 2 when the check itself cannot run. Needs only git and
# clang-format (CLANG_FORMAT, else clang-format-14, else clang-format).
set -euo pipefail

usage() { sed -n '2,11s/^# \{0,1\}//p' "$0"; }

all=0
base=""
for arg in "$@"; do
  case $arg in
    --all) all=1 ;;
    -h|--help) usage; exit 0 ;;
    -*) echo "format-check: unknown option $arg" >&2; usage >&2; exit 2 ;;
    *)
      [ -z "$base" ] || { echo "format-check: one base at most" >&2; exit 2; }
      base=$arg ;;
  esac
done

root=$(git rev-parse --show-toplevel 2>/dev/null) || { echo "format-check: not in a git work tree" >&2; exit 2; }
cd "$root"

tool=${CLANG_FORMAT:-}
if [ -z "$tool" ]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null; then tool=$candidate; break; fi
  done
fi
if [ -z "$tool" ] || ! command -v "$tool" >/dev/null; then
  echo "format-check: clang-format not found (Debian package clang-format-14)" >&2
  exit 2
fi
# Other versions break lines differently; the style is tuned for 14.
version=$("$tool" --version)
case $version in
  *"version 14."*) ;;
  *) echo "format-check: warning: $version is not clang-format 14" >&2 ;;
esac

if [ $all -eq 0 ]; then
  if [ -z "$base" ]; then
    if git rev-parse -q --verify refs/remotes/origin/main >/dev/null; then
      base=$(git merge-base refs/remotes/origin/main HEAD 2>/dev/null || true)
    else
      base=HEAD~1
    fi
  fi
  if [ -z "$base" ] || ! base=$(git rev-parse -q --verify "$base^{commit}" 2>/dev/null); then
    echo "format-check: base not found, checking every tracked file" >&2
    all=1
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ $all -eq 1 ]; then
  git ls-files -z -- '*.h' '*.cpp' >"$work/listed"
else
  git diff -z --name-only --no-renames --diff-filter=AM "$base" HEAD -- '*.h' '*.cpp' >"$work/listed"
fi

# A file removed from the working tree since has nothing to check.
while IFS= read -r -d '' file; do
  if [ -f "$file" ]; then printf '%s\0' "$file"; fi
done <"$work/listed" >"$work/files"

count=$(tr -cd '\0' <"$work/files" | wc -c)
if [ "$count" -eq 0 ]; then
  echo "format-check: no C++ files to check"
  exit 0
fi

# Parallel batches, each writing its messages to a file of its own so that
# two batches cannot mix them; the first message of a file is enough.
mkdir "$work/messages"
xargs -0 -n 16 -P "$(nproc 2>/dev/null || echo 4)" sh -c '
  dir=$1 tool=$2
  shift 2
  "$tool" --dry-run -Werror --ferror-limit=1 "$@" 2>"$(mktemp -p "$dir")" >/dev/null || : >"$dir/../failed"
' sh "$work/messages" "$tool" <"$work/files"

find "$work/messages" -type f -exec cat {} + |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u >"$work/unformatted"
if [ -s "$work/unformatted" ]; then
  echo "format-check: $(wc -l <"$work/unformatted") of $count files are not formatted (clang-format -i FILE...):"
  sed 's/^/  /' "$work/unformatted"
  exit 1
fi
if [ -e "$work/failed" ]; then
  echo "format-check: clang-format failed:" >&2
  find "$work/messages" -type f -exec cat {} + >&2
  exit 2
fi
echo "format-check: $count files checked, all formatted"
