#!/bin/sh
# The benchmark's durable peer: peer.sh, with the door file replaced as kvasdorn-command
# replaces it: a copy beside it flushed to the disk, renamed over it, the directory
# flushed. Usage as peer.sh.
door="$1CHAIN.TXT"
[ -f "$door" ] || exit 99
awk -f "${0%/*}/peer_fix.awk" "$door"
status=$?
if [ "$status" -ge 1 ] && [ "$status" -le 9 ]; then
  cp CHAIN.OUT "$door.new" && sync "$door.new" && mv "$door.new" "$door" && sync "$1" || exit 99
fi
exit "$status"
