#!/usr/bin/env bash
# Checks `dev.sh deps` against stand-ins for dpkg-query, apt-get, sudo and id: it installs
# only what is missing, through sudo when not root, and with TEXTSTAGE_NO_INSTALL=1 installs
# nothing, names what is missing, and fails when a package of the build is among it.
set -uo pipefail
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
failures=0

mkdir "$work/bin"
# dpkg-query -W -f=FORMAT PACKAGES...: every package not in $FAKE_MISSING is installed.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
for p in "$@"; do
  case $p in -*) continue ;; esac
  case " $FAKE_MISSING " in *" $p "*) ;; *) echo "$p install ok installed" ;; esac
done
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE_LOG"
STUB
cat >"$work/bin/sudo" <<'STUB'
#!/usr/bin/env bash
echo "sudo" >>"$FAKE_LOG"
exec "$@"
STUB
cat >"$work/bin/id" <<'STUB'
#!/usr/bin/env bash
echo "$FAKE_UID"
STUB
chmod +x "$work/bin/"*

# deps MISSING UID [VAR=value...]: runs `dev.sh deps`; sets $status, $log and $errors.
deps() {
  local missing=$1 uid=$2
  shift 2
  : >"$work/log"
  env PATH="$work/bin:$PATH" FAKE_MISSING="$missing" FAKE_UID="$uid" FAKE_LOG="$work/log" "$@" \
    "$source_dir/dev.sh" deps >/dev/null 2>"$work/errors"
  status=$?
  log=$(cat "$work/log")
  errors=$(cat "$work/errors")
}

# check DESCRIPTION CONDITION...: the condition (a test command) must hold.
check() {
  local what=$1
  shift
  if ! "$@"; then
    echo "FAIL: $what (status $status; log: ${log:-nothing}; stderr: ${errors:-nothing})"
    failures=$((failures + 1))
  fi
}
has() { grep -qF -- "$2" <<<"$1"; }
lacks() { ! grep -qF -- "$2" <<<"$1"; }

deps "" 0
check "all there: status 0" test "$status" -eq 0
check "all there: nothing installed" test -z "$log"

deps "cmake chromium" 0
check "as root: status 0" test "$status" -eq 0
check "as root: the missing packages are installed, the browser among them" \
  has "$log" "apt-get install -y --no-install-recommends cmake chromium"
check "as root: nothing that is there" lacks "$log" "g++"
check "as root: no sudo" lacks "$log" "sudo"

deps "tmux" 1000
check "not root: through sudo" has "$log" "sudo"
check "not root: the missing package" has "$log" "apt-get install -y --no-install-recommends tmux"

deps "cmake libvterm-dev" 0 TEXTSTAGE_NO_INSTALL=1
check "no install, a build package missing: status 1" test "$status" -eq 1
check "no install: nothing installed" test -z "$log"
check "no install: the missing packages are named" has "$errors" "cmake libvterm-dev"
check "no install: and why nothing is installed" has "$errors" "TEXTSTAGE_NO_INSTALL=1"

# The browser tests need the browser: without it they would fail, so it is not optional.
deps "chromium" 0 TEXTSTAGE_NO_INSTALL=1
check "no install, only the browser missing: status 1" test "$status" -eq 1
check "no install, only the browser missing: nothing installed" test -z "$log"
check "no install: the browser is named" has "$errors" "missing chromium"

deps "nano lintian" 0 TEXTSTAGE_NO_INSTALL=1
check "no install, editor and lint tools missing: status 0" test "$status" -eq 0
check "no install: each test tool says what goes without it" \
  has "$errors" "lintian not installed; the package test does not lint the package"
check "no install: nano too" has "$errors" "nano not installed; the test of its syntax file is skipped"
check "no install: only what is missing" lacks "$errors" "vim not installed"

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "dev.sh deps: all cases passed"
