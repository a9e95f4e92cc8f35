#!/usr/bin/env bash
# Build, run, test and benchmark the Quillo tool set.
#   ./quillo.sh run [ARGS]   install what is missing, build, start QuilloJar (without
#                            arguments on the user's copy of the sample, ~/Quillo/sample)
#   ./quillo.sh get [URL|INDEX]  install what is missing, build, start QuGeterDlg (the
#                            downloader) with a page address, an index file or nothing
#   ./quillo.sh test         install what is missing, build and run every test
#                            (a Release build, each of its sources also compiled alone, then
#                            again under ASan and UBSan, and the test programs under
#                            ThreadSanitizer)
#   ./quillo.sh bench        build and run the benchmarks (and time `run` against the program)
#   ./quillo.sh fuzz [SECONDS]  build the fuzz targets (fuzz/, by the release tree) and run
#                            each SECONDS (default 60)
set -euo pipefail
case ${BASH_SOURCE[0]} in */*) cd "${BASH_SOURCE[0]%/*}" ;; esac
ROOT=$PWD

# Every Debian package the project needs, listed once. They are installed with
# --no-install-recommends, so what a test or the program loads at run time is named here
# even when another package only recommends it (a module, a plug-in, fonts).
PACKAGES=(
  cmake ninja-build g++ pkg-config ccache python3
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libminizip-dev libssl-dev
  qt6-base-dev qt6-qpa-plugins fontconfig fonts-noto-cjk  # offscreen and xcb plug-ins; CJK fonts
  libxcb1-dev                   # the X server is asked before Qt's xcb plug-in would abort
  # Qt's own texts in Chinese (qtbase_zh_CN.qm: standard buttons, file and colour choosers).
  qt6-translations-l10n
  fp-utils openjdk-17-jdk-headless                       # chmcmd; jar, javac and java
  zip opencc curl bc                                     # benchmarks' comparisons and their sums
  xvfb x11-utils                # the start-up benchmark: a display of its own, and xwininfo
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

# build/packages.ok holds the list as it was last found installed; while dpkg's database has
# not changed since, the list is not asked again.
install_packages() {
  local missing=() installed p ok=build/packages.ok status=/var/lib/dpkg/status
  if [ -f "$ok" ] && [ "$ok" -nt "$status" ] && [ "$(<"$ok")" = "${PACKAGES[*]}" ]; then return 0; fi
  # One query for the whole list (a package dpkg does not know counts as missing).
  installed=$'\n'$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)$'\n'
  for p in "${PACKAGES[@]}"; do
    [[ $installed == *$'\n'"$p install ok installed"$'\n'* ]] || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    mkdir -p build && printf '%s\n' "${PACKAGES[*]}" >"$ok"
    return 0
  fi
  echo "quillo.sh: installing ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" ||
    { "${sudo[@]}" apt-get update && "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; }
}

# The desktop entries of QuilloJar and QuGeterDlg and the project file type (*.proj opens in
# QuilloJar), installed for the user from resources/desktop. Running it again changes nothing.
# Files that are already as they should be are not touched, and nothing else runs then.
install_desktop() {  # bin dir
  local data=${XDG_DATA_HOME:-$HOME/.local/share} bin=$1 name changed=0
  local mimeapps=${XDG_CONFIG_HOME:-$HOME/.config}/mimeapps.list
  [ -d "$data/applications" ] && [ -d "$data/mime/packages" ] || mkdir -p "$data/applications" "$data/mime/packages"
  for name in quillojar qugeterdlg; do
    local target="$data/applications/$name.desktop" entry tmp
    entry=$(<"resources/desktop/$name.desktop")
    entry=${entry//@BIN@/$bin}
    entry=${entry//@ROOT@/$ROOT}
    [ -f "$target" ] && [ "$(<"$target")" = "$entry" ] && continue
    tmp=$(mktemp "$data/applications/.$name.XXXXXX")
    printf '%s\n' "$entry" >"$tmp"
    chmod 644 "$tmp"
    mv -f "$tmp" "$target"
    changed=1
  done
  local mimetype=$data/mime/packages/quillo-project.xml
  if [ ! -f "$mimetype" ] || [ "$(<"$mimetype")" != "$(<resources/desktop/quillo-project.xml)" ]; then
    cp resources/desktop/quillo-project.xml "$mimetype"
    changed=1
  fi
  if [ $changed -eq 1 ] || [ ! -e "$data/mime/mime.cache" ]; then
    command -v update-mime-database >/dev/null && update-mime-database "$data/mime" >/dev/null 2>&1 || true
  fi
  # QuilloJar as the default program for projects, in the user's list of defaults (xdg-mime
  # writes it there; it is slow to start, so the list is read first).
  local defaults=
  [ -f "$mimeapps" ] && defaults=$'\n'$(<"$mimeapps")$'\n'
  if [[ $defaults != *$'\n'application/x-quillo-project=quillojar.desktop[$'\n;']* ]] && command -v xdg-mime >/dev/null; then
    xdg-mime default quillojar.desktop application/x-quillo-project 2>/dev/null || true
  fi
}

# The browser add-on for this user: its class registered in the registry store and the
# native messaging host's manifest for Chromium, Chrome and Firefox (both idempotent).
# The class is registered again only when the registry store (an INI file with CR LF line
# ends) does not name this library as its server.
install_browser_addon() {  # build dir
  local dir=$ROOT/$1 store
  local library=$dir/browser_addon/libQuJarGet.so
  [ -f "$library" ] || return 0
  store=${QUILLO_HOME:-${XDG_CONFIG_HOME:-$HOME/.config}/quillo}/registry.ini
  local registry=
  [ -f "$store" ] && registry=$(<"$store")
  if [[ $registry != *'\QuJarGet.GetUrl\CLSID]'* ||
        $registry != *'\InprocServer32]'$'\r\n''@=REG_SZ:'"$library"$'\r\n'* ]]; then
    "$dir/tools/quillo-tool/quillo-tool" regsvr "$library" >/dev/null
  fi
  bash "$ROOT/browser_addon/extension/install_host.sh" "$dir/browser_addon/QuJarGetHost"
}

# How many compilations and tests run at once: one per core this process may use.
build_jobs() { nproc 2>/dev/null || echo 2; }

# The project `run` opens when it is given none: the user's own copy of the sample with its
# chapter files, made once in the folder where books are saved by default (~/Quillo), since
# QuilloJar gives a project it opens at start-up the current scheme's rules and its exit
# button saves the project: the checkout's files stay as they are. A copy that is there is
# used as it is; one cut short (no project file yet) is completed. Prints the project's path.
sample_project() {
  local dir=${HOME:-/tmp}/Quillo/sample
  if [ ! -f "$dir/sample.proj" ]; then
    mkdir -p "$dir/sample_files"
    cp -Rn "$ROOT/resources/sample/sample_files/." "$dir/sample_files/"
    # The project last, under its name only when whole.
    cp "$ROOT/resources/sample/sample.proj" "$dir/.sample.proj.part"
    mv -f "$dir/.sample.proj.part" "$dir/sample.proj"
  fi
  printf '%s\n' "$dir/sample.proj"
}

# The compiler cache as the compilers' launcher, matching across checkout folders: paths
# under the checkout are hashed relative to it (CCACHE_BASEDIR), and the build folder's own
# path, which ccache adds to the key of a compilation with debug information, is left out
# (CCACHE_NOHASHDIR), so a second or moved checkout takes its objects from the cache. The
# settings go with the command, so no ccache.conf is needed. The code is the same; debug
# information taken from the cache names the checkout that compiled it first as its
# compilation folder (file names below it and line numbers stay right). Nothing without
# ccache. Printed as -D options, one a line.
cache_launcher() {
  command -v ccache >/dev/null || return 0
  local lang
  for lang in C CXX; do
    printf '%s\n' "-DCMAKE_${lang}_COMPILER_LAUNCHER=env;CCACHE_BASEDIR=$ROOT;CCACHE_NOHASHDIR=true;ccache"
  done
}

# The options the commands give their build folders. A folder configured afresh keeps the
# values its old cache held for them, except where the command gives its own: a copied tree
# that the test command made stays a unity build with its tests when `run` builds in it.
KEPT_OPTIONS=(CMAKE_BUILD_TYPE CMAKE_CXX_FLAGS_RELWITHDEBINFO CMAKE_UNITY_BUILD
              QUILLO_TESTS QUILLO_BENCH QUILLO_FUZZ QUILLO_FUZZ_SECONDS QUILLO_SANITIZE QUILLO_TSAN)

# Configures the build folder DIR only when it has to: it has no cache or no build files yet,
# its cache was made for another source or build folder (a copied or moved checkout: that
# cache is removed and the folder configured afresh with the options above that it held) or by
# another generator, or an option given here differs from the cache. Otherwise the build itself
# re-runs cmake when a CMakeLists.txt or .cmake file changed.
configure() {  # dir, -DNAME=VALUE...
  local dir=$1; shift
  local cache=$dir/CMakeCache.txt
  local launcher=()
  mapfile -t launcher < <(cache_launcher)
  set -- "$@" "${launcher[@]}"
  if [ -f "$cache" ] && [ -f "$dir/build.ninja" ]; then
    local -A have=() given=()
    local line option name names=CMAKE_HOME_DIRECTORY\|CMAKE_CACHEFILE_DIR\|CMAKE_GENERATOR
    for option in "$@"; do option=${option#-D}; given[${option%%=*}]=1; names+=\|${option%%=*}; done
    for name in "${KEPT_OPTIONS[@]}"; do names+=\|$name; done
    while IFS= read -r line; do have[${line%%:*}]=${line#*=}; done < <(grep -E "^($names):" "$cache" || true)
    if [ "${have[CMAKE_HOME_DIRECTORY]-}" != "$ROOT" ] || [ "${have[CMAKE_CACHEFILE_DIR]-}" != "$ROOT/$dir" ] ||
        [ "${have[CMAKE_GENERATOR]-}" != Ninja ]; then
      echo "quillo.sh: $dir was configured for ${have[CMAKE_HOME_DIRECTORY]:-another folder}" \
           "(${have[CMAKE_GENERATOR]:-?}); configuring it afresh for $ROOT" >&2
      local kept=()
      for name in "${KEPT_OPTIONS[@]}"; do
        [ -n "${have[$name]+set}" ] && [ -z "${given[$name]-}" ] && kept+=("-D$name=${have[$name]}")
      done
      set -- "${kept[@]}" "$@"
      rm -rf "$cache" "$dir/CMakeFiles"
    else
      local same=1
      for option in "$@"; do
        option=${option#-D}
        [ "${have[${option%%=*}]-}" = "${option#*=}" ] || same=0
      done
      [ $same -eq 1 ] && return 0
    fi
  fi
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}

configure_build() {  # dir, extra cmake args...
  configure "$@"
  cmake --build "$1" -j "$(build_jobs)"
}

# What `run` and `get` need: the programs with their help pages, the add-on and the driver.
PROGRAM_TARGETS=(QuilloJar QuilloJar_help QuGeterDlg QuGeterDlg_help QuJarGet QuJarGetHost quillo-tool)

# A build with nothing to do still costs cmake's and ninja's start and their look at every
# file; build/release/programs.built marks the last build of PROGRAM_TARGETS, and while no
# file of the tree (build folders and .git aside), no Debian package and not the
# configuration changed since, the build is skipped. It is made before the build starts,
# so that a file changed during the build counts as changed.
build_programs() {
  local dir=build/release
  local stamp=$dir/programs.built
  configure "$dir" -DCMAKE_BUILD_TYPE=Release "$UNITY"
  if [ -f "$stamp" ] && [ "$stamp" -nt "$dir/CMakeCache.txt" ] && [ "$stamp" -nt /var/lib/dpkg/status ] &&
      [ -x "$dir/maker_app/QuilloJar" ] && [ -x "$dir/downloader_app/QuGeterDlg" ] &&
      [ -z "$(find . \( -path ./build -o -path ./.git \) -prune -o -newer "$stamp" -print -quit)" ]; then
    return 0
  fi
  : >"$stamp.next"
  cmake --build "$dir" -j "$(build_jobs)" --target "${PROGRAM_TARGETS[@]}"
  mv -f "$stamp.next" "$stamp"
}

# Every command's trees are built as unity builds: the sources of a library or test program
# are compiled a batch at a time, so that the headers (Qt's above all, whose reading is most
# of a file's compile time) are read once a batch instead of once a file. `run` builds its
# programs with the same settings as `test` builds the release tree, so the objects are the
# same whichever of them built the tree first, and a second checkout takes them from the
# compiler cache.
UNITY=-DCMAKE_UNITY_BUILD=ON

# Every source compiles on its own, as a build without unity batches (a plain `cmake -S . -B
# build`, an IDE's or a packager's) compiles it: in a unity batch a source that uses a header
# it does not include still compiles when a source before it includes that header. The
# release tree's sources and the fuzz targets' that no batch compiled alone (all but the first
# of each batch) are compiled alone with -fsyntax-only (cmake/check_sources_alone.py), and
# each one that fails is named.
check_sources_alone() {  # built dir
  python3 cmake/check_sources_alone.py -j "$(build_jobs)" "$1" "$1/fuzz"
}

run_tests() {  # dir [ctest args...]
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure -j "$(build_jobs)" --timeout 300 "$@")
}

# Every test program runs again under ThreadSanitizer (cmake/Quillo.cmake,
# quillo_discover_tests): its tests carry the CTest label "threads", and the target
# thread_tests builds the programs.
tsan_tests() {
  local dir=build/tsan
  configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DQUILLO_TSAN=ON \
    -DQUILLO_TESTS=ON "$UNITY"
  cmake --build "$dir" -j "$(build_jobs)" --target thread_tests
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/tests/tsan.supp" \
    run_tests "$dir" -L threads
}

# Sourced (by its test), the script only defines the functions above.
[[ ${BASH_SOURCE[0]} != "$0" ]] && return 0

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  run)
    install_packages  # fonts-noto-cjk among them, so that the Chinese texts show
    build_programs
    install_desktop "$ROOT/build/release"
    install_browser_addon build/release
    [ $# -eq 0 ] && set -- "$(sample_project)"
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
      echo "quillo.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so QuilloJar's window" >&2
      echo "cannot open; here is the project as the engine reads it instead:" >&2
      exec build/release/tools/quillo-tool/quillo-tool proj-dump "$1"
    fi
    exec build/release/maker_app/QuilloJar "$@"
    ;;
  get)
    install_packages
    build_programs
    install_desktop "$ROOT/build/release"
    install_browser_addon build/release
    # Without a display QuGeterDlg says so itself and ends with status 1.
    exec build/release/downloader_app/QuGeterDlg "$@"
    ;;
  test)
    install_packages
    # The fuzz targets are built too and each runs briefly as a test (fuzz/README.md), and
    # the benchmarks are compiled (not run), so that a change cannot break them unseen.
    configure_build build/release -DCMAKE_BUILD_TYPE=Release -DQUILLO_TESTS=ON -DQUILLO_FUZZ=ON -DQUILLO_BENCH=ON "$UNITY"
    check_sources_alone build/release
    run_tests build/release
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    configure_build build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DQUILLO_SANITIZE=ON -DQUILLO_TESTS=ON "$UNITY"
    run_tests build/sanitize
    unset ASAN_OPTIONS UBSAN_OPTIONS
    tsan_tests
    ;;
  bench)
    install_packages
    configure_build build/bench -DCMAKE_BUILD_TYPE=Release -DQUILLO_TESTS=OFF -DQUILLO_BENCH=ON "$UNITY"
    for b in build/bench/bench/*_bench; do [ -x "$b" ] && "$b" "$@"; done
    # `run` on a built tree against QuilloJar alone, until the window shows.
    bench/start_bench.sh
    # The side-by-side figures: the books beside zip and chmcmd, fetch beside curl.
    for s in bench/*_vs_*.sh; do bash "$s" build/bench; done
    ;;
  fuzz)
    install_packages
    seconds=${1:-60}
    # The targets are built as `test` builds them: by the release tree (-DQUILLO_FUZZ=ON),
    # into build/release/fuzz.
    configure build/release -DCMAKE_BUILD_TYPE=Release -DQUILLO_FUZZ=ON "$UNITY"
    cmake --build build/release -j "$(build_jobs)" --target quillo_fuzz
    failed=0
    for t in $(sed -n 's/^  \([a-z0-9_]*\) .*/\1/p' fuzz/targets.cmake); do
      echo "fuzz: $t for ${seconds}s"
      fuzz/run.sh "build/release/fuzz/${t}_fuzz" "$seconds" "fuzz/corpus/$t" "build/release/fuzz/work/$t" || failed=1
    done
    exit $failed
    ;;
  *)
    echo "usage: $0 run|get|test|bench|fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
