#!/bin/sh
# Installs what is missing (through sudo, or it says what to run as root), then builds the
# monitor alone and starts it as the user who runs it. It starts in simulation mode (/Sim=1)
# when the monitor's port has no line in ports.conf (read by the monitor's own code,
# build/tools/headport). Without a display it runs on a virtual one (Xvfb) of its own, kept out
# of the terminal's signals: Ctrl-C, a closed terminal or SIGTERM reach the monitor alone, which
# saves and closes; the display goes once the monitor has ended. A start without a display while
# a monitor of the user runs ends at once: its second-session question would wait unseen.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh --run
if [ -e build ] && [ ! -w build ]; then
    echo "build/ belongs to another user (built as root?): remove it, or run as that user." >&2
    exit 1
fi
# The monitor and what it needs to run (its sounds, its English translation, the port check),
# not the tests, benchmarks and tools: those are the test command's (scripts/test.sh builds
# everything).
sh scripts/build.sh --target Brumacast

set --
if head=$(./build/tools/headport/headport); then
    echo "Sensor head: $head"
else
    status=$?
    if [ $status -ne 3 ]; then
        echo "build/tools/headport could not tell where the head is (status $status)." >&2
        exit 1
    fi
    echo "$head: simulation mode"
    set -- /Sim=1
fi
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
    exec ./build/Brumacast "$@"
fi

# The process id of a running monitor of this user, found as the monitor finds one: its socket
# in one of the folders it keeps them in accepts a connection (a gone monitor's does not).
running_monitor() {
    for folder in "$XDG_RUNTIME_DIR" "${TMPDIR:-/tmp}/brumacast-$(id -u)" \
        "$HOME/.cache/Brumacast-run"; do
        [ -n "$folder" ] && [ -d "$folder" ] && [ -O "$folder" ] || continue
        for socket in "$folder"/Brumac_810AZFR_.*; do
            pid=${socket##*.}
            case $pid in '' | *[!0-9]*) continue ;; esac
            if [ -S "$socket" ] && socat -u /dev/null "UNIX-CONNECT:$socket" 2>/dev/null; then
                echo "$pid"
                return 0
            fi
        done
    done
    return 1
}
if pid=$(running_monitor); then
    echo "Brumacast is already running (process $pid): this start ends. Stop that one first" \
        "(Ctrl-C in its terminal, or kill -TERM $pid)." >&2
    exit 1
fi

# The virtual display lives in a session of its own: the terminal's Ctrl-C and hang-up never
# reach it, so the monitor keeps its display while it saves and closes. xvfb-run runs a holder
# that says which display it got and waits; ending the holder ends the display and its files.
# From here the terminal may go at any moment (a closed terminal): nothing may stop the script at
# a failed write before the display is gone.
set +e
stop=
monitor=
# Ctrl-C, a closed terminal or SIGTERM: to the monitor (the terminal's reach it directly too),
# or, before it runs, no monitor at all.
forward() {
    stop=$1
    [ -n "$monitor" ] && kill -s "$1" "$monitor" 2>/dev/null
}
trap 'forward INT' INT
trap 'forward HUP' HUP
trap 'forward TERM' TERM
state=$(mktemp -d "${TMPDIR:-/tmp}/brumacast-run.XXXXXX") || exit 1
setsid xvfb-run -a -s "-screen 0 1280x1024x24" sh -c \
    'printf "%s\n%s\n%s\n" "$DISPLAY" "$XAUTHORITY" "$$" >"$1/display.new" &&
     mv "$1/display.new" "$1/display" && exec sleep 2147483647' holder "$state" \
    >"$state/xvfb.log" 2>&1 &
xvfb=$!
while [ ! -s "$state/display" ] && [ -z "$stop" ]; do
    if ! kill -0 "$xvfb" 2>/dev/null; then
        echo "The virtual display did not start:" >&2
        cat "$state/xvfb.log" >&2
        rm -rf "$state"
        exit 1
    fi
    sleep 0.1
done
status=1
if [ -s "$state/display" ] && [ -z "$stop" ]; then
    {
        read -r display
        read -r authority
    } <"$state/display"
    echo "No display: running on the virtual X display $display, which nobody sees. A" \
        "picture of it: DISPLAY=$display XAUTHORITY=$authority import -window root screen.png"
    DISPLAY=$display XAUTHORITY=$authority ./build/Brumacast "$@" &
    monitor=$!
    [ -n "$stop" ] && forward "$stop"
    while :; do
        wait "$monitor"
        status=$?
        # A trapped signal ends the wait early while the monitor still runs (or waits to be
        # reaped).
        kill -0 "$monitor" 2>/dev/null || break
    done
fi
# The holder's end is the display's (its process id is the third line).
while [ ! -s "$state/display" ] && kill -0 "$xvfb" 2>/dev/null; do
    sleep 0.1
done
[ -s "$state/display" ] && kill "$(sed -n 3p "$state/display")" 2>/dev/null
wait "$xvfb"
rm -rf "$state"
exit $status
