#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Sourced by test.sh, bench.sh, fuzz.sh and run.sh; a machine that has them all
# is left alone. "corvane_ensure_packages run" asks only for what building and
# running the device need (./run.sh); without it, the test toolchain too.

corvane_ensure_packages() {
    local packages=(cmake make g++ pkg-config libpugixml-dev libcairo2-dev libcpp-httplib-dev nlohmann-json3-dev
                    libreadline-dev libpng-dev
                    libpango1.0-dev fonts-urw-base35 fonts-dejavu-core fonts-droid-fallback fonts-noto-color-emoji)
    if [ "${1:-}" != run ]; then
        packages+=(libplist-dev libgtest-dev libbenchmark-dev python3 clang libclang-rt-14-dev fiu-utils libfiu-dev strace)
    fi
    # The web page's end-to-end test: Debian's browser, driven from Node.js (the
    # machine's own Node.js and npm serve when it has them).
    if [ "${CORVANE_WEB_TEST:-0}" = 1 ]; then
        packages+=(chromium)
        command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
    fi
    local missing=()
    local p
    for p in "${packages[@]}"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    [ "${#missing[@]}" -eq 0 ] && return 0

    echo "Installing missing packages: ${missing[*]}" >&2
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null 2>&1 || { echo "error: not root and no sudo to install ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}
