#!/bin/sh
# Door script for node 1.
COMSPEC=/usr/bin/kvasdorn-command
export COMSPEC
cd /srv/zelk/node1 || exit 1

kvasdorn '\SRV\ZELK\'
status=$?
case $status in
  1) speed=19200 ;; 2) speed=38400 ;; 3) speed=57600 ;;
  4) speed=9600 ;;  5) speed=4800 ;;  6) speed=2400 ;;
  7) speed=1200 ;;  8) speed=300 ;;
  # 9 is a local caller, and also every speed the table lacks: 14400, 28800, 33600,
  # 115200 and the rest. Ask the board (or the door file's last line) which it was.
  9) speed=local ;;
  0) echo "door file too short: ZELK is too old, door not started" >&2; exit 1 ;;
  *) echo "kvasdorn failed with status $status, door not started" >&2; exit 1 ;;
esac
exec /srv/zelk/doors/game/start "$speed"
