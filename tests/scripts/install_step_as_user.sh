#!/bin/sh
# The run command's install step, as a desktop user on a machine where every package is
# present: it installs nothing, so it must neither need root nor touch apt's lock.
#   install_step_as_user.sh <source folder>
set -e
script="$1/scripts/install-deps.sh"
if [ "$(id -u)" -eq 0 ]; then
    # Run as root (CI), play the desktop user with the rights of nobody.
    set -- setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent
else
    set --
fi
if ! output=$("$@" sh -s -- --run <"$script" 2>&1); then
    echo "The install step failed for a user who is not root:"
    echo "$output"
    exit 1
fi
if [ -n "$output" ]; then
    echo "The install step had something to do although every package is present:"
    echo "$output"
    exit 1
fi
