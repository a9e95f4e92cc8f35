#!/usr/bin/env bash
# Build, run, test and benchmark the Quillo tool set.
#   ./quillo.sh run [ARGS]   install what is missing, build, start QuilloJar
#   ./quillo.sh get [URL|INDEX]  install what is missing, build, start QuGeterDlg (the
#                            downloader) with a page address, an index file or nothing
#   ./quillo.sh test         install what is missing, build and run every test
#                            (a Release build, then again under ASan and UBSan, and the
#                            tests that start threads under ThreadSanitizer)
#   ./quillo.sh bench        build and run the benchmarks
#   ./quillo.sh fuzz [SECONDS]  build the fuzz targets (fuzz/) and run each SECONDS (default 60)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD

# Every Debian package the project needs, listed once. They are installed with
# --no-install-recommends, so what a test or the program loads at run time is named here
# even when another package only recommends it (a module, a plug-in, fonts).
PACKAGES=(
  cmake ninja-build g++ pkg-config ccache python3
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libminizip-dev libssl-dev
  qt6-base-dev qt6-qpa-plugins fontconfig fonts-noto-cjk  # offscreen and xcb plug-ins; CJK fonts
  fp-utils openjdk-17-jdk-headless                       # chmcmd; jar, javac and java
  zip opencc curl                                        # benchmarks' comparisons
  lighttpd lighttpd-mod-openssl tinyproxy microsocks python3-pyftpdlib  # real peers
  clang-14 libclang-rt-14-dev                            # fuzz targets (libFuzzer)
  # The downloader's browser dialog: Qt WebEngine (its runtime libraries and QtWebEngineProcess
  # come as dependencies of the development package).
  qt6-webengine-dev
  # the desktop entries and the project file type that `run` installs for the user
  xdg-utils shared-mime-info
  # The browser add-on's test in a real browser (headless, driven over its debugging pipe).
  chromium
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "quillo.sh: installing ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" ||
    { "${sudo[@]}" apt-get update && "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; }
}

# The desktop entries of QuilloJar and QuGeterDlg and the project file type (*.proj opens in
# QuilloJar), installed for the user from resources/desktop. Running it again changes nothing.
install_desktop() {  # bin dir
  local data=${XDG_DATA_HOME:-$HOME/.local/share} bin=$1 name changed=0
  mkdir -p "$data/applications" "$data/mime/packages"
  for name in quillojar qugeterdlg; do
    local target="$data/applications/$name.desktop" tmp
    tmp=$(mktemp "$data/applications/.$name.XXXXXX")
    sed -e "s|@BIN@|$bin|g" -e "s|@ROOT@|$ROOT|g" "resources/desktop/$name.desktop" >"$tmp"
    if cmp -s "$tmp" "$target"; then rm -f "$tmp"; else chmod 644 "$tmp"; mv -f "$tmp" "$target"; changed=1; fi
  done
  if ! cmp -s resources/desktop/quillo-project.xml "$data/mime/packages/quillo-project.xml"; then
    cp resources/desktop/quillo-project.xml "$data/mime/packages/quillo-project.xml"
    changed=1
  fi
  if [ $changed -eq 1 ] || [ ! -e "$data/mime/mime.cache" ]; then
    command -v update-mime-database >/dev/null && update-mime-database "$data/mime" >/dev/null 2>&1 || true
  fi
  if command -v xdg-mime >/dev/null &&
      [ "$(xdg-mime query default application/x-quillo-project 2>/dev/null)" != quillojar.desktop ]; then
    xdg-mime default quillojar.desktop application/x-quillo-project 2>/dev/null || true
  fi
}

# The browser add-on for this user: its class registered in the registry store and the
# native messaging host's manifest for Chromium, Chrome and Firefox (both idempotent).
install_browser_addon() {  # build dir
  local dir=$ROOT/$1
  [ -f "$dir/browser_addon/libQuJarGet.so" ] || return 0
  "$dir/tools/quillo-tool/quillo-tool" regsvr "$dir/browser_addon/libQuJarGet.so" >/dev/null
  bash "$ROOT/browser_addon/extension/install_host.sh" "$dir/browser_addon/QuJarGetHost"
}

jobs() { nproc 2>/dev/null || echo 2; }

configure_build() {  # dir, extra cmake args...
  local dir=$1; shift
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$ROOT" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$(jobs)"
}

run_tests() {  # dir [ctest args...]
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure -j "$(jobs)" --timeout 300 "$@")
}

# The test programs that start threads, and the tests in them that do: the window's build
# jobs and their states, the worker host and the channels to the UI thread, the chapter
# scheduler and download dialog, the page download, and the download engine's stop. Only
# these are built under ThreadSanitizer.
TSAN_TARGETS=(platform_tests framework_tests download_engine_tests downloader_core_tests downloader_app_tests
              maker_app_tests)
TSAN_TESTS='^(WorkerHostTest|SyncChannelTest|UiChannelTest|DownloadStopTest|SchedulerTest|ChapterDownloadDlgTest|'
TSAN_TESTS+='PageDownloadTest|BuildJobsTest|JobStatesTest|MainDialogTest)\.'

tsan_tests() {
  local dir=build/tsan launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$ROOT" -B "$dir" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DQUILLO_TSAN=ON -DQUILLO_TESTS=ON >/dev/null
  cmake --build "$dir" -j "$(jobs)" --target "${TSAN_TARGETS[@]}"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/tests/tsan.supp" \
    run_tests "$dir" -R "$TSAN_TESTS"
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  run)
    install_packages  # fonts-noto-cjk among them, so that the Chinese texts show
    configure_build build/release -DCMAKE_BUILD_TYPE=Release -DQUILLO_TESTS=OFF
    install_desktop "$ROOT/build/release"
    install_browser_addon build/release
    [ $# -eq 0 ] && set -- "$ROOT/resources/sample/sample.proj"
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "quillo.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so QuilloJar's window" >&2
      echo "cannot open; here is the project as the engine reads it instead:" >&2
      exec build/release/tools/quillo-tool/quillo-tool proj-dump "$1"
    fi
    exec build/release/maker_app/QuilloJar "$@"
    ;;
  get)
    install_packages
    configure_build build/release -DCMAKE_BUILD_TYPE=Release -DQUILLO_TESTS=OFF
    install_desktop "$ROOT/build/release"
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "quillo.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so QuGeterDlg's windows" >&2
      echo "cannot open." >&2
      exit 1
    fi
    exec build/release/downloader_app/QuGeterDlg "$@"
    ;;
  test)
    install_packages
    # The fuzz targets are built too and each runs briefly as a test (fuzz/README.md).
    configure_build build/release -DCMAKE_BUILD_TYPE=Release -DQUILLO_TESTS=ON -DQUILLO_FUZZ=ON
    run_tests build/release
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    configure_build build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DQUILLO_SANITIZE=ON -DQUILLO_TESTS=ON
    run_tests build/sanitize
    unset ASAN_OPTIONS UBSAN_OPTIONS
    tsan_tests
    ;;
  bench)
    install_packages
    configure_build build/bench -DCMAKE_BUILD_TYPE=Release -DQUILLO_TESTS=OFF -DQUILLO_BENCH=ON
    for b in build/bench/bench/*_bench; do [ -x "$b" ] && "$b" "$@"; done
    ;;
  fuzz)
    install_packages
    seconds=${1:-60}
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S fuzz -B build/fuzz -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 >/dev/null
    cmake --build build/fuzz -j "$(jobs)"
    failed=0
    for t in $(sed -n 's/^  \([a-z0-9_]*\) .*/\1/p' fuzz/targets.cmake); do
      echo "fuzz: $t for ${seconds}s"
      fuzz/run.sh "build/fuzz/${t}_fuzz" "$seconds" "fuzz/corpus/$t" "build/fuzz/work/$t" || failed=1
    done
    exit $failed
    ;;
  *)
    echo "usage: $0 run|get|test|bench|fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
