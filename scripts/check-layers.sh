#!/usr/bin/env bash
# Checks that every include of the tree runs the way the layers do (README.md,
# "For developers" and the layer check under "Tests"), and fails on one that
# runs against it.
#
#   scripts/check-layers.sh [--root DIR] [--allow FILE] [BUILD]
#   scripts/check-layers.sh --self-test
#
# The include graph comes from BUILD/compile_commands.json (BUILD defaults to
# the root's "build"; CMake writes the file as it configures, and ctest runs
# this check on its own build folder as check_layers, the self-test as
# check_layers_self_test). Every include is followed as the compiler follows
# it (the including file's folder for "...", then the -iquote, -I and -isystem
# folders of that file's command, in order), into the headers it reaches, and
# judged by the real file it lands on, whatever the include's spelling; so a
# stray include root cannot hide an upward include. Headers no compiled file
# reaches are not looked at.
#
# Errors (exit 1), each listed with file, line and the file it reaches:
#   - an include of a file of the tree not spelled as "its/path/from/the/root.h"
#     (the one include root; an include then says which folder it means);
#   - platform -> the desk, or -> a driver (idcard/driver, camera/driver,
#     camera/halservice);
#   - the card chain (idcard/) or the camera package (camera/) -> the desk;
#   - the desk -> a driver or the card's client library (it reaches the card
#     through idcard/automation only);
#   - desk/base (the session, the caller-or-own transaction, the steps passed over) -> any
#     other part of the desk;
#   - desk/records (the records layer: a module per shared table, on
#     desk/base) -> desk/common, a desk subsystem or desk/app;
#   - desk/common (the window kit, on the records layer) -> a desk subsystem
#     or desk/app; a subsystem -> desk/app;
#   - a desk subsystem (shell, registration, visitors, gate, employees,
#     reports) -> another subsystem's code, its windows or anything else:
#     what two subsystems share is in desk/records or desk/common, and a
#     window of another subsystem opens by name through the window catalog;
#   - migrate/ -> the desk;
#   - kernel-mode code (the kernel emulation: platform/kernel, platform/usb,
#     platform/streaming, platform/registry; the drivers) -> a user-mode
#     layer (platform/win32 and the other user-mode stand-ins) or a user-mode
#     library or program; platform/core, the language's run time, is under
#     both. A driver's or the emulation's tests and test kits run in user
#     mode and may use its harnesses;
#   - a driver, its tests included, -> a user-mode library of the camera
#     package or the card chain (camera/twain, camera/common, idcard/client...);
#   - the card chain backwards: it runs idcard/automation -> idcard/client ->
#     platform/readeraccess, never the other way;
#   - the desk -> the kernel emulation (it uses the machine through
#     platform/services);
#   - a contract header (<piece>/contracts/) -> anything but another
#     contract header and the platform layers: it holds what two pieces built
#     apart agree on (ids, values, record layouts, export signatures) and
#     includes nothing of either; both sides, and only through it, meet there;
#   - a user-mode library of the camera package or the card chain -> its
#     driver's internals (a driver's test kit may run the real driver in
#     the library's tests);
#   - the desk -> platform/readeraccess or a camera library (it reaches the
#     camera through its contracts);
#   - kernel-mode code -> a user-mode layer through a platform/core header
#     it reaches;
#   - delivered code (but for the contracts) that spells a name a contract
#     header holds (a path or key also inside a longer text or in part; a
#     plain name as a text of its own; an export's name), or looks an export
#     up by a name of its own (dlsym, GetProcAddress, BindExport with a
#     quoted name) instead of binding it through its contract's table; the
#     module loader (platform/win32/modules.*) is where names become
#     addresses. Allowed as "<file> name:<text>" or "<file> call:<call>";
#   - delivered code -> tools/ or a test kit (desk/testing, */testing/,
#     *_test_support*, tests/). Delivered code is what a program or library
#     compiles that is no test, benchmark or fuzz target (by its target's
#     name in the compile database), outside the test kits and not named as
#     a test (*_test*, fuzz/, bench/).
# The rules hold for tests too, but for the test-kit rule: a test that needs
# two subsystems, or the desk and a driver, belongs in tests/.
# CROSS_SUBSYSTEM below says what an include of another subsystem's code that
# is no window is: "error" since the records layer holds the table code the
# subsystems used to share ("warning" lists them and passes).
#
# FILE (default: the root's scripts/layers-allowed.txt) lists the includes that are known and allowed for now, one a line:
#   <including file> <included file> # <reason>
# paths relative to the root; every line needs its reason. An allowed include
# no longer found is reported as a warning, so the list only shrinks.
# Exit 2 when the check cannot run (no compile database, bad allow list) or
# checks nothing (a compile database of another checkout, or of no file).
set -euo pipefail

CROSS_SUBSYSTEM=error

here=$(cd "$(dirname "$0")" && pwd)
script=$here/$(basename "$0")
python=/usr/bin/python3
[ -x "$python" ] || python=python3

usage() { sed -n '2,7s/^# \{0,1\}//p' "$0"; }

self_test() {
  local tmp status=0 out
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  put() { mkdir -p "$(dirname "$tmp/$1")" && printf '%b' "$2" >"$tmp/$1"; }
  put desk/base/session.h '#pragma once\n'
  put desk/common/prompts.h '#pragma once\n'
  put desk/gate/frm_gate.h '#pragma once\n'
  put desk/gate/gate_store.h '#pragma once\n'
  put desk/records/gate_records.h '#pragma once\n'
  put desk/testing/kit.h '#pragma once\n'
  put platform/core/value.h '#pragma once\n#include "platform/core/text.h"\n'
  put platform/core/text.h '#pragma once\n'
  put platform/core/value.cpp '#include "platform/core/value.h"\n'
  # A subsystem uses desk/base, the records layer and desk/common; a test may
  # use the test kit.
  put desk/shell/shell.cpp '#include "desk/base/session.h"\n#include "desk/records/gate_records.h"\n#include "desk/common/prompts.h"\n'
  put desk/shell/shell_test.cpp '#include "desk/testing/kit.h"\n'
  # Outside the desk: the kernel emulation and the drivers on it, a contract
  # header each side includes, and the card chain from the top down.
  put platform/kernel/irp.h '#pragma once\n#include "platform/core/text.h"\n'
  put platform/kernel/irp.cpp '#include "platform/kernel/irp.h"\n'
  put platform/win32/modules.h '#pragma once\n'
  put camera/contracts/camera_driver.h '#pragma once\n#include "platform/kernel/irp.h"\n'
  put camera/driver/minidriver/entry.cpp '#include "camera/contracts/camera_driver.h"\n#include "platform/kernel/irp.h"\n'
  put camera/driver/minidriver/entry_test.cpp '#include "platform/win32/modules.h"\n'
  put camera/common/dib.h '#pragma once\n'
  put camera/driver/minidriver/context.h '#pragma once\n'
  put camera/bridge/host.h '#pragma once\n'
  put camera/bridge/bridge.cpp '#include "camera/contracts/camera_driver.h"\n#include "camera/bridge/host.h"\n#include "camera/common/dib.h"\n#include "platform/win32/modules.h"\n'
  put idcard/contracts/quendel_driver.h '#pragma once\n'
  put idcard/contracts/krd45_exports.h '#pragma once\n'
  put idcard/driver/quendel.cpp '#include "idcard/contracts/quendel_driver.h"\n#include "platform/kernel/irp.h"\n'
  put platform/readeraccess/qrtapi.h '#pragma once\n'
  put platform/readeraccess/usb_backend.cpp '#include "platform/readeraccess/qrtapi.h"\n#include "idcard/contracts/quendel_driver.h"\n'
  put idcard/client/krd45.h '#pragma once\n#include "platform/readeraccess/qrtapi.h"\n'
  put idcard/client/krd45.cpp '#include "idcard/client/krd45.h"\n#include "idcard/contracts/krd45_exports.h"\n'
  put idcard/automation/binding.h '#pragma once\n'
  put idcard/automation/binding.cpp '#include "idcard/automation/binding.h"\n#include "idcard/contracts/krd45_exports.h"\n'
  put idcard/driver/generic.h '#pragma once\n'
  # A user-mode library's test may run the real driver through the driver's
  # test kit; the desk may include a camera contract.
  put camera/driver/minidriver/testing/rig.h '#pragma once\n#include "camera/driver/minidriver/context.h"\n'
  put camera/bridge/bridge_test.cpp '#include "camera/bridge/host.h"\n#include "camera/driver/minidriver/testing/rig.h"\n'
  put desk/shell/camera_use.cpp '#include "camera/contracts/camera_driver.h"\n#include "desk/base/session.h"\n'
  # Names two pieces agree on, spelled in their contract; a library that
  # uses them, and its test, which may spell them as its own data.
  put camera/contracts/names.h '#pragma once\ninline constexpr char CameraKey[] = "Software\\\\Maker\\\\Cam";\ninline constexpr char StatusName[] = "DriverStatus";\ninline constexpr win32::Export<decltype(CamInit)> CamInit{"CamInit"};\n'
  names_use='#include "camera/contracts/names.h"\nint a = Read(CameraKey, StatusName, "DriverStatus was %d", "SnapRaw.dat");\n'
  put camera/common/dib.cpp "$names_use"
  put camera/common/dib_test.cpp '#include "camera/contracts/names.h"\nint a = Read("Machine\\\\Software\\\\Maker\\\\Cam", "DriverStatus");\n'
  local compiled="" file
  for file in platform/kernel/irp.cpp camera/driver/minidriver/entry.cpp camera/driver/minidriver/entry_test.cpp \
      camera/bridge/bridge.cpp idcard/driver/quendel.cpp platform/readeraccess/usb_backend.cpp idcard/client/krd45.cpp \
      idcard/automation/binding.cpp camera/bridge/bridge_test.cpp desk/shell/camera_use.cpp camera/common/dib.cpp \
      camera/common/dib_test.cpp; do
    compiled="$compiled
 {\"directory\": \"$tmp/build\", \"file\": \"$tmp/$file\", \"command\": \"c++ -I$tmp -c $tmp/$file\"},"
  done
  put build/compile_commands.json "[$compiled
 {\"directory\": \"$tmp/build\", \"file\": \"$tmp/platform/core/value.cpp\",
  \"command\": \"c++ -I$tmp -I $tmp/platform -I $tmp/desk -c $tmp/platform/core/value.cpp\"},
 {\"directory\": \"$tmp/build\", \"file\": \"../desk/shell/shell.cpp\",
  \"arguments\": [\"c++\", \"-I..\", \"-I../platform\", \"-I\", \"../desk\", \"-o\", \"desk/shell/CMakeFiles/shell.dir/shell.cpp.o\",
                \"-c\", \"../desk/shell/shell.cpp\"]},
 {\"directory\": \"$tmp/build\", \"file\": \"$tmp/desk/shell/shell_test.cpp\",
  \"arguments\": [\"c++\", \"-I..\", \"-I../desk\", \"-c\", \"../desk/shell/shell_test.cpp\"]}
]"
  : >"$tmp/allowed.txt"
  expect() { # what, wanted exit code, text the output must hold
    local rc=0
    out=$(bash "$script" --root "$tmp" --allow "$tmp/allowed.txt" "$tmp/build" 2>&1) || rc=$?
    if [ "$rc" != "$2" ] || ! grep -qF -- "$3" <<<"$out"; then
      echo "self-test: $1: exit $rc (wanted $2), output:" >&2
      echo "$out" >&2
      status=1
    fi
  }
  expect "the tree without an upward include passes" 0 "no include runs against the layers"
  put desk/shell/shell.cpp '#include "desk/base/session.h"\n#include "desk/gate/gate_store.h"\n'
  expect "another subsystem's code that is no window fails" 1 \
    'error: desk/shell/shell.cpp:2: "desk/gate/gate_store.h" -> desk/gate/gate_store.h'
  put desk/shell/shell.cpp '#include "desk/base/session.h"\n#include "desk/records/gate_records.h"\n'
  # The records layer sits on desk/base, below desk/common and every subsystem.
  put desk/records/gate_records.h '#pragma once\n#include "desk/base/session.h"\n#include "desk/gate/frm_gate.h"\n'
  expect "the records layer on a subsystem fails" 1 \
    'desk/records/gate_records.h:3: "desk/gate/frm_gate.h" -> desk/gate/frm_gate.h (desk/records -> desk/gate)'
  put desk/records/gate_records.h '#pragma once\n#include "desk/common/prompts.h"\n'
  expect "the records layer on desk/common fails" 1 \
    'desk/records/gate_records.h:2: "desk/common/prompts.h" -> desk/common/prompts.h (desk/records -> desk/common)'
  put desk/records/gate_records.h '#pragma once\n'
  put desk/base/session.h '#pragma once\n#include "desk/records/gate_records.h"\n'
  expect "desk/base on the records layer fails" 1 \
    'desk/base/session.h:2: "desk/records/gate_records.h" -> desk/records/gate_records.h (desk/base -> desk/records)'
  put desk/base/session.h '#pragma once\n'
  put platform/core/value.cpp '#include "value.h"\n'
  expect "an include by another path than the root's fails" 1 \
    'platform/core/value.cpp:1: "value.h" -> platform/core/value.h (not by its path from the root)'
  put platform/core/value.cpp '#include "platform/core/value.h"\n'
  # The upward include, spelled through an include root: the check must find
  # that "base/session.h" is desk/base/session.h.
  put platform/core/text.h '#pragma once\n#include "base/session.h"\n'
  expect "an upward include fails" 1 'platform/core/text.h:2: "base/session.h" -> desk/base/session.h'
  put platform/core/text.h '#pragma once\n'
  put desk/shell/shell.cpp '#include "desk/gate/frm_gate.h"\n#include "desk/testing/kit.h"\n'
  expect "another subsystem's window fails" 1 'desk/shell/shell.cpp:1: "desk/gate/frm_gate.h" -> desk/gate/frm_gate.h'
  expect "delivered code on a test kit fails" 1 'desk/shell/shell.cpp:2: "desk/testing/kit.h" -> desk/testing/kit.h'
  put desk/shell/shell.cpp '#include "desk/base/session.h"\n'
  # Each direction outside the desk, one upward include at a time.
  upward() { # what, file, its text with the upward include, the error, the file's own text
    put "$2" "$3"
    expect "$1" 1 "$4"
    put "$2" "$5"
  }
  upward "the kernel emulation on a user-mode layer fails" platform/kernel/irp.h \
    '#pragma once\n#include "platform/win32/modules.h"\n' \
    'platform/kernel/irp.h:2: "platform/win32/modules.h" -> platform/win32/modules.h (kernel mode -> user mode)' \
    '#pragma once\n#include "platform/core/text.h"\n'
  upward "a driver on a user-mode layer fails" idcard/driver/quendel.cpp \
    '#include "platform/win32/modules.h"\n' \
    'idcard/driver/quendel.cpp:1: "platform/win32/modules.h" -> platform/win32/modules.h (kernel mode -> user mode)' \
    '#include "idcard/contracts/quendel_driver.h"\n'
  upward "a driver on a user-mode camera library fails" camera/driver/minidriver/entry.cpp \
    '#include "camera/common/dib.h"\n' \
    'camera/driver/minidriver/entry.cpp:1: "camera/common/dib.h" -> camera/common/dib.h (kernel mode -> user mode)' \
    '#include "camera/contracts/camera_driver.h"\n'
  upward "a driver's test on a user-mode camera library fails" camera/driver/minidriver/entry_test.cpp \
    '#include "camera/common/dib.h"\n' \
    'camera/driver/minidriver/entry_test.cpp:1: "camera/common/dib.h" -> camera/common/dib.h (a driver -> a user-mode library)' \
    '#include "platform/win32/modules.h"\n'
  upward "the card's client on its automation fails" idcard/client/krd45.cpp \
    '#include "idcard/automation/binding.h"\n' \
    'idcard/client/krd45.cpp:1: "idcard/automation/binding.h" -> idcard/automation/binding.h (card chain runs back' \
    '#include "idcard/client/krd45.h"\n'
  upward "the reader access layer on the card's client fails" platform/readeraccess/usb_backend.cpp \
    '#include "idcard/client/krd45.h"\n' \
    'platform/readeraccess/usb_backend.cpp:1: "idcard/client/krd45.h" -> idcard/client/krd45.h (card chain runs back' \
    '#include "platform/readeraccess/qrtapi.h"\n'
  upward "the desk on the kernel emulation fails" desk/shell/shell.cpp \
    '#include "platform/kernel/irp.h"\n' \
    'desk/shell/shell.cpp:1: "platform/kernel/irp.h" -> platform/kernel/irp.h (desk -> the kernel emulation or a driver)' \
    '#include "desk/base/session.h"\n'
  upward "a contract header on the user-mode side fails" camera/contracts/camera_driver.h \
    '#pragma once\n#include "camera/bridge/host.h"\n' \
    'camera/contracts/camera_driver.h:2: "camera/bridge/host.h" -> camera/bridge/host.h (a contract header -> one of its sides)' \
    '#pragma once\n#include "platform/kernel/irp.h"\n'
  upward "a contract header on the driver's side fails" camera/contracts/camera_driver.h \
    '#pragma once\n#include "camera/driver/minidriver/context.h"\n' \
    'camera/contracts/camera_driver.h:2: "camera/driver/minidriver/context.h" -> camera/driver/minidriver/context.h (a contract header -> one of its sides)' \
    '#pragma once\n#include "platform/kernel/irp.h"\n'
  upward "a user-mode camera library on its driver's internals fails" camera/bridge/bridge.cpp \
    '#include "camera/driver/minidriver/context.h"\n' \
    'camera/bridge/bridge.cpp:1: "camera/driver/minidriver/context.h" -> camera/driver/minidriver/context.h (a user-mode library -> a driver'"'"'s internals)' \
    '#include "camera/contracts/camera_driver.h"\n#include "camera/bridge/host.h"\n#include "camera/common/dib.h"\n#include "platform/win32/modules.h"\n'
  upward "the card's automation on its driver's internals fails" idcard/automation/binding.cpp \
    '#include "idcard/driver/generic.h"\n' \
    'idcard/automation/binding.cpp:1: "idcard/driver/generic.h" -> idcard/driver/generic.h (a user-mode library -> a driver'"'"'s internals)' \
    '#include "idcard/automation/binding.h"\n#include "idcard/contracts/krd45_exports.h"\n'
  upward "the desk on the reader access layer fails" desk/shell/shell.cpp \
    '#include "platform/readeraccess/qrtapi.h"\n' \
    'desk/shell/shell.cpp:1: "platform/readeraccess/qrtapi.h" -> platform/readeraccess/qrtapi.h (desk -> the reader access layer or a camera library)' \
    '#include "desk/base/session.h"\n'
  upward "the desk on a camera library fails" desk/shell/shell.cpp \
    '#include "camera/common/dib.h"\n' \
    'desk/shell/shell.cpp:1: "camera/common/dib.h" -> camera/common/dib.h (desk -> the reader access layer or a camera library)' \
    '#include "desk/base/session.h"\n'
  # platform/core is under kernel mode too: a header of it that kernel-mode
  # code reaches must not lead on into user mode.
  upward "kernel-mode code reaching a user-mode layer through platform/core fails" platform/core/text.h \
    '#pragma once\n#include "platform/win32/modules.h"\n' \
    'platform/core/text.h:2: "platform/win32/modules.h" -> platform/win32/modules.h (kernel mode -> user mode through platform/core, from platform/kernel/irp.cpp)' \
    '#pragma once\n'
  expect "the tree outside the desk passes again" 0 "no include runs against the layers"
  # A contract's name spelled again in delivered code, or an export looked
  # up by a name of its own.
  spelled() { # what, the file's second line, the error
    put camera/common/dib.cpp "#include \"camera/contracts/names.h\"\n$2"
    expect "$1" 1 "$3"
    put camera/common/dib.cpp "$names_use"
  }
  spelled "a contract's key inside a longer text fails" 'int k = Open("Machine\\\\SOFTWARE\\\\Maker\\\\Cam");\n' \
    'camera/common/dib.cpp:2: "Machine\\SOFTWARE\\Maker\\Cam" spells CameraKey (camera/contracts/names.h)'
  spelled "a part of a contract's key fails" 'int k = Open("Maker\\\\Cam");\n' \
    'camera/common/dib.cpp:2: "Maker\\Cam" spells CameraKey (camera/contracts/names.h)'
  spelled "a contract's plain name as a text of its own fails" 'int s = Read("driverstatus");\n' \
    'camera/common/dib.cpp:2: "driverstatus" spells StatusName (camera/contracts/names.h)'
  spelled "an export's name as a text fails" 'void *f = Find("CamInit");\n' \
    'camera/common/dib.cpp:2: "CamInit" is CamInit (camera/contracts/names.h)'
  spelled "an export bound by a quoted name fails" 'bool b = win32::BindExport(m, "Cam" "Init", slot);\n' \
    'camera/common/dib.cpp:2: BindExport looks an export up by a name of its own'
  spelled "an export looked up with dlsym fails" 'auto f = reinterpret_cast<F>(dlsym(library, name));\n' \
    'camera/common/dib.cpp:2: dlsym looks an export up by a name of its own'
  # The names come from the contract: one added there is guarded at once.
  put camera/contracts/names.h '#pragma once\ninline constexpr char CameraKey[] = "Software\\\\Maker\\\\Cam";\ninline constexpr char StatusName[] = "DriverStatus";\ninline constexpr win32::Export<decltype(CamInit)> CamInit{"CamInit"};\ninline constexpr char StillName[] = "SnapRaw.dat";\n'
  expect "a name added to a contract is guarded from then on" 1 \
    'camera/common/dib.cpp:2: "SnapRaw.dat" spells StillName (camera/contracts/names.h)'
  printf 'camera/common/dib.cpp name:SnapRaw.dat # the still file of another camera\n' >"$tmp/allowed.txt"
  expect "an allowed name passes" 0 "1 allowed"
  : >"$tmp/allowed.txt"
  put camera/common/dib.cpp '#include "camera/contracts/names.h"\nint a = Read(CameraKey, StatusName);\n'
  # The compile database of another checkout names none of this tree's files.
  local other rc=0
  other=$(mktemp -d)
  cp -r "$tmp/desk" "$tmp/platform" "$tmp/camera" "$tmp/idcard" "$tmp/build" "$other/"
  sed -i "s|$tmp/|$other/|g" "$other/build/compile_commands.json"
  out=$(bash "$script" --root "$tmp" --allow "$tmp/allowed.txt" "$other/build" 2>&1) || rc=$?
  rm -rf "$other"
  if [ "$rc" != 2 ] || ! grep -qF "nothing checked" <<<"$out"; then
    echo "self-test: another checkout's build checks nothing and fails: exit $rc (wanted 2), output:" >&2
    echo "$out" >&2
    status=1
  fi
  put desk/shell/shell.cpp '#include "desk/gate/frm_gate.h"\n#include "desk/testing/kit.h"\n'
  printf 'desk/shell/shell.cpp desk/gate/frm_gate.h # opened by name later\n' >"$tmp/allowed.txt"
  printf 'desk/shell/shell.cpp desk/testing/kit.h # moves to the test\n' >>"$tmp/allowed.txt"
  printf 'platform/core/text.h desk/base/session.h # paid already\n' >>"$tmp/allowed.txt"
  expect "allowed includes pass" 0 "2 allowed"
  expect "an allowed include no longer found is named" 0 \
    "platform/core/text.h -> desk/base/session.h is allowed but no longer found"
  printf 'platform/core/text.h # no second path\n' >"$tmp/allowed.txt"
  expect "a bad allow list stops the check" 2 "allow list line 1"
  [ "$status" = 0 ] && echo "check-layers self-test: passed"
  return "$status"
}

root=$(cd "$here/.." && pwd)
allow=""
build=""
while [ $# -gt 0 ]; do
  case $1 in
    --self-test) self_test; exit $? ;;
    --root) root=$(cd "$2" && pwd); shift ;;
    --allow) allow=$2; shift ;;
    -h|--help) usage; exit 0 ;;
    -*) echo "check-layers: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) [ -z "$build" ] || { echo "check-layers: one build folder at most" >&2; exit 2; }
       build=$1 ;;
  esac
  shift
done
[ -n "$allow" ] || allow=$root/scripts/layers-allowed.txt
[ -n "$build" ] || build=$root/build
[ -f "$build/compile_commands.json" ] || {
  echo "check-layers: no $build/compile_commands.json: configure the build first" >&2
  exit 2
}

exec "$python" - "$root" "$build" "$allow" "$CROSS_SUBSYSTEM" <<'PY'
import json, os, re, shlex, sys

root, build, allow_file, cross_subsystem = sys.argv[1:5]
root = os.path.realpath(root)
build = os.path.realpath(build)

SUBSYSTEMS = {"shell", "registration", "visitors", "gate", "employees", "reports"}
DRIVERS = ("idcard/driver/", "camera/driver/", "camera/halservice/")
# Kernel mode: the drivers and the kernel emulation they are written against
# (the registry store holds the kernel's view too). User mode: the user-mode
# stand-ins and every library and program; platform/core, the language's run
# time, is under both.
KERNEL_MODE = DRIVERS + ("platform/kernel/", "platform/usb/", "platform/streaming/", "platform/registry/")
USER_MODE = tuple("platform/%s/" % layer for layer in (
    "win32", "devices", "com", "filters", "dialogs", "services", "capture", "forms", "imaging", "report", "db",
    "crypto", "mail", "directory", "spreadsheet", "readeraccess")) + ("camera/", "idcard/", "desk/", "migrate/",
                                                                      "db/", "tools/")
# The card chain, from the top: each may include those after it, never one
# before it.
CARD_CHAIN = ("idcard/automation/", "idcard/client/", "platform/readeraccess/")
CONTRACT = re.compile(r"^[^/]+/contracts/")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def inside_tree(path):
    return (path == root or path.startswith(root + "/")) and not (path == build or path.startswith(build + "/"))


def search_path(entry):
    args = entry.get("arguments") or shlex.split(entry["command"])
    where = entry["directory"]
    quote, angle = [], []
    i = 0
    while i < len(args):
        a = args[i]
        for flag, into in (("-iquote", quote), ("-isystem", angle), ("-I", angle)):
            if a == flag and i + 1 < len(args):
                into.append(os.path.realpath(os.path.join(where, args[i + 1])))
                i += 1
                break
            if a.startswith(flag) and len(a) > len(flag):
                into.append(os.path.realpath(os.path.join(where, a[len(flag):])))
                break
        i += 1
    return tuple(quote), tuple(angle)


parsed = {}


def includes_of(path):
    if path not in parsed:
        found = []
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m:
                        found.append((number, m.group(1) == '"', m.group(2)))
        except OSError:
            pass
        parsed[path] = found
    return parsed[path]


def resolve(including, quoted, name, quote, angle):
    folders = ((os.path.dirname(including),) + quote if quoted else ()) + angle
    for folder in folders:
        candidate = os.path.join(folder, name)
        if os.path.isfile(candidate):
            return os.path.realpath(candidate)
    return None


def is_test_kit(rel):
    return bool(re.search(r"(^|/)testing/|_test_support[^/]*$", rel)) or rel.startswith("tests/")


def is_test_code(rel):
    return is_test_kit(rel) or bool(re.search(r"(^|/)(fuzz|bench)/|_test(_[^/]*)?\.(cpp|h)$", rel))


def builds_tests(entry):
    """Whether the compiled file goes into a test, benchmark or fuzz target."""
    command = entry.get("command") or " ".join(entry.get("arguments", []))
    target = re.search(r"CMakeFiles/([^/ ]+)\.dir/", command)
    return bool(target and re.search(r"test|bench|fuzz", target.group(1), re.IGNORECASE))


# Every include the compiled files reach: (file, line, spelling) -> targets;
# and the files that delivered code (a file of a program or library that is
# no test, benchmark or fuzz target) compiles or reaches.
edges = {}
delivered = set()
# The files kernel-mode code compiles or reaches, each with the first
# kernel-mode file found reaching it.
kernel_reach = {}
seen = set()
compiled = 0
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    source = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if not inside_tree(source) or not os.path.isfile(source):
        continue
    compiled += 1
    quote, angle = search_path(entry)
    source_rel = os.path.relpath(source, root)
    shipped = not builds_tests(entry) and not is_test_code(source_rel)
    kernel = source_rel if source_rel.startswith(KERNEL_MODE) and not is_test_code(source_rel) else None
    stack = [source]
    while stack:
        path = stack.pop()
        if (path, quote, angle, shipped, kernel is not None) in seen:
            continue
        seen.add((path, quote, angle, shipped, kernel is not None))
        if shipped:
            delivered.add(os.path.relpath(path, root))
        if kernel:
            kernel_reach.setdefault(os.path.relpath(path, root), kernel)
        for number, quoted, name in includes_of(path):
            target = resolve(path, quoted, name, quote, angle)
            if target is None or not inside_tree(target):
                continue
            spelled = ('"%s"' if quoted else "<%s>") % name
            edges.setdefault((os.path.relpath(path, root), number, spelled), set()).add(os.path.relpath(target, root))
            stack.append(target)


# A build of another checkout, or one that compiles nothing, gives nothing to
# judge: a pass then would say nothing of this tree.
if compiled == 0:
    print("check-layers: %s/compile_commands.json compiles no file of %s (a build of another checkout?): "
          "nothing checked" % (build, root), file=sys.stderr)
    sys.exit(2)


def desk_part(rel):
    parts = rel.split("/")
    return parts[1] if len(parts) > 2 and parts[0] == "desk" else None


def is_window(rel):
    name = os.path.basename(rel)
    return name.startswith("frm_") or bool(re.search(r"_tabs?([._]|$)|_window", name))


def card_link(rel):
    for i, prefix in enumerate(CARD_CHAIN):
        if rel.startswith(prefix):
            return i
    return None


def judge(src, dst):
    """The rule an include from src to dst breaks: (kind, why), or None."""
    if CONTRACT.match(src) and not (CONTRACT.match(dst) or dst.startswith("platform/")):
        return "error", "a contract header -> one of its sides"
    if CONTRACT.match(dst):
        return None
    if (src.startswith(KERNEL_MODE) and not is_test_code(src) and dst.startswith(USER_MODE)
            and not dst.startswith(KERNEL_MODE)):
        return "error", "kernel mode -> user mode"
    if src.startswith(DRIVERS) and dst.startswith(("camera/", "idcard/")) and not dst.startswith(DRIVERS):
        return "error", "a driver -> a user-mode library"
    if (src.startswith(("camera/", "idcard/")) and not src.startswith(DRIVERS) and dst.startswith(DRIVERS)
            and not is_test_kit(dst)):
        return "error", "a user-mode library -> a driver's internals"
    if src.startswith("platform/core/") and src in kernel_reach and dst.startswith(USER_MODE):
        return "error", "kernel mode -> user mode through platform/core, from " + kernel_reach[src]
    s_link, d_link = card_link(src), card_link(dst)
    if s_link is not None and d_link is not None and d_link < s_link:
        return "error", "card chain runs back (%s -> %s)" % (CARD_CHAIN[s_link][:-1], CARD_CHAIN[d_link][:-1])
    if src.startswith("desk/") and dst.startswith(KERNEL_MODE):
        return "error", "desk -> the kernel emulation or a driver"
    if src.startswith("platform/"):
        if dst.startswith("desk/"):
            return "error", "platform -> desk"
        if dst.startswith(DRIVERS):
            return "error", "platform -> a driver"
    if src.startswith(("idcard/", "camera/")) and dst.startswith("desk/"):
        return "error", "card chain or camera package -> desk"
    if src.startswith("migrate/") and dst.startswith("desk/"):
        return "error", "migration -> desk"
    s, d = desk_part(src), desk_part(dst)
    if s is not None and s != "testing" and dst.startswith(DRIVERS + ("idcard/client/",)):
        return "error", "desk -> a driver or the card's client"
    if s is not None and dst.startswith(("platform/readeraccess/", "camera/")) and not is_test_kit(dst):
        return "error", "desk -> the reader access layer or a camera library"
    if s is not None and d is not None and s != d:
        if s == "base" and d != "testing":
            return "error", "desk/base -> desk/" + d
        if s == "records" and d not in ("base", "testing"):
            return "error", "desk/records -> desk/" + d
        if s == "common" and d not in ("base", "records", "testing"):
            return "error", "desk/common -> desk/" + d
        if d == "app" and s != "testing":
            return "error", "desk subsystem -> desk/app"
        if s in SUBSYSTEMS and d in SUBSYSTEMS:
            if is_window(dst):
                return "error", "desk subsystem -> another subsystem's window"
            return cross_subsystem, "desk subsystem -> another subsystem's code"
    if src in delivered and not is_test_code(src) and not src.startswith("tools/"):
        if dst.startswith("tools/"):
            return "error", "delivered code -> tools"
        if is_test_code(dst):
            return "error", "delivered code -> a test kit"
    return None


allowed = {}
if os.path.exists(allow_file):
    with open(allow_file, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            pair, _, reason = text.partition("#")
            fields = pair.split()
            if len(fields) != 2 or not reason.strip():
                print("check-layers: allow list line %d: want '<file> <included file> # <reason>': %s"
                      % (number, text), file=sys.stderr)
                sys.exit(2)
            allowed[tuple(fields)] = False

errors, warnings, allowed_count = [], [], 0
for (src, line, spelled), targets in sorted(edges.items()):
    for dst in sorted(targets):
        verdict = judge(src, dst)
        if verdict is None and spelled != '"%s"' % dst:
            verdict = "error", "not by its path from the root"
        if verdict is None:
            continue
        kind, why = verdict
        text = "%s:%d: %s -> %s (%s)" % (src, line, spelled, dst, why)
        if (src, dst) in allowed:
            if not allowed[(src, dst)]:
                allowed_count += 1
            allowed[(src, dst)] = True
        elif kind == "error":
            errors.append(text)
        else:
            warnings.append(text)

# The names two pieces agree on are spelled in their contract alone, and an
# export is bound through its contract's table: delivered code outside the
# contracts spells no contract name (a path or key name neither inside a
# longer text nor in part: the key below HKEY_LOCAL_MACHINE, the id without
# its bus; a plain name as a text of its own) and looks up no export by a
# name of its own (dlsym, GetProcAddress, BindExport with a quoted name).
# The names come from the contract headers themselves, so a name added
# there is guarded from then on. The loader itself (platform/win32/modules.*)
# is where a name becomes an address.
LITERAL = re.compile(r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')
NAMED = re.compile(r'constexpr\s+(?:const\s+)?char(?:16_t)?\s*(?:\*\s*)?(\w+)\s*(?:\[\])?\s*=\s*(?:u8|u)?"((?:[^"\\\n]|\\.)*)"')
EXPORTED = re.compile(r'inline\s+constexpr\s+[^;]*?\b(\w+)\s*\{\s*"(\w+)"\s*\}')
LOOKUP = re.compile(r'\b(dlsym|GetProcAddress)\s*\(|\b(BindExport)\s*\([^,;]*,\s*"')
LOADER = ("platform/win32/modules.h", "platform/win32/modules.cpp")


def code_lines(path):
    """The file's lines with their comments blanked, numbered from 1."""
    try:
        text = open(path, encoding="utf-8", errors="replace").read()
    except OSError:
        return []
    text = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    return [(n, re.sub(r'//(?=(?:[^"]*"[^"]*")*[^"]*$).*', "", line)) for n, line in enumerate(text.split("\n"), 1)]


contract_files = sorted({t for targets in edges.values() for t in targets if CONTRACT.match(t)})
names, exports = {}, {}
for rel in contract_files:
    lines = code_lines(os.path.join(root, rel))
    for _, line in lines:
        for m in NAMED.finditer(line):
            if len(m.group(2)) >= 6:
                names[m.group(2).lower()] = "%s (%s)" % (m.group(1), rel)
    # An export table entry may wrap onto the next line.
    for m in EXPORTED.finditer(" ".join(line for _, line in lines)):
        exports[m.group(2)] = "%s (%s)" % (m.group(1), rel)

spelled = []  # (file, line, token, text)
for rel in sorted(delivered):
    if CONTRACT.match(rel) or rel in LOADER or is_test_code(rel):
        continue
    for number, line in code_lines(os.path.join(root, rel)):
        if INCLUDE.match(line):
            continue
        m = LOOKUP.search(line)
        if m:
            call = m.group(1) or m.group(2)
            spelled.append((rel, number, "call:" + call,
                            "%s looks an export up by a name of its own: bind it through its contract's table" % call))
        for literal in LITERAL.finditer(line):
            text = literal.group(1)
            if text in exports:
                spelled.append((rel, number, "name:" + text, '"%s" is %s' % (text, exports[text])))
                continue
            folded = text.lower()
            for name, where in names.items():
                path = "\\" in name
                if folded == name or (path and (name in folded or (len(folded) >= 8 and folded in name))):
                    spelled.append((rel, number, "name:" + text, '"%s" spells %s' % (text, where)))
                    break

for rel, number, token, why in spelled:
    if (rel, token) in allowed:
        if not allowed[(rel, token)]:
            allowed_count += 1
        allowed[(rel, token)] = True
    else:
        errors.append("%s:%d: %s" % (rel, number, why))

for (src, dst), used in sorted(allowed.items()):
    if not used:
        warnings.append("%s -> %s is allowed but no longer found: take it off %s"
                        % (src, dst, os.path.relpath(allow_file, root)))
for w in warnings:
    print("warning: " + w)
for e in errors:
    print("error: " + e)
summary = "%d includes of %d files checked, %d allowed, %d warnings" % (
    sum(len(t) for t in edges.values()), len({k[0] for k in edges}), allowed_count, len(warnings))
if errors:
    print("check-layers: %d includes or names run against the layers; %s" % (len(errors), summary))
    sys.exit(1)
print("check-layers: no include runs against the layers; " + summary)
PY
