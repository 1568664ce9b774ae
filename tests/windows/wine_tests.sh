#!/usr/bin/env bash
# The Windows build under Wine: its unit tests, then end-to-end runs of kvasdorn.exe in
# fresh directories with Wine's own cmd.exe as the command interpreter. Files and exit
# statuses are compared byte for byte; what cmd prints is not, since Wine's cmd says
# nothing on a good COPY and words its messages its own way.
#
#   tests/windows/wine_tests.sh BUILD_DIR
#
# Makes a fresh Wine prefix, keeps one wineserver for all runs and stops it at the end.
# Prints what failed, a note on the cases left out, and one closing line:
# "windows: N passed, M failed", with how many of the failures were Wine's own (a process
# it could not start or end, by its own message). A run in which Wine could not start a
# process at all is made once more, with a note. Exits 1 when anything failed.
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
top=$(cd "$(dirname "$0")/../.." && pwd)
exe=$build/kvasdorn.exe
launcher=$build/tests/windows/kvasdorn_launch.exe
unit_tests=("$build/tests/kvasdorn_tests.exe" "$build/tests/windows/kvasdorn_windows_tests.exe")
sample=$top/sample/board/CHAIN.TXT
boards=$top/tests/fixtures/boards

# Short, so that a board directory given with its drive fits the program's fields.
scratch=$(mktemp -d /tmp/kvw.XXXXXX)
# Of Wine's own messages only its errors: on a loaded machine Wine now and then fails to
# start a process ("failed to map the shared user data") and ends it with status 1,
# saying so on that channel alone; a passing run prints none.
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all,err+all LANG=C.UTF-8 LC_ALL=C.UTF-8
# No Mono or Gecko: a console program needs neither, and wineboot would offer them.
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY COMSPEC COPYCMD

cleanup() {
  wineserver -k >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT

if ! wineboot --init </dev/null >"$scratch/wineboot.log" 2>&1 || ! wineserver -w; then
  echo "windows: wineboot failed:" >&2
  cat "$scratch/wineboot.log" >&2
  exit 1
fi
wineserver -p >/dev/null 2>&1

passed=0
failed=0
wine_failed=0

# Wine's own lines: its debug channels, its loader's and server's complaints, and the
# Linux loader's about one of Wine's processes (at its end, on a loaded machine).
wine_lines='^([0-9a-f]{4}:)*(err|fixme|warn|trace):|^wine: |^wine client error|^Inconsistency detected by ld\.so:'

# Wine's words when it could not start a process at all, before any of its code ran: such a
# run is made once more, since nothing of the program's ran to be judged.
wine_start_failure='failed to map the shared user data'

# Windows' name for a host path: Wine's drive Z: is the root.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# --- Unit tests -------------------------------------------------------------------------

for binary in "${unit_tests[@]}"; do
  log=$scratch/$(basename "$binary").log
  for attempt in 1 2; do
    (cd "$scratch" && wine "$binary" --gtest_brief=1 </dev/null >"$log" 2>&1)
    status=$?
    [ "$status" -ne 0 ] && grep -aq "$wine_start_failure" "$log" && [ "$attempt" -eq 1 ] ||
      break
    echo "note: Wine could not start a process in $(basename "$binary"); run again"
  done
  ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$log")
  broken=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\{0,1\}, listed below:/\1/p' "$log")
  ran=${ran:-0}
  broken=${broken:-0}
  if [ "$status" -ne 0 ] && [ "$broken" -eq 0 ]; then broken=1; fi
  passed=$((passed + ran - broken))
  failed=$((failed + broken))
  if [ "$status" -ne 0 ]; then
    if grep -aqE "$wine_lines" "$log"; then
      wine_failed=$((wine_failed + broken))
      echo "FAIL (Wine's, not the program's): $(basename "$binary") (exit status $status)"
    else
      echo "FAIL: $(basename "$binary") (exit status $status)"
    fi
    grep -aE "^\[  FAILED  \]|Failure|error|$wine_lines" "$log" | head -40
  fi
done

# --- End-to-end runs --------------------------------------------------------------------

# Each case gets a directory to run in; the board directory is made by the case. Cases on
# C: run inside the prefix's drive_c, where \ZELK\ is drive_c/ZELK.
drive_c=$WINEPREFIX/drive_c
case_name=""
case_dir=""
problems=""
status=0

begin_case() {
  case_name=$1
  problems=""
  : >"$scratch/wine_messages"
  case_dir=$scratch/cases/$case_name
  mkdir -p "$case_dir"
}

begin_case_on_c() {
  case_name=$1
  problems=""
  : >"$scratch/wine_messages"
  rm -rf "$drive_c/ZELK" "$drive_c/NODE"
  mkdir -p "$drive_c/ZELK" "$drive_c/NODE"
  case_dir=$drive_c/NODE
}

problem() { problems+="    $*"$'\n'; }

end_case() {
  if [ -z "$problems" ]; then
    passed=$((passed + 1))
    if [ -s "$scratch/wine_messages" ]; then
      echo "note: Wine said of its own in $case_name, which passed:"
      sed 's/^/    wine: /' "$scratch/wine_messages"
    fi
  elif [ -s "$scratch/wine_messages" ]; then
    failed=$((failed + 1))
    wine_failed=$((wine_failed + 1))
    echo "FAIL (Wine's, not the program's): $case_name"
    printf '%s' "$problems"
    sed 's/^/    wine: /' "$scratch/wine_messages"
    printf '    stdout: %q\n' "$(head -c 2000 "$scratch/stdout")"
  else
    failed=$((failed + 1))
    echo "FAIL: $case_name"
    printf '%s' "$problems"
    printf '    stdout: %q\n    stderr: %q\n' "$(head -c 2000 "$scratch/stdout")" \
      "$(head -c 2000 "$scratch/stderr")"
  fi
}

# Each run is bounded, so that one that waits for ever (a COPY that asks, on a node where
# nobody answers) fails its case instead of hanging the suite. Wine keeps the program's
# children running when its own process is stopped: they go with the wineserver.
run_limit=60
ended() {
  status=$1
  # What Wine said of its own is no output of the program's: kept apart, for end_case.
  : >"$scratch/wine_messages"
  if grep -aqE "$wine_lines" "$scratch/stderr"; then
    grep -aE "$wine_lines" "$scratch/stderr" >"$scratch/wine_messages"
    grep -avE "$wine_lines" "$scratch/stderr" >"$scratch/program_stderr"
    mv "$scratch/program_stderr" "$scratch/stderr"
  fi
  if [ "$status" -eq 124 ]; then
    problem "did not end within $run_limit s"
    wineserver -k >/dev/null 2>&1
    wineserver -w
    wineserver -p >/dev/null 2>&1
  fi
}

# The command run from the case's directory, bounded, its output kept for the checks.
run_bounded() {
  local attempt result
  for attempt in 1 2; do
    (cd "$case_dir" && timeout "$run_limit" "$@" </dev/null >"$scratch/stdout" \
      2>"$scratch/stderr")
    result=$?
    grep -aq "$wine_start_failure" "$scratch/stderr" && [ "$attempt" -eq 1 ] || break
    echo "note: Wine could not start a process in $case_name; run again"
  done
  ended "$result"
}

# kvasdorn.exe started by Wine with these arguments, from the case's directory.
run() { run_bounded wine "$exe" "$@"; }

# kvasdorn.exe started by Wine's cmd.exe from the command line LINE, the program's path
# in place of its name, as a batch file would start it.
run_cmd() {
  run_cmd_line "$(winpath "$exe")$1"
}

# Wine's cmd.exe carrying out exactly LINE.
run_cmd_line() { run_bounded wine cmd /c "$1"; }

# kvasdorn.exe started with exactly LINE as its command line; further arguments edit
# the environment (-NAME drops a variable, NAME=VALUE adds one).
run_line() {
  run_program_line "$(winpath "$exe")" "$@"
}

# The program at the Windows path PROGRAM started with exactly LINE as its command line,
# as CreateProcess starts it; further arguments edit the environment as for run_line.
run_program_line() {
  local program=$1
  printf '%s' "$2" >"$scratch/line"
  shift 2
  run_bounded wine "$launcher" "$program" "$(winpath "$scratch/line")" "$@"
}

expect_status() { [ "$status" -eq "$1" ] || problem "exit status $status, expected $1"; }

# FILE holds exactly the bytes of EXPECTED (a file).
expect_file() {
  if [ ! -f "$1" ]; then
    problem "missing: ${1#"$scratch"/}"
  elif ! cmp -s "$1" "$2"; then
    problem "${1#"$scratch"/} differs from $(basename "$2")"
  fi
}

# FILE holds exactly the bytes of the printf format BYTES.
expect_bytes() {
  printf "$2" >"$scratch/expected"
  expect_file "$1" "$scratch/expected"
}

expect_missing() { [ ! -e "$1" ] || problem "should not exist: ${1#"$scratch"/}"; }

expect_names() {
  local names
  names=$(cd "$1" && LC_ALL=C ls -A | tr '\n' ' ')
  names=${names% }
  [ "$names" = "$2" ] || problem "names in ${1#"$scratch"/}: '$names', expected '$2'"
}

# Standard error holds exactly the fatal report with MESSAGE, whatever the location.
expect_report() {
  sed -E 's/offset [0-9A-F]{4} in/offset XXXX in/' "$scratch/stderr" >"$scratch/report"
  printf '\r\n\n%s\r\nError detected at offset XXXX in segment 00 of program KVASDORN\r\n' "$1" \
    >"$scratch/expected"
  cmp -s "$scratch/report" "$scratch/expected" || problem "stderr is not the report of: $1"
}

expect_no_report() { [ ! -s "$scratch/stderr" ] || problem "unexpected output on stderr"; }

# A door file of COUNT lines: line 20 LINE20, the last line LAST, the others numbered.
door_file() {
  local count=$1 line20=$2 last=$3 i
  for ((i = 1; i <= count; i++)); do
    if [ "$i" -eq "$count" ]; then
      printf '%s\r\n' "$last"
    elif [ "$i" -eq 20 ]; then
      printf '%s\r\n' "$line20"
    else
      printf 'LINE %02d\r\n' "$i"
    fi
  done
}

# What CHAIN.OUT holds after the door file of these lines, all of them plain: the lines
# between CR LF, the last one ended by CR alone, then the end mark.
chain_out_of() { sed '$ s/\r$/\r\x1A/' | head -c -1; }

# The sample board's door file corrected: its line 20 of 19200 becomes 9600.
expected_sample=$scratch/expected_sample
sed '20 s/^19200\r$/9600\r/' "$sample" | chain_out_of >"$expected_sample"
usage='Invalid Paramater, systax is:  KVASDORN \\ZELK\\ \r\n'
short_messages='Reached end of Chain.txt.\r\n You need a newer version of ZELK\r\n'

begin_case_on_c typical_run_on_c
cp "$sample" "$drive_c/ZELK/CHAIN.TXT"
run '\ZELK\'
expect_status 6
expect_file "$case_dir/CHAIN.OUT" "$expected_sample"
expect_file "$drive_c/ZELK/CHAIN.TXT" "$expected_sample"
expect_names "$drive_c/ZELK" "CHAIN.TXT"
expect_no_report
end_case

begin_case board_below_current_directory
mkdir -p "$case_dir/ZELK"
cp "$sample" "$case_dir/ZELK/CHAIN.TXT"
run 'ZELK\'
expect_status 6
expect_file "$case_dir/CHAIN.OUT" "$expected_sample"
expect_file "$case_dir/ZELK/CHAIN.TXT" "$expected_sample"
expect_no_report
end_case

begin_case board_on_z_given_with_its_drive
mkdir -p "$case_dir/ZELK" "$case_dir/NODE"
cp "$sample" "$case_dir/ZELK/CHAIN.TXT"
board=$(winpath "$case_dir/ZELK/")
case_dir=$case_dir/NODE
run "$board"
expect_status 6
expect_file "$case_dir/CHAIN.OUT" "$expected_sample"
expect_file "$case_dir/../ZELK/CHAIN.TXT" "$expected_sample"
expect_names "$case_dir" "CHAIN.OUT"
end_case

begin_case lower_case_names
mkdir -p "$case_dir/zelk"
cp "$sample" "$case_dir/zelk/chain.txt"
run 'ZELK\'
expect_status 6
expect_file "$case_dir/zelk/chain.txt" "$expected_sample"
expect_names "$case_dir/zelk" "chain.txt"
expect_names "$case_dir" "CHAIN.OUT zelk"
end_case

begin_case mixed_case_names_and_an_old_chain_out
mkdir -p "$case_dir/Zelk"
cp "$sample" "$case_dir/Zelk/Chain.Txt"
printf 'old\r\n\x1A' >"$case_dir/chain.out"
run 'zelk\'
expect_status 6
expect_file "$case_dir/Zelk/Chain.Txt" "$expected_sample"
expect_file "$case_dir/chain.out" "$expected_sample"
expect_names "$case_dir/Zelk" "Chain.Txt"
expect_names "$case_dir" "Zelk chain.out"
end_case

begin_case short_door_file
mkdir -p "$case_dir/ZELK"
door_file 10 19200 2400 >"$case_dir/ZELK/CHAIN.TXT"
cp "$case_dir/ZELK/CHAIN.TXT" "$scratch/door_before"
run 'ZELK\'
expect_status 0
expect_bytes "$scratch/stdout" "$short_messages"
door_file 10 19200 2400 | chain_out_of >"$scratch/expected_short"
expect_file "$case_dir/CHAIN.OUT" "$scratch/expected_short"
expect_file "$case_dir/ZELK/CHAIN.TXT" "$scratch/door_before"
expect_no_report
end_case

begin_case thirty_line_door_file
mkdir -p "$case_dir/ZELK"
door_file 30 19200 2400 >"$case_dir/ZELK/CHAIN.TXT"
cp "$case_dir/ZELK/CHAIN.TXT" "$scratch/door_before"
run 'ZELK\'
expect_status 0
expect_bytes "$scratch/stdout" "$short_messages"
door_file 30 9600 2400 | chain_out_of >"$scratch/expected_30"
expect_file "$case_dir/CHAIN.OUT" "$scratch/expected_30"
expect_file "$case_dir/ZELK/CHAIN.TXT" "$scratch/door_before"
end_case

begin_case thirty_one_line_door_file
mkdir -p "$case_dir/ZELK"
door_file 31 KB 1200 >"$case_dir/ZELK/CHAIN.TXT"
run 'ZELK\'
expect_status 7
door_file 31 KB 1200 | chain_out_of >"$scratch/expected_31"
expect_file "$case_dir/CHAIN.OUT" "$scratch/expected_31"
expect_file "$case_dir/ZELK/CHAIN.TXT" "$scratch/expected_31"
end_case

# The line format: TABs expanded on reading, trailing blanks dropped and blanks packed
# into TABs on writing, long lines cut to 76 characters, a last line without its end.
begin_case line_format_normalised
mkdir -p "$case_dir/ZELK"
{
  printf 'NAME    VALUE\r\nTRAILING   \r\nA\tB\r\nIT'"'"'S    QUOTED\r\n'
  printf '%s\r\n' "$(printf 'x%.0s' {1..80})"
  door_file 33 19200 5760 | tail -n +6 | head -c -2
} >"$case_dir/ZELK/CHAIN.TXT"
run 'ZELK\'
expect_status 3
{
  printf 'NAME\tVALUE\r\nTRAILING\r\nA\tB\r\nIT'"'"'S    QUOTED\r\n'
  printf '%s\r\n' "$(printf 'x%.0s' {1..76})"
  door_file 33 9600 5760 | tail -n +6
} | chain_out_of >"$scratch/expected_format"
expect_file "$case_dir/CHAIN.OUT" "$scratch/expected_format"
expect_file "$case_dir/ZELK/CHAIN.TXT" "$scratch/expected_format"
end_case

begin_case missing_board_directory
run 'NOSUCH\'
expect_status 99
expect_report "QV: File status 92 on Z:CHAIN.TXT"
expect_missing "$case_dir/CHAIN.OUT"
expect_bytes "$scratch/stdout" ''
end_case

begin_case chain_out_that_must_not_be_overwritten
mkdir -p "$case_dir/ZELK"
cp "$sample" "$case_dir/ZELK/CHAIN.TXT"
printf 'X\x1Akeep' >"$case_dir/CHAIN.OUT"
run 'ZELK\'
expect_status 99
expect_report "QV: File status 9I on Z:CHAIN.OUT"
expect_bytes "$case_dir/CHAIN.OUT" 'X\x1Akeep'
expect_file "$case_dir/ZELK/CHAIN.TXT" "$sample"
end_case

begin_case no_parameter
run
expect_status 0
expect_bytes "$scratch/stdout" "$usage"
expect_names "$case_dir" ""
end_case

begin_case no_comspec
mkdir -p "$case_dir/ZELK"
cp "$sample" "$case_dir/ZELK/CHAIN.TXT"
run_line 'KVASDORN ZELK\' -COMSPEC
expect_status 6
expect_file "$case_dir/CHAIN.OUT" "$expected_sample"
expect_file "$case_dir/ZELK/CHAIN.TXT" "$sample"
expect_bytes "$scratch/stderr" 'QV: CHAIN.TXT not updated: COMSPEC not set\r\n'
end_case

begin_case comspec_names_no_program
mkdir -p "$case_dir/ZELK"
cp "$sample" "$case_dir/ZELK/CHAIN.TXT"
run_line 'KVASDORN ZELK\' -COMSPEC "COMSPEC=$(winpath "$case_dir/ZELK/CHAIN.TXT")"
expect_status 6
expect_file "$case_dir/CHAIN.OUT" "$expected_sample"
expect_file "$case_dir/ZELK/CHAIN.TXT" "$sample"
expect_bytes "$scratch/stderr" 'QV: CHAIN.TXT not updated: COMSPEC names no program (DOS error 11)\r\n'
end_case

begin_case comspec_names_a_missing_file
mkdir -p "$case_dir/ZELK"
cp "$sample" "$case_dir/ZELK/CHAIN.TXT"
run_line 'KVASDORN ZELK\' -COMSPEC "COMSPEC=$(winpath "$case_dir/NONE.EXE")"
expect_status 6
expect_file "$case_dir/ZELK/CHAIN.TXT" "$sample"
expect_bytes "$scratch/stderr" 'QV: CHAIN.TXT not updated: COMSPEC program not found (DOS error 2)\r\n'
end_case

# A board directory whose name holds one of cmd's own characters (DOS names may): the
# COPY puts the file in exactly that directory, and no part of the name becomes a command
# of its own (C:\X&DEL\ would otherwise run DEL\CHAIN.TXT on the bystander C:\CHAIN.TXT).
special_name_case() {
  local name=$1 directory=$2
  begin_case_on_c "$name"
  mkdir -p "$drive_c/$directory"
  cp "$sample" "$drive_c/$directory/CHAIN.TXT"
  printf 'bystander\r\n' >"$drive_c/CHAIN.TXT"
  run "C:\\$directory\\"
  expect_status 6
  expect_file "$case_dir/CHAIN.OUT" "$expected_sample"
  expect_file "$drive_c/$directory/CHAIN.TXT" "$expected_sample"
  expect_bytes "$drive_c/CHAIN.TXT" 'bystander\r\n'
  expect_names "$drive_c/$directory" "CHAIN.TXT"
  expect_no_report
  end_case
  rm -rf "${drive_c:?}/$directory" "$drive_c/CHAIN.TXT"
}

special_name_case ampersand_in_the_board_directory 'R&D'
special_name_case ampersand_and_a_command_in_the_board_directory 'X&DEL'
special_name_case caret_in_the_board_directory 'A^B'
special_name_case parentheses_in_the_board_directory 'A(B)'
# Real cmd.exe expands %NAME% before it takes the carets off, so ^%PATH^% names the
# variable "PATH^", which is not there, and stays as typed; Wine's cmd takes the carets off
# first and would expand it. Here the percent signs enclose no variable.
special_name_case percent_signs_in_the_board_directory 'A%B%'
special_name_case exclamation_marks_in_the_board_directory 'A!B!'
special_name_case other_dos_name_characters_in_the_board_directory "#\$'-@_~"
special_name_case braces_and_backquotes_in_the_board_directory '{`A`}'

# Windows' variable names know no case and the host hands DOS's block over with upper-case
# names, so this one is found, where DOS would miss it.
begin_case comspec_in_lower_case_is_found
mkdir -p "$case_dir/ZELK"
cp "$sample" "$case_dir/ZELK/CHAIN.TXT"
run_line 'KVASDORN ZELK\' -COMSPEC 'comspec=C:\windows\system32\cmd.exe'
expect_status 6
expect_file "$case_dir/ZELK/CHAIN.TXT" "$expected_sample"
end_case

# The option group: a "/" typed straight after the program's name, which only an exact
# command line can give.
option_case() {
  local name=$1 line=$2 want_status=$3 outcome=$4
  begin_case_on_c "$name"
  cp "$sample" "$drive_c/ZELK/CHAIN.TXT"
  run_line "$line"
  expect_status "$want_status"
  case $outcome in
    replaced)
      expect_file "$case_dir/CHAIN.OUT" "$expected_sample"
      expect_file "$drive_c/ZELK/CHAIN.TXT" "$expected_sample"
      expect_no_report
      ;;
    usage)
      expect_bytes "$scratch/stdout" "$usage"
      expect_file "$drive_c/ZELK/CHAIN.TXT" "$sample"
      ;;
    *)
      expect_report "$outcome"
      expect_missing "$case_dir/CHAIN.OUT"
      expect_file "$drive_c/ZELK/CHAIN.TXT" "$sample"
      ;;
  esac
  end_case
}

option_case option_group_is_taken_off 'KVASDORN/D \ZELK\' 6 replaced
option_case option_letters_up_to_the_backslash 'KVASDORN/abc\ZELK\' 6 replaced
option_case option_group_after_a_quoted_name '"KVASDORN.EXE"/D \ZELK\' 6 replaced
option_case slash_word_after_a_blank_is_the_option_group 'KVASDORN /D \ZELK\' 6 replaced
option_case slash_word_running_on_is_no_option_group 'KVASDORN /D\ZELK\' 99 \
  "QV: File status 94 on <UNOPENED-FILE>"
option_case blank_at_the_end_is_no_part_of_the_board 'KVASDORN \ZELK\ ' 6 replaced
option_case blank_inside_the_board_still_counts 'KVASDORN \ZE LK\ ' 99 \
  "QV: File status 94 on <UNOPENED-FILE>"
option_case digit_ends_the_option_group 'KVASDORN/9\ZELK\' 99 "QV: File status 92 on C:CHAIN.TXT"
option_case slash_alone_leaves_no_parameter 'KVASDORN/' 0 usage
option_case tab_is_not_skipped $'KVASDORN\t\\ZELK\\' 99 "QV: File status 94 on <UNOPENED-FILE>"
option_case two_characters_are_too_few 'KVASDORN C:' 0 usage

# What cmd.exe hands over of a line with a redirection and a blank before it.
begin_case_on_c redirection_after_a_blank_through_cmd
cp "$sample" "$drive_c/ZELK/CHAIN.TXT"
run_cmd ' \ZELK\ >NUL'
expect_status 6
expect_file "$case_dir/CHAIN.OUT" "$expected_sample"
expect_file "$drive_c/ZELK/CHAIN.TXT" "$expected_sample"
expect_no_report
end_case

# cmd.exe asks before its COPY replaces a file when COPYCMD says /-Y; with standard input
# at its end Wine's cmd asks again and again. The interpreter gets COPYCMD=/Y in its place,
# so the door file is replaced and the run ends as quickly as any other.
copy_command_case() {
  local name=$1
  shift
  begin_case_on_c "$name"
  cp "$sample" "$drive_c/ZELK/CHAIN.TXT"
  "$@"
  expect_status 6
  expect_file "$case_dir/CHAIN.OUT" "$expected_sample"
  expect_file "$drive_c/ZELK/CHAIN.TXT" "$expected_sample"
  expect_no_report
  end_case
}

copy_command_case copy_command_asking run_line 'KVASDORN \ZELK\' 'COPYCMD=/-Y'
copy_command_case copy_command_asking_in_lower_case run_line 'KVASDORN \ZELK\' 'copycmd=/-y'
# A door batch file run by cmd.exe, with COPYCMD set for the whole node.
run_cmd_with_copy_command_asking() { COPYCMD=/-Y run_cmd ' \ZELK\'; }
copy_command_case copy_command_asking_through_cmd run_cmd_with_copy_command_asking

# The other boards' table (tests/fixtures/boards/expected.txt): the letters joined to the
# program's name, which only an exact command line gives under Wine (its cmd.exe does
# not split KVASDORN/ST, Windows' does), and as a word of their own through cmd.exe.
board_case() {
  local name=$1 board=$2 want_status=$3 door=$4 chain_out=$5
  shift 5
  begin_case_on_c "$name"
  cp "$boards/$board" "$drive_c/ZELK/CHAIN.TXT"
  "$@"
  expect_status "$want_status"
  expect_file "$case_dir/CHAIN.OUT" "$boards/$chain_out"
  if [ "$door" = replaced ]; then
    expect_file "$drive_c/ZELK/CHAIN.TXT" "$boards/$chain_out"
  else
    expect_file "$drive_c/ZELK/CHAIN.TXT" "$boards/$board"
    expect_bytes "$scratch/stdout" "$short_messages"
  fi
  expect_no_report
  end_case
}

while read -r board letters want_status door chain_out; do
  case $board in '' | '#'*) continue ;; esac
  stem=board_${board%.txt}
  if [ "$letters" = - ]; then
    board_case "${stem}_none" "$board" "$want_status" "$door" "$chain_out" run '\ZELK\'
    continue
  fi
  board_case "${stem}_${letters}_joined" "$board" "$want_status" "$door" "$chain_out" \
    run_line "KVASDORN/$letters \\ZELK\\"
  board_case "${stem}_${letters}_own_word_through_cmd" "$board" "$want_status" "$door" \
    "$chain_out" run_cmd " /$letters \\ZELK\\"
done <"$boards/expected.txt"

# The door file's check on each board (tests/fixtures/boards/check.txt): the letters its
# last line names in Windows' spelling, nothing written, nothing started.
expect_use_line() {
  local use
  use=$(tr -d '\r' <"$scratch/stdout" | sed -n 's/^use: //p')
  [ "$use" = "$1" ] || problem "use line '$use', expected '$1'"
}

check_case() {
  local name=$1 board=$2 want_use=$3
  shift 3
  begin_case_on_c "$name"
  cp "$boards/$board" "$drive_c/ZELK/CHAIN.TXT"
  "$@"
  expect_status 0
  expect_use_line "$want_use"
  expect_file "$drive_c/ZELK/CHAIN.TXT" "$boards/$board"
  expect_names "$case_dir" ""
  expect_no_report
  end_case
}

while read -r board letters; do
  case $board in '' | '#'*) continue ;; esac
  case $letters in
    -) want_use='no letters needed' ;;
    none) want_use='no letters serve: line 20 holds no speed; do not run kvasdorn for this board' ;;
    *) want_use="kvasdorn /$letters \\ZELK\\" ;;
  esac
  check_case "check_${board%.txt}" "$board" "$want_use" run --check '\ZELK\'
done <"$boards/check.txt"
# A blank after the board: Wine quotes cmd's line for it and doubles a backslash that
# would stand before the closing quote; the program drops blanks at the end.
check_case check_letters_typed_through_cmd zelk37_lf.txt \
  'kvasdorn /SL \ZELK\ (not the letters given)' run_cmd ' --check /ST \ZELK\ '
check_case check_as_dos_asks_through_cmd thirty_crlf.txt 'kvasdorn /ST \ZELK\' \
  run_cmd ' /? \ZELK\ '
check_case check_letters_joined_to_the_question local_zero30.txt \
  'kvasdorn /STK \ZELK\ (the letters given)' run_line 'KVASDORN/?STK \ZELK\'

# A program written with "/" keeps its whole name, which the program's own file name
# tells from its letters: C:/KV/KVASDORN.EXE is no option group KV, and the S in the
# letters of C:/KVASDORN does not take the status from line 20. Started as CreateProcess
# starts it (the launcher) and through Wine's cmd.exe, which runs such a name but does
# not split one with its letters joined. A zelk37_crlf run with S ends with 2, not 1; a
# thirty_crlf run without T shows the short file's messages.
program_copies=("KV/KVASDORN.EXE" "KVASDORN/KVASDORN.EXE" "KVASDORN.EXE" "KV/FIX.EXE")
for copy in "${program_copies[@]}"; do
  mkdir -p "$(dirname "$drive_c/$copy")"
  cp "$exe" "$drive_c/$copy"
done
while IFS='|' read -r name how program line board want_status chain_out; do
  case $name in '' | '#'*) continue ;; esac
  if [ "$how" = cmd ]; then
    board_case "program_path_$name" "$board" "$want_status" replaced "$chain_out" \
      run_cmd_line "$line"
  else
    board_case "program_path_$name" "$board" "$want_status" replaced "$chain_out" \
      run_program_line "$program" "$line"
  fi
done <<'ROWS'
# name|how|program|line|board|status|chain_out
slashes_with_extension|launch|C:\KV\KVASDORN.EXE|C:/KV/KVASDORN.EXE C:\ZELK\|zelk37_crlf.txt|1|zelk37_crlf.dos.out
slashes_without_extension|launch|C:\KV\KVASDORN.EXE|C:/KV/KVASDORN C:\ZELK\|zelk37_crlf.txt|1|zelk37_crlf.dos.out
directory_named_as_the_program|launch|C:\KVASDORN\KVASDORN.EXE|C:/KVASDORN/KVASDORN C:\ZELK\|zelk37_crlf.txt|1|zelk37_crlf.dos.out
letters_of_the_name_are_no_options|launch|C:\KVASDORN.EXE|C:/KVASDORN C:\ZELK\|zelk37_crlf.txt|1|zelk37_crlf.dos.out
letters_after_the_bare_name|launch|C:\KV\KVASDORN.EXE|KVASDORN/ST C:\ZELK\|thirty_crlf.txt|2|thirty_crlf.dos.out
letters_after_a_path|launch|C:\KV\KVASDORN.EXE|C:\KV\KVASDORN/ST C:\ZELK\|thirty_crlf.txt|2|thirty_crlf.dos.out
letters_after_slashes_with_extension|launch|C:\KV\KVASDORN.EXE|C:/KV/KVASDORN.EXE/ST C:\ZELK\|thirty_crlf.txt|2|thirty_crlf.dos.out
slashes_in_quotes_then_letters|launch|C:\KV\KVASDORN.EXE|"C:/KV/KVASDORN.EXE" /S C:\ZELK\|zelk37_crlf.txt|2|zelk37_crlf.dos.out
renamed_program_keeps_its_letters|launch|C:\KV\FIX.EXE|FIX/ST C:\ZELK\|thirty_crlf.txt|2|thirty_crlf.dos.out
renamed_program_with_slashes|launch|C:\KV\FIX.EXE|C:/KV/FIX C:\ZELK\|zelk37_crlf.txt|1|zelk37_crlf.dos.out
slashes_with_extension_through_cmd|cmd||C:/KV/KVASDORN.EXE C:\ZELK\|zelk37_crlf.txt|1|zelk37_crlf.dos.out
letters_of_the_name_through_cmd|cmd||C:/KVASDORN C:\ZELK\|zelk37_crlf.txt|1|zelk37_crlf.dos.out
slashes_then_letters_through_cmd|cmd||C:/KV/KVASDORN /ST C:\ZELK\|thirty_crlf.txt|2|thirty_crlf.dos.out
ROWS
for copy in "${program_copies[@]}"; do rm -f "$drive_c/$copy"; done
rmdir "$drive_c/KV" "$drive_c/KVASDORN"

if [ "$(id -u)" -eq 0 ]; then
  echo "note: permission cases left out: as root, Wine lets read-only files be written"
fi
if [ "$wine_failed" -gt 0 ]; then
  echo "windows: $passed passed, $failed failed ($wine_failed of them Wine's own, by its" \
    "messages above)"
else
  echo "windows: $passed passed, $failed failed"
fi
[ "$failed" -eq 0 ]
