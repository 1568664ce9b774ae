#!/bin/sh
# Door script for a ZELK board on a POSIX host: corrects one node's door file, then
# starts the door at the caller's speed. Usage: door.sh NODE (1, 2, ...)
#
# Each node runs in a directory of its own: KVASDORN leaves CHAIN.OUT in the working
# directory, and while one KVASDORN runs there a second one is refused (status 99).

board='\SRV\ZELK\'                    # the board directory the DOS way: C: is /
nodes=/srv/zelk                        # node1, node2, ... below it
door=/srv/zelk/doors/game/start        # the door, given the speed

node=${1:-}
case $node in
  '' | *[!0-9]*) echo "usage: door.sh NODE (a node number)" >&2; exit 2 ;;
esac

# KVASDORN starts exactly the file COMSPEC names, with no PATH search, so it must be a
# full path: the one the shell finds now.
COMSPEC=$(command -v kvasdorn-command) || {
  echo "door.sh: kvasdorn-command is not on PATH; door not started" >&2
  exit 1
}
export COMSPEC
cd "$nodes/node$node" || exit 1

# Standard error is kept to be looked at (and shown); standard output goes on as it is.
{ errors=$(kvasdorn "$board" 2>&1 1>&3 3>&-); status=$?; } 3>&1
[ -z "$errors" ] || printf '%s\n' "$errors" >&2

case $status in
  1) speed=19200 ;; 2) speed=38400 ;; 3) speed=57600 ;;
  4) speed=9600 ;;  5) speed=4800 ;;  6) speed=2400 ;;
  7) speed=1200 ;;  8) speed=300 ;;
  # 9 is a local caller, and also every speed the table lacks: 14400, 28800, 33600,
  # 115200 and the rest. Ask the board (or the door file's last line) which it was.
  9) speed=local ;;
  # 0: too few lines. A door file of 30 lines or more needs letters: /ST, /SL, ...
  0) echo "door.sh: too few lines in the door file: letters needed? (man kvasdorn," \
       "OTHER BOARDS); door not started" >&2; exit 1 ;;
  *) echo "door.sh: kvasdorn failed with status $status, door not started" >&2; exit 1 ;;
esac

# The status tells the speed even when the copy was not made: then the door would get
# the old door file. KVASDORN says "CHAIN.TXT not updated" when it could not start
# COMSPEC; kvasdorn-command names the file on standard error when its COPY failed.
case $errors in
  *'CHAIN.TXT not updated'*)
    echo "door.sh: node $node: COMSPEC could not be started; door not started" >&2
    exit 1 ;;
  ?*)
    echo "door.sh: node $node: the door file was not replaced; door not started" >&2
    exit 1 ;;
esac
exec "$door" "$speed"
