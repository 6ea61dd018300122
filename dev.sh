#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and then starts prefixbook (`./dev.sh run`: only what the program needs), runs
# every test (`./dev.sh test`: everything, the tests' tools included, as CI does), checks a change
# quickly without root (`./dev.sh check`: build and every test but the package's) or builds the
# Debian package (`./dev.sh package`: prefixbook_VERSION_ARCH.deb in dist/).
set -euo pipefail
cd "$(dirname "$0")"

# What building and running the program needs.
RUN_PACKAGES=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev qt6-tools-dev libqt6opengl6-dev qt6-wayland
  libsqlite3-dev libsqlitecpp-dev
  libcurl4-openssl-dev ca-certificates
  libx11-dev
  fonts-wine fonts-liberation
)
# What the tests need besides: the country files, private X and Wayland servers with a window
# manager and input tools, the accessibility bus with Orca, and clang for the fuzz build.
TEST_PACKAGES=(
  sqlite3 hamradio-files openssl python3
  xvfb xautomation x11-xkb-utils x11-utils
  openbox desktop-file-utils
  dbus-daemon dbus-x11 dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0 xdotool orca
  sway xwayland wl-clipboard xclip jq libwayland-dev libwayland-bin libxkbcommon-dev
  clang libclang-rt-14-dev
  man-db groff-base strace
)

# What building the Debian package and checking it need.
PACKAGE_PACKAGES=(
  debhelper dpkg-dev lintian appstream systemd
)

# The packages of those named that are not installed, one a line.
missing_packages() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

install_missing() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

BUILD_DIR=${BUILD_DIR:-build}
configure() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}
# CI's builds and `check` stop at any compiler warning.
configure_strict() {
  configure -DPREFIXBOOK_WERROR=ON "$@"
}
compile() {
  cmake --build "$BUILD_DIR" --parallel "$(nproc)" "$@"
}

# Builds the Debian package from the checkout's files (committed or not, ignored ones left out) and
# copies prefixbook_VERSION_ARCH.deb into OUT. The build runs on a copy in SCRATCH, where
# dpkg-buildpackage leaves its other files beside the source.
build_package() { # OUT [SCRATCH]
  local out=$1 scratch=${2:-build-package}
  rm -rf "$scratch"
  mkdir -p "$scratch/prefixbook" "$out"
  if git rev-parse --git-dir >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
      xargs -0 cp --parents -t "$scratch/prefixbook"
  else
    tar -c --exclude='./build*' --exclude=./dist . | tar -x -C "$scratch/prefixbook"
  fi
  (cd "$scratch/prefixbook" &&
    DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -b -us -uc)
  cp "$scratch"/prefixbook_*.deb "$out/"
}

case "${1:-}" in
  run)
    # The program, prefixbook-cli and the table beside them; no tests.
    install_missing "${RUN_PACKAGES[@]}"
    configure -DBUILD_TESTING=OFF
    compile --target prefixbook prefixbook-cli prefixbook_default_table
    exec "$BUILD_DIR/bin/prefixbook"
    ;;
  check)
    # A change checked in minutes, as any user: the build with warnings as errors, then the unit,
    # window and system tests. Tests that need root or a missing tool skip; CI runs them all.
    missing=$(missing_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" | tr '\n' ' ')
    if [ -n "$missing" ]; then
      echo "missing packages: $missing" >&2
      echo "install them once (apt-get install $missing), or run ./dev.sh test as root" >&2
      exit 1
    fi
    configure_strict -DBUILD_TESTING=ON -DPREFIXBOOK_PACKAGE_TESTS=OFF
    compile
    cd "$BUILD_DIR"
    # Tests wait on servers and sessions more than they compute: two at a time per core.
    exec ctest --output-on-failure --timeout 600 --label-exclude package --parallel "$(($(nproc) * 2))"
    ;;
  test)
    install_missing "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
    # Here every test runs: one that would skip for want of a right (to mount, to make a network
    # namespace) or a package fails instead, since CTest counts a skip as a pass.
    export PREFIXBOOK_REQUIRE_ALL_TESTS=1
    configure_strict -DBUILD_TESTING=ON -DPREFIXBOOK_PACKAGE_TESTS=ON
    compile
    (cd "$BUILD_DIR" && ctest --output-on-failure --timeout 600 --label-exclude package)

    # The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
    BUILD_DIR=build-sanitize configure_strict -DBUILD_TESTING=ON -DPREFIXBOOK_SANITIZE=ON
    BUILD_DIR=build-sanitize compile
    (cd build-sanitize &&
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
      LSAN_OPTIONS=suppressions=$PWD/../tests/sanitizers/lsan.supp \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --output-on-failure --timeout 900)

    # The search and the readers of files from outside (ADIF logs, country files) under
    # libFuzzer, each for FUZZ_SECONDS (120 by default), from the seeds kept in tests/fuzz/corpus*;
    # what a run adds stays in a temporary folder. A crash, a hang (-timeout), a leak, memory beyond
    # libFuzzer's limit or a sanitizer report ends the run with an error.
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
      -DPREFIXBOOK_FUZZ=ON -DPREFIXBOOK_WERROR=ON
    cmake --build build-fuzz --parallel "$(nproc)" --target fuzz_search fuzz_adif fuzz_countryfile
    fuzz_work=$(mktemp -d)
    trap 'rm -rf "$fuzz_work"' EXIT
    fuzz() { # TARGET CORPUS DETECT_LEAKS
      mkdir "$fuzz_work/$1"
      ASAN_OPTIONS=detect_leaks=$3 LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "build-fuzz/tests/$1" -max_total_time="${FUZZ_SECONDS:-120}" -timeout=20 -print_final_stats=1 \
        "$fuzz_work/$1" "tests/fuzz/$2"
      echo "$1: no crash, hang, leak or sanitizer report in ${FUZZ_SECONDS:-120} s"
    }
    fuzz fuzz_search corpus 0
    fuzz fuzz_adif corpus_adif 1
    fuzz fuzz_countryfile corpus_countryfile 1

    # The package's tests last (tests/package/CMakeLists.txt): they run `./dev.sh package-check`.
    (cd "$BUILD_DIR" && ctest --output-on-failure --label-regex '^package$')
    ;;
  package-check)
    # The Debian package: built as `./dev.sh package` builds it and checked as Debian's tools check
    # it; built once more in another folder to the same bytes; then installed, used and purged.
    build_package build-package/out build-package/first
    deb=$(echo build-package/out/prefixbook_*.deb)
    sh tests/package/check_package.sh "$deb"
    build_package build-package/again build-package/second/elsewhere
    sh tests/package/compare_builds.sh "$deb" build-package/again/prefixbook_*.deb
    tests/package/check_installed.sh "$deb"
    ;;
  package)
    install_missing "${RUN_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
    build_package dist
    ls dist/prefixbook_*.deb
    ;;
  *)
    echo "usage: $0 run|check|test|package" >&2
    exit 2
    ;;
esac
