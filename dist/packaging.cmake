# The Debian packages, made by CPack (scripts/package):
# - tapatan: the terminal game, its terminal module (ncursesw: the terminal is the default
#   front end, so the game is never without it; a module only so that a headless run does not
#   load it) and its picture module (no display library there), with what they need computed
#   from their shared libraries;
# - tapatan-sdl: the SDL module (sound today, the window soon), which tapatan Recommends
#   so that a server can leave it, and SDL's display and audio libraries, out;
# - tapatan-net: the network module (--serve, --host, --join), with the server's systemd
#   unit and the page it hands out, which tapatan Recommends too: a default install plays
#   over the network, and a minimal one (--no-install-recommends, a kiosk, a game on its
#   own) leaves libwebsockets, OpenSSL, libev and hiredis out, as the game never loads them.
# Each package pins the other's exact version: the module's interface is C++ built with
# the program.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tapatan)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
string(REGEX REPLACE ".*-" "" CPACK_DEBIAN_PACKAGE_RELEASE "${TAPATAN_DEBIAN_VERSION}")
set(CPACK_PACKAGE_CONTACT "${TAPATAN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAPATAN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
# Directories and files get Debian's modes, not the build machine's umask.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game sdl net)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME tapatan)
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "tapatan-sdl (= ${TAPATAN_DEBIAN_VERSION}), tapatan-net (= ${TAPATAN_DEBIAN_VERSION})")
set(CPACK_COMPONENT_GAME_DESCRIPTION
    "two-player board game for the PC colour text screen
Two people share one keyboard. Each places three symbols on a 3 x 3 grid,
then they take turns sliding one symbol one cell at a time onto a free
cell; the first with three in a row, column or diagonal wins.

The game runs on an emulation of the PC's text screen, keyboard and
speaker, in any terminal of 80 x 25 or larger, including over SSH. It
plays its tones on the sound card when tapatan-sdl is installed, and with
the terminal bell otherwise; with tapatan-net it serves and joins rooms
over the network.")

set(CPACK_DEBIAN_SDL_PACKAGE_NAME tapatan-sdl)
set(CPACK_DEBIAN_SDL_PACKAGE_DEPENDS "tapatan (= ${TAPATAN_DEBIAN_VERSION})")
set(CPACK_COMPONENT_SDL_DESCRIPTION
    "sound card for the tapatan board game
The SDL front ends of tapatan, a two-player board game for the PC colour
text screen: the PC speaker's tones on the computer's sound card. tapatan
opens this module only when it is about to sound, so the game itself
starts, and runs headless, without SDL's display and audio libraries.")

set(CPACK_DEBIAN_NET_PACKAGE_NAME tapatan-net)
set(CPACK_DEBIAN_NET_PACKAGE_DEPENDS "tapatan (= ${TAPATAN_DEBIAN_VERSION})")
# The server's event-loop plugin is opened at run time, so no library dependency names it;
# without it the server falls back to a loop that is slower with many connections.
set(CPACK_DEBIAN_NET_PACKAGE_RECOMMENDS "libwebsockets-evlib-ev")
# Several servers as one (--store) run behind HAProxy and share a Redis, whose configurations
# and the nodes' template unit are in this package; one server alone needs neither.
set(CPACK_DEBIAN_NET_PACKAGE_SUGGESTS "redis-server, haproxy")
set(CPACK_COMPONENT_NET_DESCRIPTION
    "network play for the tapatan board game
The network module of tapatan, a two-player board game for the PC colour
text screen: a server of rooms (--serve, and its systemd unit, off until
enabled), a room of one's own (--host) and joining a room on another
machine (--join), over WebSocket with TLS. Several servers serve as one
behind HAProxy, their rooms kept in Redis (--store), with the proxy's and
Redis's configurations and a systemd template unit for the nodes. tapatan
opens this module only for those, so the game itself starts without the
network libraries.")

include(CPack)
