#!/bin/sh
# What the run command asks before it starts the monitor (build/tools/headport): the monitor's
# port from its settings, looked up in ports.conf with the monitor's own rules. A line the
# monitor takes is a head (run.sh starts out of simulation), one it refuses is a head too (the
# monitor then says why), no line is simulation (exit 3).
#   head_port_by_the_monitors_rules.sh <source folder> <build folder>
set -u
build=$2
home=$(mktemp -d "${TMPDIR:-/tmp}/head-port.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config"
folder="$home/config/Brumacast"
status=0

# <name> <PortCom in the settings, or "-"> <ports.conf text (printf %b), "none" or "fifo">
# <expected exit code> <expected output, a grep pattern>
check() {
    name=$1 port=$2 table=$3 code=$4 pattern=$5
    rm -rf "$folder"
    mkdir -p "$folder"
    if [ "$port" != - ]; then
        printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Brumacast\\Config]\n"PortCom"="%s"\n' \
            "$port" >"$folder/Brumacast.reg"
    fi
    case $table in
    none) ;;
    fifo) mkfifo "$folder/ports.conf" ;;
    *) printf '%b' "$table" >"$folder/ports.conf" ;;
    esac
    output=$(timeout 10 "$build/tools/headport/headport" 2>&1)
    got=$?
    if [ $got -ne "$code" ] || ! printf '%s\n' "$output" | grep -q -- "$pattern"; then
        echo "$name: exit $got (expected $code), output: $output (expected $pattern)"
        status=1
    fi
}

check "no table" - none 3 "^COM1: no line in $folder/ports.conf\$"
check "the usual line" - 'COM1=/dev/ttyUSB0\n' 0 '^COM1=/dev/ttyUSB0$'
check "any case, blanks and a comment" - '# mine\n com1 = /dev/pts/7   # the head\n' 0 \
    '^COM1=/dev/pts/7$'
check "COM12 is not COM1" - 'COM12=/dev/ttyUSB0\n' 3 '^COM1: no line'
check "a commented line" - '# COM1=/dev/ttyUSB0\n' 3 '^COM1: no line'
check "a relative path: the monitor's error" - 'COM1=ttyUSB0\n' 0 '^COM1: .*not absolute'
check "no = : the monitor's error" - 'COM1 /dev/ttyUSB0\n' 0 '^COM1: .*no "="'
check "the port of the settings" 3 'COM1=/dev/ttyUSB0\nCOM3=/dev/ttyACM0\n' 0 '^COM3=/dev/ttyACM0$'
check "a line for another port only" 3 'COM1=/dev/ttyUSB0\n' 3 '^COM3: no line'
check "a FIFO at the table: not read, the monitor's error" - fifo 0 '^COM1: .*regular file'
exit $status
