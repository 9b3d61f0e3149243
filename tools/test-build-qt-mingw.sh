#!/usr/bin/env bash
# Checks the parts of tools/build-qt-mingw.sh that do not need the long Qt build: the deb-src
# entries it derives from apt's sources, the prefix's name, and that a built prefix is left
# alone. Needs the host Qt (qt6-base-dev) installed, as the script does; no root, no network.
#
#   bash tools/test-build-qt-mingw.sh
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
script="$repo/tools/build-qt-mingw.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^/     /' || true
    failures=$((failures + 1))
  fi
}

# --- deb-src entries: apt pointed at a folder of fixture files -----------------------------

# entries CASE: writes apt's configuration for $scratch/CASE and prints what the script
# would add.
entries() {
  local dir="$scratch/$1"
  mkdir -p "$dir/sources.list.d"
  printf 'Dir::Etc::sourcelist "%s/sources.list";\nDir::Etc::sourceparts "%s/sources.list.d";\n' \
    "$dir" "$dir" >"$dir/apt.conf"
  APT_CONFIG="$dir/apt.conf" bash "$script" --source-entries
}

# deb822: the Debian stanzas come back as deb-src, comments dropped; a disabled stanza, a
# third party's (its path says debian, its host does not) and a deb-src-less file of
# one-line entries from elsewhere do not.
mkdir -p "$scratch/deb822/sources.list.d"
cat >"$scratch/deb822/sources.list.d/debian.sources" <<'EOF'
Types: deb
# a mirror note
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://security.debian.org/debian-security
Suites: bookworm-security
Components: main
Enabled: no

types: deb
uris: https://deb.debian.org/debian-security
suites: bookworm-security
components: main
EOF
cat >"$scratch/deb822/sources.list.d/docker.sources" <<'EOF'
Types: deb
URIs: https://download.docker.com/linux/debian
Suites: bookworm
Components: stable
EOF
echo 'deb https://packages.cloud.google.com/apt cloud-sdk main' >"$scratch/deb822/sources.list.d/google.list"
check "deb822 entries of Debian's archive, and no others" "# $scratch/deb822/sources.list.d/newpellox-deb-src.sources
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
uris: https://deb.debian.org/debian-security
suites: bookworm-security
components: main" "$(entries deb822)"

# One-line entries, options kept; commented and foreign lines left out.
mkdir -p "$scratch/oneline/sources.list.d"
cat >"$scratch/oneline/sources.list" <<'EOF'
# deb http://deb.debian.org/debian bookworm non-free
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb http://ftp.de.debian.org/debian bookworm-updates main
deb https://download.docker.com/linux/debian bookworm stable
EOF
echo 'deb http://security.debian.org/debian-security bookworm-security main' \
  >"$scratch/oneline/sources.list.d/security.list"
check "one-line entries of Debian's archive" "# $scratch/oneline/sources.list.d/newpellox-deb-src.list
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src http://ftp.de.debian.org/debian bookworm-updates main
deb-src http://security.debian.org/debian-security bookworm-security main" "$(entries oneline)"

# Any source entry already there, in either format: nothing is added.
for format in list sources; do
  dir="$scratch/has-$format"
  mkdir -p "$dir/sources.list.d"
  cp "$scratch/deb822/sources.list.d/debian.sources" "$dir/sources.list.d/"
  if [ "$format" = list ]; then
    echo 'deb-src http://deb.debian.org/debian bookworm main' >"$dir/sources.list.d/src.list"
  else
    printf 'Types: deb deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\n' \
      >"$dir/sources.list.d/both.sources"
  fi
  check "a deb-src entry in a .$format file: nothing added" "" "$(entries "has-$format")"
done

# --- The prefix --------------------------------------------------------------------------------

export XDG_CACHE_HOME="$scratch/cache"

# prefix_of TREE: the prefix the script in TREE (a copy of tools/ and cmake/) names.
copy_tree() {
  mkdir -p "$1"
  cp -r "$repo/tools" "$repo/cmake" "$1/"
}
prefix_of() { bash "$1/tools/build-qt-mingw.sh" --print-prefix || true; }

version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
version=${version#*:}
version=${version%%[+~-]*}
prefix=$(prefix_of "$repo")
case "$prefix" in
  "$XDG_CACHE_HOME/newpellox/qt-mingw-$version-"??????????) check "prefix named for the version and a hash" x x ;;
  *) check "prefix named for the version and a hash" "$XDG_CACHE_HOME/newpellox/qt-mingw-$version-<hash>" "$prefix" ;;
esac

copy_tree "$scratch/elsewhere"
check "another worktree: the same prefix" "$prefix" "$(prefix_of "$scratch/elsewhere")"

copy_tree "$scratch/commented"
printf '\n# A comment.\n' >>"$scratch/commented/cmake/mingw-w64-x86_64.cmake"
check "a comment in the toolchain file: the same prefix" "$prefix" "$(prefix_of "$scratch/commented")"

copy_tree "$scratch/flags"
sed -i 's/^set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")$/set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")/' \
  "$scratch/flags/cmake/mingw-w64-x86_64.cmake"
other=$(prefix_of "$scratch/flags")
if [ "$other" != "$prefix" ] && [ -n "$other" ]; then
  check "another linker flag in the toolchain file: another prefix" x x
else
  check "another linker flag in the toolchain file: another prefix" "not $prefix" "$other"
fi

# --- A built prefix is left alone ------------------------------------------------------------

set +e
bash "$script" --print-prefix >/dev/null
status=$?
set -e
check "--print-prefix before the build: exit status 1" 1 "$status"

mkdir -p "$prefix"
echo "a finished build" >"$prefix/newpellox-qt-build.stamp"
# apt-get and cmake stand-ins that leave a mark if called.
mkdir -p "$scratch/marking"
for tool in apt-get cmake; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$tool" "$scratch" >"$scratch/marking/$tool"
  chmod +x "$scratch/marking/$tool"
done
set +e
out=$(PATH="$scratch/marking:$PATH" bash "$script" 2>/dev/null)
status=$?
set -e
check "built: exit status 0" 0 "$status"
check "built: the prefix alone on standard output" "$prefix" "$out"
check "built: nothing fetched or built" "" "$(cat "$scratch/called" 2>/dev/null; ls -d "$prefix".build 2>/dev/null)"
check "--print-prefix after the build" "$prefix" "$(bash "$script" --print-prefix)"

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
