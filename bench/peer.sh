#!/bin/sh
# The benchmark's peer: the door fix-up as a sysop would script it without KVASDORN.
# Usage: peer.sh BOARD_DIRECTORY/ (a host path with its trailing slash), run in the
# node's working directory. Replaces the door file and exits 1 to 9 by the last line,
# 0 for a door file too short, 99 when there is no door file.
door="$1CHAIN.TXT"
[ -f "$door" ] || exit 99
awk -f "${0%/*}/peer_fix.awk" "$door"
status=$?
if [ "$status" -ge 1 ] && [ "$status" -le 9 ]; then
  cp CHAIN.OUT "$door" || exit 99
fi
exit "$status"
