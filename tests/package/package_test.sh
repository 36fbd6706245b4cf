#!/usr/bin/env bash
# Builds the Debian package from an already-built tree, extracts it into a scratch
# root and runs what it holds there: both programs' versions against the package
# name, the configuration tool on the installed demo, the panel on the demo until
# its first paint, the user unit and desktop entries through their validators, and
# lintian. Exits 77 (skipped) when a tool it needs is not installed.
#
#   package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1
source=$2
version=$3
skip=77

missing=()
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIP: not installed: ${missing[*]} (scripts/setup installs them)"
  exit $skip
fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
mkdir -p "$root" "$scratch/home" "$scratch/runtime" "$scratch/work"
chmod 700 "$scratch/runtime"

# The package, from the built tree, into the scratch folder.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack could not make the package (is the tree built?)"; }
deb=$scratch/out/vespin_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"); made: $(cd "$scratch/out" && ls ./*.deb)"
dpkg-deb -x "$deb" "$root"
# Qt's Wayland plugin is loaded, not linked: shlibdeps cannot find it.
dpkg-deb -f "$deb" Depends | grep -qw qt6-wayland || fail "the package does not depend on qt6-wayland"
usr=$root/usr

# Every program has its manual page; the icon the desktop entry names is there.
programs=$(cd "$usr/bin" && ls)
for p in vespin vespin-cfg; do
  grep -qx "$p" <<<"$programs" || fail "$p is not in usr/bin"
done
for p in $programs; do
  [ -s "$usr/share/man/man1/$p.1.gz" ] || fail "no manual page for $p"
done
icon=$(sed -n 's/^Icon=//p' "$usr/share/applications/vespin.desktop")
for size in 48 64 128 256; do
  [ -f "$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png" ] || fail "no ${size}px icon $icon"
done

# One version everywhere: package name (above), both programs.
[ "$("$usr/bin/vespin-cfg" --version)" = "vespin-cfg $version" ] || fail "vespin-cfg --version"
[ "$("$usr/bin/vespin" --version)" = "vespin $version" ] || fail "vespin --version"

# The installed demo is the repository's, and the installed tool reads it as the
# built one reads the repository's.
demo=$usr/share/vespin/demo
diff -r "$source/demo" "$demo" || fail "the installed demo differs from demo/"
"$usr/bin/vespin-cfg" check "$demo" >"$scratch/check-installed" ||
  fail "vespin-cfg check on the installed demo"
"$build/tools/vespin-cfg/vespin-cfg" check "$source/demo" >"$scratch/check-built"
grep -q '^plan ' "$scratch/check-installed" || fail "vespin-cfg check shows no plan"
diff "$scratch/check-built" "$scratch/check-installed" || fail "vespin-cfg check differs"

# The installed panel on the installed demo, offscreen, from another working
# directory, until its first paint. Its own home and runtime folders keep it away
# from any panel of this user.
status=0
(cd "$scratch/work" &&
  HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime \
    QT_QPA_PLATFORM=offscreen VESPIN_EXIT_AFTER_FIRST_PAINT=1 \
    timeout 60 "$usr/bin/vespin" --folder "$demo" >"$scratch/panel.out" 2>"$scratch/panel.err") ||
  status=$?
if [ "$status" -ne 0 ] || ! grep -q '^vespin: first paint after [0-9]* ms$' "$scratch/panel.out"; then
  cat "$scratch/panel.out" "$scratch/panel.err"
  fail "the installed panel did not paint the demo (exit $status)"
fi
grep '^vespin: first paint' "$scratch/panel.out"
# The demo's camera found the installed camera module.
! grep 'camera module' "$scratch/panel.err" || fail "the installed panel has no camera module"
[ -z "$(ls -A "$scratch/work")" ] || fail "the panel wrote into its working directory"

# Checks that need tools of their own; a missing one makes the test a skip.
absent=()

# The user unit, as installed: its program must be the packaged one; the check
# runs on a copy whose ExecStart points into the scratch root. Any complaint fails.
unit=$root/usr/lib/systemd/user/vespin.service
[ -f "$unit" ] || fail "no systemd user unit"
exec_path=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$unit")
[ -x "$root$exec_path" ] || fail "the unit starts $exec_path, which the package does not hold"
if command -v systemd-analyze >/dev/null; then
  mkdir -p "$scratch/unit"
  sed "s|^ExecStart=$exec_path|ExecStart=$root$exec_path|" "$unit" >"$scratch/unit/vespin.service"
  report=$(XDG_RUNTIME_DIR=$scratch/runtime systemd-analyze verify --user --man=no \
    "$scratch/unit/vespin.service" 2>&1) || fail "systemd-analyze verify: $report"
  [ -z "$report" ] || fail "systemd-analyze verify: $report"
  echo "systemd-analyze verify: clean"
else
  absent+=(systemd-analyze)
fi

if command -v desktop-file-validate >/dev/null; then
  for entry in "$usr/share/applications/vespin.desktop" "$usr/share/vespin/autostart/vespin.desktop"; do
    report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
    [ -z "$report" ] || fail "desktop-file-validate: $report"
  done
  echo "desktop-file-validate: clean"
else
  absent+=(desktop-file-validate)
fi

if command -v lintian >/dev/null; then
  report=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $report"
  echo "lintian: no error, no warning"
else
  absent+=(lintian)
fi

if [ ${#absent[@]} -gt 0 ]; then
  echo "SKIP: everything else passed; not installed: ${absent[*]} (scripts/setup installs them)"
  exit $skip
fi
echo "package test: passed"
