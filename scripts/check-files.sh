#!/usr/bin/env bash
# Checks that delivered code makes no folder, no temporary and no file but
# through the file helpers (platform/core/files.h, folder_run.h): a
# folder made there is its owner's alone whatever the umask, and a temporary
# has the one hidden name that the next run of its job sweeps. A folder or a
# temporary made anywhere else escapes both, so it fails the check.
#
#   scripts/check-files.sh [--root DIR] [--allow FILE]
#   scripts/check-files.sh --self-test
#
# Delivered code is every C and C++ file of the tree (build folders, those
# holding a CMakeCache.txt, left out) that is no test, benchmark, fuzz
# target, test kit or tool: not under tests/, tools/, */testing/, fuzz/ or
# bench/, not named *_test* or *_test_support*. Comments and string
# literals are not looked at. What it refuses, by the name it reports:
#   mkdir             mkdir(), mkdirat(), QDir::mkdir
#   mkpath            QDir::mkpath
#   create_directory  std::filesystem::create_directory (and _directories)
#   mkstemp           mkstemp() and its kin (mkostemp, mkstemps...)
#   mkdtemp           mkdtemp()
#   tmpfile           tmpfile(), tmpnam(), tempnam()
#   O_TMPFILE         an unnamed temporary of open()
#   QTemporaryFile, QTemporaryDir, QSaveFile
# nor any file written but through them: a file they make is its owner's
# whatever the umask, and a pipe or a device in its place is refused at once.
#   O_CREAT           a file made by open() or creat()
#   fopen, ofstream   a file opened by the C or C++ library
#   QIODevice_write   a QFile (or any device) opened to write
# The file helpers themselves (HELPERS below) are where these belong.
#
# FILE (default: the root's scripts/files-allowed.txt) lists the uses that
# are known and allowed, one a line:
#   <file> <name> # <reason>
# the file relative to the root, the name as above; every line needs its
# reason. An allowed use no longer found is reported as a warning, so the
# list only shrinks. ctest runs the check as check_files and its self-test
# as check_files_self_test. Exit 1 on a refused use, 2 when the check cannot
# run (a bad allow list).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
script=$here/$(basename "$0")
python=/usr/bin/python3
[ -x "$python" ] || python=python3

usage() { sed -n '8,9s/^# \{0,1\}//p' "$0"; }

self_test() {
  local tmp status=0 out
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  put() { mkdir -p "$(dirname "$tmp/$1")" && printf '%b' "$2" >"$tmp/$1"; }
  # The helpers make folders and temporaries; tests, kits and tools may; a
  # comment or a string that names a call is no call.
  put platform/core/files.cpp 'int MakeFolder() { return ::mkdir("f", 0700); }\n'
  put platform/core/folder_run.cpp '#include <QDir>\n'
  put desk/shell/shell.cpp '// Never mkdir() here, nor QDir::mkpath.\nconst char *text = "mkstemp(x) QTemporaryDir";\n/* QSaveFile\n   mkdir(a) */\nint n = 0;\n'
  put desk/shell/shell_test.cpp 'QTemporaryDir dir;\nint a = ::mkdir("x", 0700);\n'
  put desk/testing/kit.cpp 'QTemporaryFile f;\n'
  put tools/maker/main.cpp 'int main() { return mkdir("x", 0777); }\n'
  put tests/whole_test.cpp 'std::filesystem::create_directories("x");\n'
  put build/CMakeCache.txt '\n'
  put build/desk/moc_shell.cpp 'QSaveFile f;\n'
  : >"$tmp/allowed.txt"
  expect() { # what, wanted exit code, text the output must hold
    local rc=0
    out=$(bash "$script" --root "$tmp" --allow "$tmp/allowed.txt" 2>&1) || rc=$?
    if [ "$rc" != "$2" ] || ! grep -qF -- "$3" <<<"$out"; then
      echo "self-test: $1: exit $rc (wanted $2), output:" >&2
      echo "$out" >&2
      status=1
    fi
  }
  expect "the helpers, tests, kits, tools, comments and strings pass" 0 "no folder, temporary or file made outside"
  # Each bypass, planted in delivered code in turn.
  plant() { # what, the line planted, the error
    put desk/shell/shell.cpp "int n = 0;\n$2\n"
    expect "$1" 1 "$3"
    put desk/shell/shell.cpp 'int n = 0;\n'
  }
  plant "a direct mkdir fails" 'int made = ::mkdir(p, 0777);' 'desk/shell/shell.cpp:2: mkdir'
  plant "a QDir::mkpath fails" 'bool made = QDir().mkpath(p);' 'desk/shell/shell.cpp:2: mkpath'
  plant "a QDir::mkdir fails" 'bool made = QDir(p).mkdir("x");' 'desk/shell/shell.cpp:2: mkdir'
  plant "a std::filesystem folder fails" 'std::filesystem::create_directory(p);' \
    'desk/shell/shell.cpp:2: create_directory'
  plant "a mkstemp fails" 'int fd = mkstemp(name);' 'desk/shell/shell.cpp:2: mkstemp'
  plant "a mkostemp fails" 'int fd = mkostemp(name, 0);' 'desk/shell/shell.cpp:2: mkstemp'
  plant "a mkdtemp fails" 'char *d = mkdtemp(name);' 'desk/shell/shell.cpp:2: mkdtemp'
  plant "a tmpfile fails" 'FILE *f = std::tmpfile();' 'desk/shell/shell.cpp:2: tmpfile'
  plant "an unnamed temporary fails" 'int fd = open(".", O_TMPFILE | O_RDWR, 0600);' 'desk/shell/shell.cpp:2: O_TMPFILE'
  plant "a QTemporaryFile fails" 'QTemporaryFile file;' 'desk/shell/shell.cpp:2: QTemporaryFile'
  plant "a QTemporaryDir fails" 'static QTemporaryDir dir;' 'desk/shell/shell.cpp:2: QTemporaryDir'
  plant "a QSaveFile fails" 'QSaveFile file(path);' 'desk/shell/shell.cpp:2: QSaveFile'
  plant "a file made by open fails" 'int fd = ::open(p, O_WRONLY | O_APPEND | O_CREAT, 0600);' \
    'desk/shell/shell.cpp:2: O_CREAT'
  plant "an fopen fails" 'FILE *f = std::fopen(p, "wb");' 'desk/shell/shell.cpp:2: fopen'
  plant "an ofstream fails" 'std::ofstream out(p);' 'desk/shell/shell.cpp:2: ofstream'
  plant "a QFile opened to write fails" 'file.open(QIODevice::WriteOnly | QIODevice::Truncate);' \
    'desk/shell/shell.cpp:2: QIODevice_write'
  put platform/core/value.h '#pragma once\ninline bool Made() { return QDir().mkpath("x"); }\n'
  expect "a header's bypass fails" 1 'platform/core/value.h:2: mkpath'
  printf 'platform/core/value.h mkpath # made before the helpers were\n' >"$tmp/allowed.txt"
  printf 'desk/shell/shell.cpp QSaveFile # paid already\n' >>"$tmp/allowed.txt"
  expect "an allowed use passes" 0 "1 allowed"
  expect "an allowed use no longer found is named" 0 \
    "desk/shell/shell.cpp QSaveFile is allowed but no longer found"
  printf 'platform/core/value.h mkpath\n' >"$tmp/allowed.txt"
  expect "an allow line without its reason stops the check" 2 "allow list line 1"
  printf 'platform/core/value.h mktemp # no such name\n' >"$tmp/allowed.txt"
  expect "an allow line with an unknown name stops the check" 2 "allow list line 1"
  [ "$status" = 0 ] && echo "check-files self-test: passed"
  return "$status"
}

root=$(cd "$here/.." && pwd)
allow=""
while [ $# -gt 0 ]; do
  case $1 in
    --self-test) self_test; exit $? ;;
    --root) root=$(cd "$2" && pwd); shift ;;
    --allow) allow=$2; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "check-files: unknown argument $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
[ -n "$allow" ] || allow=$root/scripts/files-allowed.txt

exec "$python" - "$root" "$allow" <<'PY'
import os, re, sys

root, allow_file = sys.argv[1:3]
root = os.path.realpath(root)

HELPERS = {"platform/core/files.cpp", "platform/core/folder_run.cpp"}
REFUSED = {
    "mkdir": re.compile(r"\bmkdir(at)?\s*\("),
    "mkpath": re.compile(r"\bmkpath\s*\("),
    "create_directory": re.compile(r"\bcreate_director(y|ies)\s*\("),
    "mkstemp": re.compile(r"\bmko?stemps?\s*\("),
    "mkdtemp": re.compile(r"\bmkdtemp\s*\("),
    "tmpfile": re.compile(r"\b(tmpfile|tmpnam(_r)?|tempnam)\s*\("),
    "O_TMPFILE": re.compile(r"\bO_TMPFILE\b"),
    "QTemporaryFile": re.compile(r"\bQTemporaryFile\b"),
    "QTemporaryDir": re.compile(r"\bQTemporaryDir\b"),
    "QSaveFile": re.compile(r"\bQSaveFile\b"),
    "O_CREAT": re.compile(r"\bO_CREAT\b|\bcreat\s*\("),
    "fopen": re.compile(r"\bfopen\s*\("),
    "ofstream": re.compile(r"\bofstream\b"),
    "QIODevice_write": re.compile(r"\bQIODevice::(WriteOnly|Append|ReadWrite)\b"),
}
SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp)$")


def delivered(rel):
    return not (rel.startswith(("tests/", "tools/")) or re.search(r"(^|/)(testing|fuzz|bench)/", rel)
                or re.search(r"_test(_[^/]*)?\.[^/]+$", rel))


# Comments, strings and character literals, blanked with their line breaks
# kept, so that what is left is code and the lines still count.
CODE = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(\\.|[^"\\\n])*"|\'(\\.|[^\'\\\n])*\'', re.S)


def code_of(text):
    return CODE.sub(lambda m: "\n" * m.group(0).count("\n"), text)


allowed = {}
if os.path.exists(allow_file):
    with open(allow_file, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            pair, _, reason = text.partition("#")
            fields = pair.split()
            if len(fields) != 2 or fields[1] not in REFUSED or not reason.strip():
                print("check-files: allow list line %d: want '<file> <name> # <reason>', the name one of %s: %s"
                      % (number, ", ".join(sorted(REFUSED)), text), file=sys.stderr)
                sys.exit(2)
            allowed[tuple(fields)] = False

errors, checked, allowed_count = [], 0, 0
for folder, subfolders, files in os.walk(root):
    subfolders[:] = sorted(d for d in subfolders if not d.startswith(".")
                           and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt")))
    for name in sorted(files):
        rel = os.path.relpath(os.path.join(folder, name), root)
        if not SOURCE.search(name) or not delivered(rel) or rel in HELPERS:
            continue
        checked += 1
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
            lines = code_of(f.read()).split("\n")
        for number, line in enumerate(lines, 1):
            for what, pattern in REFUSED.items():
                if not pattern.search(line):
                    continue
                if (rel, what) in allowed:
                    allowed_count += not allowed[(rel, what)]
                    allowed[(rel, what)] = True
                else:
                    errors.append("%s:%d: %s (a folder, temporary or file made outside the file helpers)"
                                  % (rel, number, what))

warnings = ["%s %s is allowed but no longer found: take it off %s" % (rel, what, os.path.relpath(allow_file, root))
            for (rel, what), used in sorted(allowed.items()) if not used]
for w in warnings:
    print("warning: " + w)
for e in errors:
    print("error: " + e)
summary = "%d delivered files checked, %d allowed, %d warnings" % (checked, allowed_count, len(warnings))
if errors:
    print("check-files: %d folders, temporaries or files made outside the file helpers; %s" % (len(errors), summary))
    sys.exit(1)
print("check-files: no folder, temporary or file made outside the file helpers; " + summary)
PY
