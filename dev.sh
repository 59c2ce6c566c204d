#!/usr/bin/env bash
# The project's one entry script.
#   ./dev.sh deps            install what is missing (the packages below), and nothing else
#   ./dev.sh run [words...]  install what is missing, build the delivered programs as
#                            users get them (build-release/: Release, static, LTO), run
#                            studymenu in the terminal from the folder of its study files
#   ./dev.sh test            install what is missing, build build/ (RelWithDebInfo) and
#                            build-asan/ (AddressSanitizer + UndefinedBehaviorSanitizer),
#                            run every test in both, check the module sets of the release
#                            build (build-release/) and make and try its Debian package,
#                            then run each fuzz target for 20 s
#                            (build-fuzz/, clang; skipped without libFuzzer)
# Every build tree embeds the web player, which the first of them builds in build-web/
# (emscripten) for all; the browser tests drive Debian's chromium with playwright-core
# (tests/web, installed from its lock file with npm ci).
# With TEXTSTAGE_NO_INSTALL=1 nothing is installed: what is missing is named instead, and
# a missing package that the build needs ends dev.sh with status 1.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

readonly packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev
  libncurses-dev ncurses-term libvterm-dev pkg-config clang libclang-rt-14-dev tmux
  fonts-pc libfreetype-dev libpng-dev libgif-dev poppler-utils mandoc emscripten chromium
  clang-format)
# Only for tests, each of which says so and is skipped where its tool cannot be installed:
# vim and nano show the editor files, lintian, dpkg-dev (dpkg-shlibdeps) and file check
# and make the Debian package. (The browser tests need chromium: it is a package above.)
readonly test_packages=(vim nano lintian dpkg-dev file)

# install_missing [PACKAGES...]: installs the Debian packages (default: the project's list)
# that are not installed yet; quick when all are there. Under TEXTSTAGE_NO_INSTALL=1 it
# names them and fails instead.
install_missing() {
  [ $# -gt 0 ] || set -- "${packages[@]}"
  local wanted=("$@") installed missing=() p
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
  for p in "${wanted[@]}"; do
    grep -qxF "$p install ok installed" <<<"$installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "${TEXTSTAGE_NO_INSTALL:-}" = 1 ]; then
    echo "dev.sh: missing ${missing[*]}; not installed, as TEXTSTAGE_NO_INSTALL=1 asks" >&2
    exit 1
  fi
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || {
      echo "dev.sh: ${missing[*]} missing; install them as root (there is no sudo)" >&2
      exit 1
    }
    sudo=(sudo)
  fi
  echo "dev.sh: installing ${missing[*]}"
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
}

# build DIR TYPE [cmake options...] [-- targets...]: configure with Ninja and build.
build() {
  local dir=$1 type=$2 options=() targets=()
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets=("$@")
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${options[@]}" >/dev/null || return 1
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" --target "${targets[@]}" || return 1
  else
    cmake --build "$dir" || return 1
  fi
}

readonly delivered=(diskintro studymenu scriptrt)

build_release() {
  build build-release Release -- "${delivered[@]}"
}

# Node.js and npm, for emscripten's tools and the browser tests: Debian's, unless the
# machine has its own.
install_node() {
  command -v node >/dev/null && command -v npm >/dev/null && return 0
  install_missing nodejs npm
}

# The browser tests' driver, from tests/web's lock file; again only when the lock changed.
install_web_test_driver() {
  local dir=tests/web
  if [ ! -f "$dir/node_modules/.package-lock.json" ] ||
     [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    if [ "${TEXTSTAGE_NO_INSTALL:-}" = 1 ]; then
      echo "dev.sh: missing $dir/node_modules (npm ci); not installed, as TEXTSTAGE_NO_INSTALL=1 asks" >&2
      exit 1
    fi
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

# is_installed PACKAGE: true when the Debian package is installed.
is_installed() {
  grep -qxF "$1 install ok installed" <<<"$(dpkg-query -W -f='${Package} ${Status}\n' "$1" 2>/dev/null)"
}

# skipped_without PACKAGE: what the tests do without that test package.
skipped_without() {
  case $1 in
    vim | nano) echo "the test of its syntax file is skipped" ;;
    lintian) echo "the package test does not lint the package" ;;
    *) echo "the Debian package cannot be made, and its test fails" ;;
  esac
}

# The packages of every build, Node.js and the browser tests' driver, and, where they can
# be had, the other test packages: one at a time where they cannot all be had, so that one
# missing keeps none of the others out.
install_all() {
  install_missing
  install_node
  install_web_test_driver
  (install_missing "${test_packages[@]}") && return 0
  local p
  for p in "${test_packages[@]}"; do
    if [ "${TEXTSTAGE_NO_INSTALL:-}" = 1 ]; then
      is_installed "$p" && continue
    else
      (install_missing "$p") && continue
    fi
    echo "dev.sh: $p not installed; $(skipped_without "$p")" >&2
  done
}

run_studymenu() {
  install_missing
  install_node
  build_release
  cd programs/studymenu/studies
  exec ../../../build-release/programs/studymenu/studymenu "$@"
}

# After link-time optimisation each program still holds exactly its modules and none sets
# up iostream; the Debian package is made from these programs, unpacked and run.
check_release() {
  echo "=== build-release"
  build_release || return 1
  (cd build-release &&
    ctest --output-on-failure -R '^(programs/module_sets|programs/no_iostream|package/deb)$')
}

# test_in DIR TYPE [cmake options...]: builds DIR and runs its tests; false on a failure.
test_in() {
  local dir=$1
  echo "=== $dir"
  build "$@" || return 1
  # Each tree's tests keep their scratch folders apart (GoogleTest's TempDir reads
  # TEST_TMPDIR), so two trees tested at once never share one.
  mkdir -p "$dir/test-tmp"
  (cd "$dir" && TEST_TMPDIR="$PWD/test-tmp/" ctest --output-on-failure -j"$(nproc)")
}

run_tests() {
  install_all
  # A sanitizer finding ends the program with its report, so the test fails visibly.
  export ASAN_OPTIONS=abort_on_error=1:halt_on_error=1:detect_leaks=1
  export UBSAN_OPTIONS=abort_on_error=1:halt_on_error=1:print_stacktrace=1
  local failed=()
  test_in build RelWithDebInfo -DTEXTSTAGE_SANITIZE=OFF || failed+=(build)
  test_in build-asan Debug -DTEXTSTAGE_SANITIZE=ON || failed+=(build-asan)
  check_release || failed+=(build-release)
  echo "=== build-fuzz"
  fuzz/run_short.sh 20 || failed+=(build-fuzz)
  if [ ${#failed[@]} -gt 0 ]; then
    echo "dev.sh test: failures in ${failed[*]}" >&2
    return 1
  fi
  echo "dev.sh test: all tests passed in build and build-asan, no fuzz finding"
}

case "${1:-}" in
  deps) install_all ;;
  run) shift; run_studymenu "$@" ;;
  test) shift; run_tests ;;
  *)
    echo "usage: ./dev.sh deps | ./dev.sh run [words...] | ./dev.sh test" >&2
    exit 2
    ;;
esac
