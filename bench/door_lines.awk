# The benchmark's generated door files: about 1 MiB of lines of one mix, the same for
# every run (a fixed seed). mix=3 gives lines of 1 to 5 bytes, 6 of 4 to 8, 30 of 30 to 80
# and 70 of 70 to 100: words with single blanks, now and then a double blank (a group a
# line packs into a TAB), a quote (a line that must not be packed) or a TAB.
BEGIN {
  srand(14)
  letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
  if (mix == 3) { low = 1; high = 5 }
  else if (mix == 6) { low = 4; high = 8 }
  else if (mix == 30) { low = 30; high = 80 }
  else { low = 70; high = 100 }
  for (bytes = 0; bytes < 1048576; bytes += length(line) + 2) {
    want = low + int(rand() * (high - low + 1))
    line = ""
    while (length(line) < want) {
      pick = rand()
      if (length(line) > 0 && pick < 0.15) line = line " "
      else if (length(line) > 0 && pick < 0.17) line = line "  "
      else if (pick < 0.175) line = line "\""
      else if (pick < 0.18) line = line "\t"
      else line = line substr(letters, 1 + int(rand() * 62), 1)
    }
    printf "%s\r\n", substr(line, 1, want)
  }
}
