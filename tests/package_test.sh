#!/usr/bin/env bash
# Builds the Debian packages (scripts/package, which fails on lintian's errors and
# warnings), installs them into a throwaway root with dpkg --root (never onto this
# machine), runs the installed game, removes the packages and checks nothing is left.
#   package_test.sh SOURCE_DIR WORK_DIR VERSION
# WORK_DIR keeps the packages' build from one run to the next; all else a run makes (the
# packages, the logs, the root) is in a folder of its own, so two runs at once never meet.
set -uo pipefail
source_dir=$1 cache=$2 version=$3
. "$(dirname "$0")/need_tools.sh"
need_tools dpkg dpkg-deb flock
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$cache"
work=$(mktemp -d "${TMPDIR:-/tmp}/tapatan-package.XXXXXX")
root=$work/root
trap 'rm -rf "$work"' EXIT
out=$work/debs
# The build folder is one: a run builds in it only once another is done with it.
flock "$cache/build.lock" env TAPATAN_PACKAGE_BUILD="$cache/build" "$source_dir/scripts/package" "$out" \
    >"$work/package.log" 2>&1 || { cat "$work/package.log"; echo "FAIL: scripts/package"; exit 1; }
game_deb=$(ls "$out"/tapatan_*.deb) && sdl_deb=$(ls "$out"/tapatan-sdl_*.deb) && net_deb=$(ls "$out"/tapatan-net_*.deb) ||
    { echo "FAIL: no packages"; exit 1; }

# What each package says of itself.
field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$game_deb" Version)" = "$version-1" ] || fail "tapatan's version is $(field "$game_deb" Version)"
[ "$(field "$game_deb" Recommends)" = "tapatan-sdl (= $version-1), tapatan-net (= $version-1)" ] ||
    fail "tapatan recommends $(field "$game_deb" Recommends)"
# The network: its module, the server's unit (enabled by nobody) and the page it hands out,
# all in tapatan-net; the game itself depends on none of the network's libraries.
grep -q '/tapatan/tapatan-net\.so$' <<<"$(dpkg-deb -c "$net_deb")" || fail "tapatan-net lacks the network module"
grep -q ' \./lib/systemd/system/tapatan-server\.service$' <<<"$(dpkg-deb -c "$net_deb")" || fail "tapatan-net lacks the server's unit"
grep -q ' \./usr/share/tapatan/web/index\.html$' <<<"$(dpkg-deb -c "$net_deb")" || fail "tapatan-net lacks the web page"
# Several servers as one: the nodes' template unit and the proxy's and Redis's configurations.
for file in ./lib/systemd/system/tapatan-server@.service ./usr/share/tapatan/haproxy/tapatan.cfg \
    ./usr/share/tapatan/redis/tapatan.conf; do
    grep -qF " $file" <<<"$(dpkg-deb -c "$net_deb")" || fail "tapatan-net lacks $file"
done
grep -q 'libhiredis' <<<"$(field "$net_deb" Depends)" || fail "tapatan-net's Depends lacks hiredis"
[ "$(field "$net_deb" Suggests)" = "redis-server, haproxy" ] || fail "tapatan-net suggests $(field "$net_deb" Suggests)"
grep -qE 'tapatan-net\.so|systemd|/web/' <<<"$(dpkg-deb -c "$game_deb")" && fail "tapatan carries what tapatan-net should"
grep -q "tapatan (= $version-1)" <<<"$(field "$net_deb" Depends)" || fail "tapatan-net does not pin tapatan"
grep -q 'libwebsockets' <<<"$(field "$net_deb" Depends)" || fail "tapatan-net's Depends lacks libwebsockets"
grep -qE 'libwebsockets|libssl|libev|libhiredis' <<<"$(field "$game_deb" Depends)" && fail "tapatan depends on the network: $(field "$game_deb" Depends)"
[ "$(field "$net_deb" Recommends)" = "libwebsockets-evlib-ev" ] || fail "tapatan-net recommends $(field "$net_deb" Recommends)"
unit=$(dpkg-deb --fsys-tarfile "$net_deb" | tar -xO ./lib/systemd/system/tapatan-server.service)
grep -q '^ExecStart=/usr/games/tapatan --state ${STATE_DIRECTORY} --serve ' <<<"$unit" || fail "the unit does not start the installed server keeping its rooms"
grep -q '^StateDirectory=tapatan$' <<<"$unit" || fail "the unit has no state folder for the rooms"
grep -q '^DynamicUser=yes$' <<<"$unit" || fail "the unit runs as a fixed user"
# The terminal is the default front end: its module comes with the game, and shlibdeps finds
# ncursesw through it.
grep -q '/tapatan/tapatan-terminal\.so$' <<<"$(dpkg-deb -c "$game_deb")" || fail "tapatan lacks the terminal module"
grep -q 'libncursesw6' <<<"$(field "$game_deb" Depends)" || fail "tapatan's Depends lacks what shlibdeps finds"
grep -qi 'sdl' <<<"$(field "$game_deb" Depends)" && fail "tapatan depends on SDL: $(field "$game_deb" Depends)"
grep -q "tapatan (= $version-1)" <<<"$(field "$sdl_deb" Depends)" || fail "tapatan-sdl does not pin tapatan"
grep -q 'libsdl2' <<<"$(field "$sdl_deb" Depends)" || fail "tapatan-sdl's Depends lacks SDL"
# The picture module needs no display: it comes with the game.
grep -q '/tapatan/tapatan-pictures\.so$' <<<"$(dpkg-deb -c "$game_deb")" || fail "tapatan lacks the picture module"
grep -q 'tapatan-pictures' <<<"$(dpkg-deb -c "$sdl_deb")" && fail "tapatan-sdl carries the picture module"
grep -q 'libpng16' <<<"$(field "$game_deb" Depends)" || fail "tapatan's Depends lacks what the picture module needs"
copyright=$(dpkg-deb --fsys-tarfile "$game_deb" | tar -xO ./usr/share/doc/tapatan/copyright)
grep -q '^License: CC-BY-SA-4.0-Int' <<<"$copyright" || fail "the copyright file does not name the font's licence"
# The program's own code: MIT, its text in a stand-alone paragraph of the machine-readable form.
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' <<<"$copyright" ||
    fail "the copyright file is not in the machine-readable form"
[[ $(grep -c '^License: MIT$' <<<"$copyright") == 2 ]] || fail "the copyright file does not license the code MIT, with its text"
grep -q '^Copyright: 2026 the tapatan authors$' <<<"$copyright" || fail "the copyright file does not name the tapatan authors"

# A throwaway root with an empty package database; the libraries the packages depend on are
# this machine's, so dependencies are not checked there.
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status"
dpkg_in_root() { dpkg --root="$root" --force-not-root --force-depends --log=/dev/null "$@"; }
dpkg_in_root -i "$game_deb" "$sdl_deb" "$net_deb" >/dev/null || { echo "FAIL: dpkg -i"; exit 1; }

game=$root/usr/games/tapatan
[ "$("$game" --version)" = "tapatan $version" ] || fail "--version from the installed path: $("$game" --version)"
echo "x 1 4 2 5 3 k x" | "$game" --script - | tail -1 | grep -q '^exit t=[0-9]* status=0$' ||
    fail "a scripted game from the installed path"
sound() { LD_DEBUG=libs SDL_AUDIODRIVER=none-such "$game" --help 2>&1; }
grep -q "init: $root/usr/lib/.*/tapatan/tapatan-sdl.so" <<<"$(sound)" || fail "the installed game does not open tapatan-sdl"
serve() { LD_DEBUG=libs timeout 2 "$game" --serve 127.0.0.1:0 2>&1; }
grep -q "init: $root/usr/lib/.*/tapatan/tapatan-net.so" <<<"$(serve)" || fail "the installed server does not open tapatan-net"
grep -q "serving on 127.0.0.1:[0-9]*, the page from $root/usr/share/tapatan/web$" <<<"$(serve)" ||
    fail "the installed server: $(serve | grep 'tapatan:')"
# The entry and each of its actions.
menu_execs=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$root/usr/share/applications/tapatan.desktop")
[ -n "$menu_execs" ] || fail "the menu entry runs nothing"
while read -r menu_exec; do
    [ "$menu_exec" = /usr/games/tapatan ] && [ -x "$root$menu_exec" ] || fail "the menu entry runs '$menu_exec'"
done <<<"$menu_execs"
[ -f "$root/usr/share/man/man6/tapatan.6.gz" ] || fail "no man page"
warnings=$(zcat "$root/usr/share/man/man6/tapatan.6.gz" | groff -ww -z -mandoc 2>&1)
[ -z "$warnings" ] || fail "the installed man page: $warnings"

# Without tapatan-sdl the game still runs, and says why it rings the bell.
dpkg_in_root -r tapatan-sdl >/dev/null || fail "dpkg -r tapatan-sdl"
grep -q "Sound here: tones ring the terminal bell: .*tapatan-sdl.so is not installed" <<<"$(sound)" ||
    fail "without tapatan-sdl: $(sound | grep 'Sound here')"
echo "x 1 4 2 5 3 k x" | "$game" --script - | tail -1 | grep -q 'status=0$' || fail "a scripted game without tapatan-sdl"
pictures=$work/pictures
echo "x 1 4 2 5 3 k x" | LD_DEBUG=libs "$game" --script - --out /dev/null --png "$pictures" 2>"$pictures.log"
grep -q "init: $root/usr/lib/.*/tapatan/tapatan-pictures.so" "$pictures.log" && [ -f "$pictures/0001.png" ] ||
    fail "pictures without tapatan-sdl: $(grep -m1 'tapatan:' "$pictures.log")"

# Without tapatan-net the game still runs, and the network says why it is not there.
dpkg_in_root -r tapatan-net >/dev/null || fail "dpkg -r tapatan-net"
said=$("$game" --serve 127.0.0.1:0 2>&1)
[ $? = 2 ] && grep -q "cannot play over the network: .*tapatan-net.so is not installed" <<<"$said" ||
    fail "--serve without tapatan-net: $said"
echo "x 1 4 2 5 3 k x" | "$game" --script - | tail -1 | grep -q 'status=0$' || fail "a scripted game without tapatan-net"

dpkg_in_root -P tapatan tapatan-sdl tapatan-net >/dev/null || fail "dpkg -P"
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/*')
[ -z "$left" ] || fail "left behind: $left"

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "the packages install, run and remove cleanly"
