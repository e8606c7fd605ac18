#!/bin/sh
# The fake station and the fake head map their pseudo-terminal in ports.conf while they run and
# put the table back as they found it when they end (Ctrl-C, SIGTERM, a closed terminal): the
# next start of the monitor must not open a pseudo-terminal that is gone. A line the user added
# meanwhile stays.
#   fake_heads_put_ports_conf_back.sh <source folder> <build folder>
set -u
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/fake-heads-ports.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
ports="$XDG_CONFIG_HOME/Brumacast/ports.conf"
status=0

# Runs <program> --com 1 until <signal>; between the two, <edit> (a shell command) may change
# the table. Leaves the program's output in $work/out.
serve() {
    program=$1 signal=$2 edit=$3
    "$build/$program" --com 1 >"$work/out" 2>&1 &
    pid=$!
    tries=0
    until grep -q "^COM1 -> " "$work/out"; do
        tries=$((tries + 1))
        if [ $tries -gt 300 ] || ! kill -0 $pid 2>/dev/null; then
            echo "$program did not map COM1:"
            cat "$work/out"
            kill -KILL $pid 2>/dev/null
            return 1
        fi
        sleep 0.1
    done
    if ! grep -q "^COM1=$(sed -n 's/^device: //p' "$work/out")\( \|\$\)" "$ports"; then
        echo "$program: COM1 not mapped to its device in ports.conf:"
        cat "$ports"
        status=1
    fi
    eval "$edit"
    kill -s "$signal" $pid
    tries=0
    while kill -0 $pid 2>/dev/null; do
        tries=$((tries + 1))
        if [ $tries -gt 300 ]; then
            echo "$program still runs 30 s after SIG$signal"
            kill -KILL $pid
            return 1
        fi
        sleep 0.1
    done
    wait $pid
}

# <name> <program> <signal> <table before, or "none"> <edit while it runs> <table expected after,
# or "none">
check() {
    name=$1 program=$2 signal=$3 before=$4 edit=$5 after=$6
    rm -rf "$XDG_CONFIG_HOME"
    if [ "$before" != none ]; then
        mkdir -p "$(dirname "$ports")"
        printf '%b' "$before" >"$ports"
    fi
    if ! serve "$program" "$signal" "$edit"; then
        status=1
        return
    fi
    if [ "$after" = none ]; then
        if [ -e "$ports" ]; then
            echo "$name: ports.conf left behind:"
            cat "$ports"
            status=1
        fi
        return
    fi
    printf '%b' "$after" >"$work/expected"
    if ! cmp -s "$work/expected" "$ports"; then
        echo "$name: ports.conf is not as expected. Expected:"
        cat "$work/expected"
        echo "Found:"
        cat "$ports" 2>/dev/null
        status=1
    fi
}

table='# my serial ports\nCOM1=/dev/ttyUSB0   # the adapter\n\ncom2 = /dev/ttyACM0'
check "no table before" fakestation INT none "" none
check "the user's table, byte for byte" fakestation TERM "$table" "" "$table"
check "a closed terminal" fakestation HUP "$table\n" "" "$table\n"
check "the fake head too" fakehead INT "COM3=/dev/ttyS9\n" "" "COM3=/dev/ttyS9\n"
check "a line added meanwhile stays" fakestation INT "$table\n" \
    'echo "COM5=/dev/rfcomm0" >>"$ports"' "$table\nCOM5=/dev/rfcomm0\n"
check "a port line the user changed meanwhile stays" fakestation INT "$table\n" \
    'sed -i "s|^COM1=.*|COM1=/dev/ttyUSB7|" "$ports"' \
    '# my serial ports\nCOM1=/dev/ttyUSB7\n\ncom2 = /dev/ttyACM0\n'
exit $status
