#!/bin/sh
# The fake station and the monitor in one process group, stopped together by one SIGTERM to the
# group (as `timeout` and service managers send it, and Ctrl-C in a terminal both run in): the
# monitor's close still sets the head's clock, because the station, like a real head, answers
# until the monitor has let go of the port. The station then ends and puts ports.conf back.
#   fake_station_outlives_its_monitor.sh <source folder> <build folder>
set -u
build=$2
home=$(mktemp -d "${TMPDIR:-/tmp}/station-group.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/docs" "$home/data" "$home/run"
chmod 700 "$home/run"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DOCUMENTS_DIR="$home/docs" \
    XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
    BRUMACAST_POLL_SCALE=20 DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" \
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$home/no-bus"
log="$home/docs/Kestrix/Logs/*_log.txt"
status=0

# A group of its own (setsid), the station first, the monitor once the station has mapped COM1.
# The shell in between keeps the station's status; its trap is no ignore, so the station gets
# its signals as usual.
setsid sh -c '
    (trap : TERM; "$1/fakestation" --com 1 >"$2/station.out" 2>&1; echo $? >"$2/station.status") &
    until grep -q "^COM1 -> " "$2/station.out" 2>/dev/null; do sleep 0.1; done
    trap : TERM
    "$1/Brumacast" >"$2/monitor.out" 2>&1
    echo $? >"$2/monitor.status"
    wait' group "$build" "$home" &
group=$!

tries=0
until [ "$(cat $log 2>/dev/null | grep -c 'End getting \[Weather Data\]')" -ge 3 ]; do
    tries=$((tries + 1))
    if [ $tries -gt 600 ]; then
        echo "No readings within a minute:"
        cat $log "$home"/*.out 2>/dev/null
        kill -KILL -$group 2>/dev/null
        exit 1
    fi
    sleep 0.1
done
kill -TERM -$group
tries=0
while [ ! -e "$home/station.status" ] || [ ! -e "$home/monitor.status" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 600 ]; then
        echo "The station or the monitor still runs a minute after SIGTERM"
        kill -KILL -$group 2>/dev/null
        status=1
        break
    fi
    sleep 0.1
done
wait $group 2>/dev/null

close=$(sed -n '/Received SIGTERM/,$p' $log)
if ! echo "$close" | grep -q "Begin set date"; then
    echo "The close sent no clock order"
    status=1
fi
if echo "$close" | grep -q "Error"; then
    echo "The close's clock order failed:"
    echo "$close" | grep "Error"
    status=1
fi
for program in monitor station; do
    if [ "$(cat "$home/$program.status" 2>/dev/null)" != 0 ]; then
        echo "The $program ended with status $(cat "$home/$program.status" 2>/dev/null)"
        cat "$home/$program.out"
        status=1
    fi
done
if [ -e "$home/config/Brumacast/ports.conf" ]; then
    echo "The station left ports.conf behind:"
    cat "$home/config/Brumacast/ports.conf"
    status=1
fi
[ $status -eq 0 ] || cat $log
exit $status
