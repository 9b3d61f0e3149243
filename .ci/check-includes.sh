#!/usr/bin/env bash
# Fails when a folder of src/ includes a folder above it or beside it. The layers, bottom
# first; a folder may include its own files and those of the layers below its own.
#
#   core                 seams, messages, the window-state model, the table of target groups
#   link                 serial port, frames, exchanges, port list
#   image session        image reader and file choice | settings, wizard, discovery, connect
#   operations           the monitor and the jobs erase, write, load; block selection; Box
#   firmware             firmware update (a job on the operation monitor)
#   app                  the main window's presenter, the start-up options
#   ui cli               the window | the command line
#
# sim/ stands apart: it includes only itself, and only app/, ui/ and cli/ (which start a
# simulated box) include it.
set -euo pipefail
cd "$(dirname "$0")/../src"

layers=("core" "link" "image session" "operations" "firmware" "app" "ui cli")

rank_of() {
    local folder=$1 i
    for i in "${!layers[@]}"; do
        for f in ${layers[$i]}; do
            [ "$f" = "$folder" ] && { echo "$i"; return; }
        done
    done
    echo ""
}
app_rank=$(rank_of app)

status=0
while IFS=: read -r file line text; do
    from=${file%%/*}
    target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' <<<"$text")
    to=${target%%/*}
    [ "$to" = "$target" ] && continue   # a file beside this one, or a generated header
    [ "$to" = "$from" ] && continue
    from_rank=$(rank_of "$from")
    to_rank=$(rank_of "$to")
    ok=0
    if [ "$from" = sim ]; then
        ok=0
    elif [ "$to" = sim ]; then
        [ -n "$from_rank" ] && [ "$from_rank" -ge "$app_rank" ] && ok=1
    elif [ -n "$from_rank" ] && [ -n "$to_rank" ] && [ "$to_rank" -lt "$from_rank" ]; then
        ok=1
    fi
    if [ "$ok" = 0 ]; then
        echo "src/$file:$line: $from/ includes $target" >&2
        status=1
    fi
done < <(grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' . |
         sed 's|^\./||')

# What builds on Windows as well as on Linux (everything but ui/ and sim/main.cpp) keeps the
# headers of one platform in the files named for it: <windows.h> in *_win32.cpp, the POSIX
# headers that Windows has no counterpart of in *_posix.cpp and *_linux.cpp, OpenSSL's in
# *_libcrypto.cpp (core/sha256_libcrypto.cpp). libelf's are in no file: the ELF reader is
# our own, the same on both platforms.
windows_headers='windows\.h'
posix_headers='termios\.h|poll\.h|grp\.h|pwd\.h|dirent\.h|spawn\.h|asm/[^>]*|sys/(ioctl|file|wait|resource|socket|select)\.h'
openssl_headers='openssl/[^>]*'
libelf_headers='gelf\.h|libelf\.h|elf\.h'
while IFS=: read -r file line text; do
    case "$file" in
        ui/*|sim/main.cpp) continue ;;
    esac
    header=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' <<<"$text")
    if grep -qE "^($windows_headers)\$" <<<"$header"; then
        [[ "$file" == *_win32.cpp ]] && continue
    elif grep -qE "^($openssl_headers)\$" <<<"$header"; then
        [[ "$file" == *_libcrypto.cpp ]] && continue
    elif grep -qE "^($libelf_headers)\$" <<<"$header"; then
        :
    elif [[ "$file" == *_posix.cpp || "$file" == *_linux.cpp ]]; then
        continue
    fi
    echo "src/$file:$line: <$header> belongs in a file named for its platform" >&2
    status=1
done < <(grep -rn --include='*.h' --include='*.cpp' -E \
             "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($windows_headers|$posix_headers|$openssl_headers|$libelf_headers)>" . |
         sed 's|^\./||')

if [ "$status" = 0 ]; then
    echo "includes: every folder includes only the layers below it; platform headers stay in"
    echo "          the files named for their platform"
fi
exit "$status"
