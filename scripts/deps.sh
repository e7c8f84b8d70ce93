# Installs Debian packages that are missing; sourced by the play and test scripts.
# Usage: install_packages PACKAGE...
install_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local run_as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            run_as_root=(sudo)
        else
            echo "These Debian packages are needed: ${missing[*]}" >&2
            echo "Install them as root (apt-get install ${missing[*]}) and run this again." >&2
            return 1
        fi
    fi
    "${run_as_root[@]}" apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive "${run_as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building the game needs.
GAME_PACKAGES=(g++ make cmake pkg-config libncurses-dev libsdl2-dev fonts-pc libfreetype-dev libpng-dev libgif-dev
    libwebsockets-dev libwebsockets-evlib-ev libhiredis-dev libboost-context-dev)

# What building the web page needs besides: the compiler to WebAssembly. The glyph table
# comes from the native build, with the font and FreeType above.
WEB_PACKAGES=(emscripten)
# What building the Debian packages needs besides (scripts/package): Debian's build flags
# and dpkg-shlibdeps, the file type probe CPack uses to find shared objects, and lintian.
PACKAGE_PACKAGES=(dpkg-dev file lintian)
