# The benchmark's peer, its awk part: the door fix-up as a sysop would write it in awk.
# Copies the door file to CHAIN.OUT in the working directory with line 20 forced to 9600
# unless it is a known speed, and exits with the status the last line's speed gives.
# Line ends come out as KVASDORN writes them (CR LF between lines, CR and the end mark
# 0x1A after the last), so both give the same bytes on a door file of short CR LF lines.
BEGIN {
  out = "CHAIN.OUT"
  printf "" > out
  split("192 384 576 960 480 240 120 300", prefix, " ")
}
{ sub(/\r$/, "") }
NR == 20 && $0 !~ /^(300|1200|2400|4800|9600|KB)$/ { $0 = "9600" }
NR > 1 { printf "%s\r\n", last > out }
{ last = $0 }
END {
  if (NR > 0) printf "%s\r", last > out
  printf "\032" > out
  if (NR < 31) {
    printf "Reached end of Chain.txt.\r\n You need a newer version of ZELK\r\n"
    exit 0
  }
  code = 9
  for (i = 1; i <= 8; i++) if (substr(last, 1, 3) == prefix[i]) code = i
  exit code
}
