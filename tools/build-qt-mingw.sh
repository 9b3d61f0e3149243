#!/usr/bin/env bash
# Builds Qt for 64-bit Windows with Debian's MinGW-w64 cross compiler, from Debian's own
# sources of the Qt installed on this machine, so that the window can be cross-compiled as a
# Windows program. Debian ships no Qt for MinGW-w64; its qt6-base sources cross-build here.
#
#   bash tools/build-qt-mingw.sh                   build unless built; prints the prefix last
#   bash tools/build-qt-mingw.sh --print-prefix    print the prefix; exit 1 if not built yet
#   bash tools/build-qt-mingw.sh --source-entries  print the deb-src entries it would add to
#                                                  apt's sources (none if apt has some)
#
#   options: --jobs N (default: the number of CPUs), --keep-build (keep the sources and the
#            build tree after installing; they are removed otherwise)
#
# The build is a static, release Qt with Core, Gui, Widgets and the Windows platform plugin
# and nothing else: no OpenGL, D-Bus, ICU, network, SQL, print support, test library,
# concurrent, XML or Vulkan. Its host tools (moc, rcc, uic) are the machine's own Qt's
# (-qt-host-path /usr), so the sources are fetched at the version of qt6-base-dev.
#
# The prefix is kept under ${XDG_CACHE_HOME:-$HOME/.cache}/newpellox/, named for the Qt
# version and a short hash of what shapes the build (the Debian version of the sources, the
# configure options, the toolchain file's content, not its path: every worktree shares one
# prefix). A prefix whose build finished holds a stamp file; when it is there the script does
# nothing. Progress goes to standard error, the build's output to a log file beside the
# prefix (removed with the build tree); the last line on standard output is the prefix.
#
# Needs: dpkg-dev (apt-get source), xz-utils, perl (Qt's syncqt), cmake, ninja-build,
# g++-mingw-w64-x86-64 (the posix-thread compilers), qt6-base-dev and qt6-base-dev-tools (the
# host Qt and its tools). Root (or sudo) only to add a source entry for apt.
#
# A program built on this Qt:
#   cmake -G Ninja -DCMAKE_BUILD_TYPE=Release \
#     -DCMAKE_TOOLCHAIN_FILE=<prefix>/lib/cmake/Qt6/qt.toolchain.cmake \
#     -DQT_CHAINLOAD_TOOLCHAIN_FILE=<repo>/cmake/mingw-w64-x86_64.cmake -DQT_HOST_PATH=/usr ...
# Qt's toolchain file puts the prefix among the find root paths; the project's file alone
# finds packages only under /usr/x86_64-w64-mingw32 (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY),
# so with it alone Qt6 is found (Qt6_DIR) but not its parts (Qt6Widgets). Appending the
# prefix to CMAKE_FIND_ROOT_PATH after the project's file, with Qt6_DIR or CMAKE_PREFIX_PATH
# at the prefix, works as well. QT_HOST_PATH=/usr gives moc, rcc and uic.
#   - Link with -static (the project's toolchain file does): else the program needs libgcc's,
#     libstdc++'s and winpthread's DLLs.
#   - Resources: qt_add_resources passes --no-zstd to rcc by itself (this Qt has no zstd).
#     AUTORCC does not: a target with .qrc files under AUTORCC needs the target property
#     AUTORCC_OPTIONS --no-zstd (or CMAKE_AUTORCC_OPTIONS), else the link fails with
#     "undefined reference to qResourceFeatureZstd()".
#   - Plugins: linking Qt6::Gui into an executable (add_executable or qt_add_executable, also
#     through a static library) links the default static plugins and their Q_IMPORT_PLUGIN
#     by itself: the platform plugin (Qt6::QWindowsIntegrationPlugin), the style
#     (QWindowsVistaStylePlugin) and the image formats GIF, ICO and JPEG. qt_import_plugins
#     (target INCLUDE/EXCLUDE/NO_DEFAULT) changes that choice.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
toolchain="$repo/cmake/mingw-w64-x86_64.cmake"

mode=build
keep_build=0
jobs=$(nproc 2>/dev/null || echo 2)
while [ $# -gt 0 ]; do
  case "$1" in
    --print-prefix) mode=print-prefix ;;
    --source-entries) mode=source-entries ;;
    --keep-build) keep_build=1 ;;
    --jobs)
      [ $# -ge 2 ] || { echo "build-qt-mingw: --jobs needs a number" >&2; exit 2; }
      jobs="$2"
      shift
      ;;
    --jobs=*) jobs="${1#--jobs=}" ;;
    -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *) echo "build-qt-mingw: unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
case "$jobs" in
  ''|*[!0-9]*|0) echo "build-qt-mingw: --jobs needs a positive number, not '$jobs'" >&2; exit 2 ;;
esac

say() { echo "build-qt-mingw: $*" >&2; }
die() { say "$*"; exit 1; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# --- apt's source entries ------------------------------------------------------------------

apt_list=/etc/apt/sources.list
apt_parts=/etc/apt/sources.list.d/
eval "$(apt-config shell apt_list Dir::Etc::sourcelist/f apt_parts Dir::Etc::sourceparts/d)"

have_source_entry() {
  grep -Eqs '^[[:space:]]*deb-src[[:space:]]' "$apt_list" "$apt_parts"*.list && return 0
  grep -Eiqs '^types:.*deb-src' "$apt_parts"*.sources
}

# The deb-src twin of each enabled deb entry of Debian's archive (a *.debian.org host), in
# the format of the file it comes from: deb822 stanzas from *.sources files, one-line entries
# from sources.list and *.list files. Prints "sources" or "list", a tab, the entry (one line,
# newlines as \n).
source_entries() {
  local f
  for f in "$apt_parts"*.sources; do
    [ -f "$f" ] || continue
    awk '
      BEGIN { RS = ""; FS = "\n" }    # one deb822 stanza a record
      {
        types = ""; uris = ""; enabled = "yes"; out = ""
        for (i = 1; i <= NF; i++) {
          line = $i
          if (line ~ /^[ \t]*#/) continue
          low = tolower(line)
          value = line; sub(/^[^:]*:[ \t]*/, "", value)
          if (low ~ /^types:/) { types = " " value " "; line = "Types: deb-src" }
          else if (low ~ /^uris:/) uris = value
          else if (low ~ /^enabled:/) enabled = tolower(value)
          out = out line "\\n"
        }
        if (types ~ /[ \t]deb[ \t]/ && enabled != "no" && uris ~ /:\/\/([^\/ ]*\.)?debian\.org/)
          print "sources\t" out
      }' "$f"
  done
  for f in "$apt_list" "$apt_parts"*.list; do
    [ -f "$f" ] || continue
    awk '/^[ \t]*deb[ \t]/ && /:\/\/([^\/ ]*\.)?debian\.org/ { sub(/deb/, "deb-src"); print "list\t" $0 }' "$f"
  done
}

# The content of the file of entries in FORMAT (sources or list); empty if there is none.
entries_file() {
  local tab=$'\t'
  source_entries | sed -n "s/^$1$tab//p" | sed 's/\\n/\n/g'
}

# Writes the entries into files of our own beside apt's others, then fetches the index of
# sources of those entries only, so that the lists of packages stay as they are.
add_source_entries() {
  local format file content added=0
  for format in sources list; do
    content=$(entries_file "$format")
    [ -n "$content" ] || continue
    file="${apt_parts}newpellox-deb-src.$format"
    say "adding the source entries of Debian's archive: $file"
    printf '%s\n' "$content" | as_root tee "$file" >/dev/null
    as_root apt-get update -qq -o Dir::Etc::sourcelist="$file" -o Dir::Etc::sourceparts=- \
      -o APT::Get::List-Cleanup=0 >>"$log" 2>&1 || fail "apt-get update of $file"
    added=1
  done
  [ "$added" = 1 ] \
    || die "apt has no entry of Debian's archive to copy as a deb-src entry; add one for qt6-base's sources"
}

if [ "$mode" = source-entries ]; then
  if ! have_source_entry; then
    for format in sources list; do
      content=$(entries_file "$format")
      [ -z "$content" ] || printf '# %s\n%s\n' "${apt_parts}newpellox-deb-src.$format" "$content"
    done
  fi
  exit 0
fi

# --- The host Qt -----------------------------------------------------------------------------

# Its source package and version. The cross-built Qt takes its moc, rcc and uic from there,
# and Qt refuses host tools of another version.
dpkg-query -W -f='${Status}' qt6-base-dev 2>/dev/null | grep -q "install ok installed" \
  || die "qt6-base-dev is not installed (apt-get install qt6-base-dev qt6-base-dev-tools)"
read -r src_package src_version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' qt6-base-dev)
qt_version=${src_version#*:}
qt_version=${qt_version%%[+~-]*}   # 6.4.2+dfsg-10 -> 6.4.2

# The folder of its CMake packages (Debian keeps them under the multiarch folder,
# /usr/lib/x86_64-linux-gnu/cmake, where -qt-host-path /usr alone does not look: the
# configure step stops at "Could not find a package configuration file provided by
# Qt6HostInfo").
host_cmake_dir=$(dpkg -L qt6-base-dev | sed -n 's|/Qt6HostInfo/Qt6HostInfoConfig\.cmake$||p' | head -n 1)
[ -n "$host_cmake_dir" ] || die "qt6-base-dev has no Qt6HostInfo package; is it complete?"

# --- What the build is made of ---------------------------------------------------------------
#
# Everything here is part of the prefix's hash: changing an option builds a new prefix beside
# the old one.
configure_args=(
  -release -static
  -qt-host-path /usr
  -nomake examples -nomake tests
  # Core, Gui, Widgets and the Windows platform plugin only: every other part of qtbase off.
  -no-opengl -no-dbus -no-icu -no-vulkan
  -no-feature-network -no-feature-sql -no-feature-printsupport -no-feature-testlib
  -no-feature-concurrent -no-feature-xml
  # Resources: the host rcc (Debian's) compresses with zstd where it pays off, and a QtCore
  # without zstd cannot read such data. zstd stays off in this Qt (MinGW-w64 has no libzstd
  # here anyway; said explicitly so that it never comes in), which makes qt_add_resources
  # pass --no-zstd to rcc by itself. CMake's AUTORCC does not: see above.
  -no-zstd
  # Debian's sources leave out src/3rdparty/wintab (its licence forbids changes), and the
  # platform plugin's tablet support includes its header: no tablet events.
  -no-feature-tabletevent
  # With -no-direct2d alone the platform plugin does not link (the DirectWrite font engine
  # still wants the Direct2D symbols): DirectWrite off too; fonts are drawn through GDI.
  -no-direct2d -no-feature-directwrite
  --
  -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir"
)
# And the project's own toolchain file: the x86_64-w64-mingw32 posix-thread compilers, the
# same that build the Windows programs, so Qt and the programs share one runtime. Qt's
# qt.toolchain.cmake remembers the file it was configured with and loads it in turn, so Qt is
# given a copy kept in the prefix, which lives as long as the prefix does (a worktree may
# not).
toolchain_copy_name=newpellox-toolchain.cmake

# --- The prefix, and whether it is built -----------------------------------------------------

[ -f "$toolchain" ] || die "no toolchain file at $toolchain"
# Comments and blank lines of the toolchain file do not change the build.
toolchain_body() { sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$toolchain"; }

recipe_hash=$(
  {
    echo "$src_package $src_version"
    printf '%s\n' "${configure_args[@]}"
    toolchain_body
  } | sha256sum | cut -c1-10
)
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/newpellox"
prefix="$cache_root/qt-mingw-$qt_version-$recipe_hash"
stamp="$prefix/newpellox-qt-build.stamp"
work="$prefix.build"

if [ "$mode" = print-prefix ]; then
  echo "$prefix"
  [ -f "$stamp" ]
  exit
fi
if [ -f "$stamp" ]; then
  say "already built"
  echo "$prefix"
  exit 0
fi

# --- What the build needs --------------------------------------------------------------------

missing=()
need() {  # need PACKAGE FILE-OR-COMMAND...
  local package=$1 what
  shift
  for what in "$@"; do
    if [ "${what#/}" != "$what" ]; then [ -e "$what" ] && continue
    else command -v "$what" >/dev/null && continue; fi
    missing+=("$package")
    return
  done
}
need dpkg-dev dpkg-source
need xz-utils xz
need perl perl
need cmake cmake
need ninja-build ninja
need g++-mingw-w64-x86-64 x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix
need qt6-base-dev-tools /usr/lib/qt6/libexec/moc /usr/lib/qt6/libexec/rcc /usr/lib/qt6/libexec/uic
if [ ${#missing[@]} -gt 0 ]; then
  die "missing: ${missing[*]} (apt-get install ${missing[*]})"
fi

# One build at a time per cache: a second caller waits for the first and then finds the
# prefix built.
mkdir -p "$cache_root"
exec 9>"$cache_root/qt-mingw.lock"
if ! flock -n 9; then
  say "another build of this Qt is running; waiting for it"
  flock 9
fi
if [ -f "$stamp" ]; then
  say "already built"
  echo "$prefix"
  exit 0
fi

mkdir -p "$work"
log="$work/build.log"
fail() {
  say "$1 failed; the end of $log:"
  tail -n 40 "$log" >&2
  exit 1
}

# --- Debian's sources of the host Qt -----------------------------------------------------------

if [ ! -f "$work/sources.ready" ]; then
  rm -rf "$work/qtbase" "$work/download"
  mkdir -p "$work/download"
  have_source_entry || add_source_entries
  # An entry may be there without its index fetched yet.
  if ! apt-get source --print-uris -qq "$src_package=$src_version" >/dev/null 2>&1; then
    say "fetching the index of sources (apt-get update)"
    as_root apt-get update -qq >>"$log" 2>&1 || fail "apt-get update"
  fi
  apt-get source --print-uris -qq "$src_package=$src_version" >/dev/null 2>&1 \
    || die "apt cannot find the sources of $src_package $src_version; that version may have left the archive (snapshot.debian.org keeps it)"
  say "fetching $src_package $src_version"
  # Run as root, apt warns that the download is not sandboxed (its _apt user may not write
  # here); the files are checked against the signed index all the same.
  (cd "$work/download" && apt-get source --download-only -qq "$src_package=$src_version") >>"$log" 2>&1 \
    || fail "apt-get source"
  # Unpacked with Debian's patches applied: the same Qt as the host's. Without debian-keyring
  # dpkg-source warns that it cannot check the .dsc's signature; apt has checked the files
  # against the archive's signed index already.
  dpkg-source -x "$work/download/${src_package}_${src_version#*:}.dsc" "$work/qtbase" >>"$log" 2>&1 \
    || fail "dpkg-source -x"
  rm -rf "$work/download"
  touch "$work/sources.ready"
fi

# --- Configure, build, install -----------------------------------------------------------------

started=$(date +%s)
mkdir -p "$prefix"
toolchain_copy="$prefix/$toolchain_copy_name"
# Copied only when it differs: a newer copy would make the build configure itself again.
cmp -s "$toolchain" "$toolchain_copy" || cp "$toolchain" "$toolchain_copy"
# An interrupted build resumes where it stopped (the configuration is the same: the folder
# is named for it).
if [ ! -f "$work/build/build.ninja" ]; then
  rm -rf "$work/build"
  mkdir -p "$work/build"
  say "configuring (log: $log)"
  (cd "$work/build" && "$work/qtbase/configure" -prefix "$prefix" "${configure_args[@]}" \
     -DCMAKE_TOOLCHAIN_FILE="$toolchain_copy") >>"$log" 2>&1 \
    || { rm -f "$work/build/build.ninja"; fail "configure"; }
fi
say "building with $jobs jobs (log: $log)"
cmake --build "$work/build" --parallel "$jobs" >>"$log" 2>&1 || fail "the build"
say "installing into $prefix"
# What an interrupted install left goes; the toolchain copy stays.
find "$prefix" -mindepth 1 -maxdepth 1 ! -name "$toolchain_copy_name" -exec rm -rf {} +
cmake --install "$work/build" >>"$log" 2>&1 || fail "the install"
finished=$(date +%s)

cp "$work/build/config.summary" "$prefix/newpellox-qt-config.summary"
gzip -9 <"$log" >"$prefix/newpellox-qt-build.log.gz"
{
  echo "sources: $src_package $src_version"
  echo "configure: ${configure_args[*]} -DCMAKE_TOOLCHAIN_FILE=$toolchain_copy"
  echo "built: $(date -u +%Y-%m-%dT%H:%M:%SZ) in $(( (finished - started) / 60 )) min on $(nproc) CPUs, $jobs jobs"
} >"$stamp"
say "built in $(( (finished - started) / 60 )) min; $(du -sh "$prefix" | cut -f1) installed"

if [ "$keep_build" = 0 ]; then
  rm -rf "$work"
fi
echo "$prefix"
