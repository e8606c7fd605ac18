#!/bin/sh
# Installs what Brumacast needs to build, run and test on Debian 12 and is not installed yet.
# Installing needs root: run by another user, it installs through sudo when sudo is there, or
# says which command to run as root. With everything present it changes nothing, so it needs
# no rights. With --run, the French locale that only the tests use is left out.
set -e
packages="cmake ninja-build g++ libgtest-dev libbenchmark-dev fonts-dejavu-core
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    qt6-translations-l10n
    libcanberra-dev libjpeg62-turbo-dev libcurl4-openssl-dev libsecret-1-dev gnome-keyring
    libxcb1-dev dbus dbus-x11 xvfb xauth xdotool python3-pyftpdlib python3-dbusmock socat locales
    imagemagick clang-format libboost-stacktrace-dev clang libclang-rt-14-dev"

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q ' installed$'; then
        missing="$missing $package"
    fi
done
# The tests run a second time under a French locale ("1,5" where C prints "1.5").
locale_missing=no
if [ "$1" != "--run" ] && ! locale -a 2>/dev/null | grep -qi '^fr_FR.utf8$'; then
    locale_missing=yes
fi
if [ -z "$missing" ] && [ $locale_missing = no ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    [ -n "$missing" ] && echo "Packages to install:$missing"
    [ $locale_missing = yes ] && echo "Locale to make: fr_FR.UTF-8"
    if command -v sudo >/dev/null 2>&1 && sudo sh "$0" "$@"; then
        exit 0
    fi
    echo "Run this as root, then start again: sh $(cd "$(dirname "$0")" && pwd)/install-deps.sh $*" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if [ -n "$missing" ]; then
    apt-get update
    # shellcheck disable=SC2086 # one word per package
    apt-get install -y --no-install-recommends $missing
fi
if [ $locale_missing = yes ]; then
    sed -i 's/^# *fr_FR.UTF-8 UTF-8/fr_FR.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^fr_FR.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen
fi
