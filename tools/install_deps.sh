#!/usr/bin/env bash
# Installs the Debian packages the builds and tests need, only those missing,
# saying which. Safe to run again and again.
set -euo pipefail

packages=(
    cmake make g++ python3 pkg-config
    libgtest-dev libbenchmark-dev libpng-dev zlib1g-dev
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
    wine wine64 xvfb xauth
    console-setup-linux
    clang libclang-rt-14-dev
    libgif-dev
    unzip fakeroot
    qemu-user-static wine32:i386
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# wine32:i386, for the 32-bit DLL's tests, is a package of another architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
