#!/usr/bin/env bash
# The project's one entry script.
#   ./dev.sh deps            install what is missing (the packages below), and nothing else
#   ./dev.sh run [words...]  install what is missing, build the delivered programs as
#                            users get them (build-release/: Release, static, LTO), run
#                            studymenu in the terminal from the folder of its study files
#   ./dev.sh test            install what is missing, build build/ (RelWithDebInfo) and
#                            build-asan/ (AddressSanitizer + UndefinedBehaviorSanitizer),
#                            run every test in both, check the module sets of the release
#                            build (build-release/), then run each fuzz target for 20 s
#                            (build-fuzz/, clang; skipped without libFuzzer)
# With TEXTSTAGE_NO_INSTALL=1 nothing is installed: what is missing is named instead, and
# a missing package that the build needs ends dev.sh with status 1.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

readonly packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev
  libncurses-dev ncurses-term libvterm-dev pkg-config clang libclang-rt-14-dev tmux
  fonts-pc libfreetype-dev libpng-dev mandoc)
# Only for the test that renders HTML dumps in a browser; the test says so and is skipped
# where it cannot be installed.
readonly test_packages=(chromium)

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

# The packages of every build and, where they can be had, those of the tests.
install_all() {
  install_missing
  (install_missing "${test_packages[@]}") ||
    echo "dev.sh: ${test_packages[*]} not installed; the browser check of HTML dumps is skipped" >&2
}

run_studymenu() {
  install_missing
  build_release
  cd programs/studymenu/studies
  exec ../../../build-release/programs/studymenu/studymenu "$@"
}

# After link-time optimisation each program still holds exactly its modules.
check_release() {
  echo "=== build-release"
  build_release || return 1
  (cd build-release && ctest --output-on-failure -R '^programs/module_sets$')
}

# test_in DIR TYPE [cmake options...]: builds DIR and runs its tests; false on a failure.
test_in() {
  local dir=$1
  echo "=== $dir"
  build "$@" || return 1
  (cd "$dir" && ctest --output-on-failure -j"$(nproc)")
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
