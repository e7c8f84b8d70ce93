#!/usr/bin/env bash
# Installs the build tree into a staging folder (DESTDIR) and checks what a player would
# find: every file in its place, a man page that renders without warnings, a menu entry and
# metainfo that validate, icons of the stated sizes, bash completion that offers every
# option, and an installed program that runs.
#   installed_tree_test.sh BUILD_DIR VERSION HAS_SDL_MODULE(0|1) INSTALLED_PICTURES_MODULE
set -uo pipefail
build=$1 version=$2 has_module=$3 installed_pictures=$4
. "$(dirname "$0")/need_tools.sh"
need_tools groff man desktop-file-validate appstreamcli file script
stage=$(mktemp -d "${TMPDIR:-/tmp}/tapatan-stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
root=$stage/usr
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
bindir=$(sed -n 's/^TAPATAN_INSTALL_BINDIR:[A-Z]*=//p' "$build/CMakeCache.txt")

expected=(
    "$bindir/tapatan"
    share/man/man6/tapatan.6
    share/applications/tapatan.desktop
    share/metainfo/org.tapatan.tapatan.metainfo.xml
    share/bash-completion/completions/tapatan
    share/doc/tapatan/README.md
    share/doc/tapatan/protocol.md
    lib/systemd/system/tapatan-server.service
    lib/systemd/system/tapatan-server@.service
    share/tapatan/haproxy/tapatan.cfg
    share/tapatan/redis/tapatan.conf
    "$libdir/tapatan/tapatan-pictures.so"
    "$libdir/tapatan/tapatan-terminal.so"
    "$libdir/tapatan/tapatan-net.so"
)
[ "$has_module" = 1 ] && expected+=("$libdir/tapatan/tapatan-sdl.so")
for size in 16 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/tapatan.png"); done
for file in "${expected[@]}"; do [ -f "$root/$file" ] || fail "missing $file"; done
# Nothing beyond them: a stray file is one a package would ship unawares.
# The web page the server hands out comes along when it was built (scripts/web).
extra=$(cd "$root" && find . -type f | sed 's|^\./||' | grep -v '^share/tapatan/web/' | sort |
        comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$extra" ] || fail "unexpected files: $extra"

# An installed server finds the page installed beside it.
if [ -f "$root/share/tapatan/web/index.html" ]; then
    said=$(timeout 2 "$root/$bindir/tapatan" --serve 127.0.0.1:0 --state none 2>&1 >/dev/null | head -1)
    grep -q "the page from .*/share/tapatan/web$" <<<"$said" || fail "the installed server does not find its page: $said"
fi

# The man page.
warnings=$(groff -ww -z -mandoc "$root/share/man/man6/tapatan.6" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/share/man/man6/tapatan.6" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"
help=$("$root/$bindir/tapatan" --help)
options=$(grep -oE '^ +--[a-z-]+' <<<"$help" | tr -d ' ' | sort -u)
[ -n "$options" ] || fail "--help lists no options"
for option in $options; do
    grep -q -- "Fl \\\\${option#-}" "$root/share/man/man6/tapatan.6" || fail "the man page lacks $option"
done

# The menu entry and the metainfo.
desktop-file-validate "$root/share/applications/tapatan.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/share/metainfo/org.tapatan.tapatan.metainfo.xml" >/dev/null ||
    fail "appstreamcli validate: $(appstreamcli validate --no-net "$root/share/metainfo/org.tapatan.tapatan.metainfo.xml")"
grep -q '<project_license>MIT AND CC-BY-SA-4.0</project_license>' "$root/share/metainfo/org.tapatan.tapatan.metainfo.xml" ||
    fail "the metainfo does not give the project's licence"

# The icons: PNGs of their folder's size.
for size in 16 32 48 64 128 256; do
    icon=$root/share/icons/hicolor/${size}x${size}/apps/tapatan.png
    [ -f "$icon" ] || continue
    file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "$icon is $(file -b "$icon")"
done

# Bash completion, run as bash would: every option of --help, files after a file option,
# folders only after a folder option.
completions() {  # completions WORD...: what completing the last word offers
    bash -c '
        compopt() { :; }
        . "$0"
        COMP_WORDS=(tapatan "$@"); COMP_CWORD=$#
        _tapatan
        printf "%s\n" "${COMPREPLY[@]}" | sort' "$root/share/bash-completion/completions/tapatan" "$@"
}
offered=$(completions --)
for option in $options; do grep -qx -- "$option" <<<"$offered" || fail "completion lacks $option"; done
work=$(mktemp -d "$stage/complete.XXXXXX")
mkdir "$work/games" && touch "$work/game.keys"
[ "$(cd "$work" && completions --script ga)" = $'game.keys\ngames' ] || fail "no file names after --script"
[ "$(cd "$work" && completions --png ga)" = "games" ] || fail "not only folders after --png"
[ "$(completions --scale '')" = $'1\n2\n3\n4' ] || fail "not the scales after --scale"
[ "$(completions --level '')" = $'easy\ngood\nperfect' ] || fail "not the levels after --level"
[ "$(cd "$work" && completions --record ga)" = $'game.keys\ngames' ] || fail "no file names after --record"
# Names with spaces or glob characters come back whole, as they are.
mkdir "$work/old games" && touch "$work/my game.keys" "$work/wild*" "$work/wilder"
[ "$(cd "$work" && completions --replay my)" = "my game.keys" ] || fail "a file name with a space split"
[ "$(cd "$work" && completions --replay wil)" = $'wild*\nwilder' ] || fail "a file name taken as a pattern"
[ "$(cd "$work" && completions --png ol)" = "old games" ] || fail "a folder name with a space split"

# The installed program runs.
[ "$("$root/$bindir/tapatan" --version)" = "tapatan $version" ] || fail "--version: $("$root/$bindir/tapatan" --version)"
echo "x 1 4 2 5 3 k x" | "$root/$bindir/tapatan" --script - | tail -1 | grep -q '^exit t=[0-9]* status=0$' ||
    fail "a scripted game from the installed path"
headless=$(echo "x 1 4 2 5 3 k x" | LD_DEBUG=libs "$root/$bindir/tapatan" --script - 2>&1 >/dev/null)
grep -qE "tapatan-(sdl|pictures|terminal|net)\.so|libncursesw|libpng|libgif|libwebsockets" <<<"$headless" &&
    fail "a headless game opens a module: $(grep -E 'init: .*(tapatan-(sdl|pictures|terminal|net)\.so|libncursesw|libpng|libgif|libwebsockets)' <<<"$headless")"
# The terminal game opens the terminal's module, even to find that the terminal cannot be
# drawn on (TERM dumb, in a pseudo-terminal from script(1)).
opened=$(TERM=dumb DISPLAY= WAYLAND_DISPLAY= script -qec "LD_DEBUG=libs '$root/$bindir/tapatan' --mute" /dev/null </dev/null 2>&1)
grep -q "init: $root/$libdir/tapatan/tapatan-terminal.so" <<<"$opened" || fail "the installed game does not open its own terminal module"
opened=$(LD_DEBUG=libs timeout 2 "$root/$bindir/tapatan" --serve 127.0.0.1:0 2>&1 >/dev/null)
grep -q "init: $root/$libdir/tapatan/tapatan-net.so" <<<"$opened" || fail "the installed server does not open its own network module"
if [ "$has_module" = 1 ]; then
    opened=$(LD_DEBUG=libs SDL_AUDIODRIVER=none-such "$root/$bindir/tapatan" --help 2>&1 >/dev/null)
    grep -q "init: $root/$libdir/tapatan/tapatan-sdl.so" <<<"$opened" || fail "the installed program does not open its own module"
fi
pictures=$(mktemp -d "$stage/pictures.XXXXXX")
opened=$(echo "x 1 4 2 5 3 k x" | LD_DEBUG=libs "$root/$bindir/tapatan" --script - --out /dev/null --png "$pictures/png" \
    --gif "$pictures/run.gif" 2>&1)
grep -q "init: $root/$libdir/tapatan/tapatan-pictures.so" <<<"$opened" || fail "pictures do not open the installed picture module"
[ -f "$pictures/png/0001.png" ] && [ -s "$pictures/run.gif" ] || fail "no pictures from the installed program"

# Without the picture module, asking for pictures stops before the game starts, and says why.
rm -rf "$pictures" && mkdir "$pictures"
rm "$root/$libdir/tapatan/tapatan-pictures.so"
if [ -e "$installed_pictures" ]; then
    echo "note: $installed_pictures is installed on this machine, so a missing module cannot be shown"
else
    out=$(echo "x 1 4 2 5 3 k x" | "$root/$bindir/tapatan" --script - --png "$pictures/png" --gif "$pictures/run.gif" 2>"$pictures/err")
    status=$?
    [ "$status" = 2 ] || fail "--png without the picture module exits with $status"
    grep -qx "tapatan: cannot write pictures: the picture module tapatan-pictures.so is not installed" "$pictures/err" ||
        fail "--png without the picture module says: $(cat "$pictures/err")"
    [ -z "$out" ] && [ ! -e "$pictures/png" ] && [ ! -e "$pictures/run.gif" ] ||
        fail "without the picture module something ran: ${out:0:200}$(ls "$pictures")"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "the installed tree is complete"
