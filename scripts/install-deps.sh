#!/bin/sh
# Installs everything Brumacast needs to build, run and test on Debian 12 (run as root).
set -e
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
    cmake ninja-build g++ libgtest-dev libbenchmark-dev fonts-dejavu-core \
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools \
    libcanberra-dev libjpeg62-turbo-dev libcurl4-openssl-dev \
    libxcb1-dev dbus dbus-x11 xvfb xauth xdotool python3-pyftpdlib python3-dbusmock socat locales \
    imagemagick clang-format
# The tests run a second time under a French locale ("1,5" where C prints "1.5").
if ! locale -a 2>/dev/null | grep -qi '^fr_FR.utf8$'; then
    sed -i 's/^# *fr_FR.UTF-8 UTF-8/fr_FR.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^fr_FR.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen
fi
