@ECHO OFF
REM Door batch file for DOS and Windows. DOOR 1 corrects node 1's door file,
REM then starts the door at the caller's speed. Keep its CR LF line ends.
REM
REM Each node runs in a directory of its own: KVASDORN leaves CHAIN.OUT there.
REM On Windows a second KVASDORN in a directory where one runs stops with 99;
REM DOS does not keep them apart, so never share a node directory there.
REM The COPY is done by the program that COMSPEC names (DOS and Windows set it
REM to their own). When it cannot be started, KVASDORN shows one line ending
REM in "CHAIN.TXT not updated: ..." and the exit status still tells the speed.
REM
REM Edit these lines for your board: the node directory (twice, below), the
REM drive line, the KVASDORN line (the program, its letters after a blank,
REM the board directory with its trailing backslash) and the door's line.
IF "%1"=="" GOTO NONODE
IF NOT EXIST C:\ZELK\NODE%1\NUL GOTO NODIR
REM Without an interpreter to COPY, the door file would stay as it was.
IF "%COMSPEC%"=="" GOTO NOCOPY
IF NOT EXIST %COMSPEC% GOTO NOCOPY
C:
CD \ZELK\NODE%1
C:\KVASDORN\KVASDORN C:\ZELK\
REM IF ERRORLEVEL n is true for n or higher: from the highest status down.
IF ERRORLEVEL 99 GOTO FAILED
IF ERRORLEVEL 10 GOTO UNKNOWN
IF ERRORLEVEL 9 GOTO OTHER
IF ERRORLEVEL 8 GOTO BPS300
IF ERRORLEVEL 7 GOTO BPS1200
IF ERRORLEVEL 6 GOTO BPS2400
IF ERRORLEVEL 5 GOTO BPS4800
IF ERRORLEVEL 4 GOTO BPS9600
IF ERRORLEVEL 3 GOTO BPS57600
IF ERRORLEVEL 2 GOTO BPS38400
IF ERRORLEVEL 1 GOTO BPS19200
REM 0: the usage message, or a door file too short: nothing was changed.
REM With enough lines, the board needs letters: KVASDORN /ST C:\ZELK\
ECHO KVASDORN changed nothing (too few lines: letters?); door not started.
GOTO END

:BPS19200
SET SPEED=19200
GOTO DOOR
:BPS38400
SET SPEED=38400
GOTO DOOR
:BPS57600
SET SPEED=57600
GOTO DOOR
:BPS9600
SET SPEED=9600
GOTO DOOR
:BPS4800
SET SPEED=4800
GOTO DOOR
:BPS2400
SET SPEED=2400
GOTO DOOR
:BPS1200
SET SPEED=1200
GOTO DOOR
:BPS300
SET SPEED=300
GOTO DOOR
:OTHER
REM 9: another speed, or a local logon.
SET SPEED=LOCAL
GOTO DOOR

:DOOR
C:\DOORS\DOOR.EXE %SPEED%
SET SPEED=
GOTO END

:UNKNOWN
ECHO KVASDORN ended with an unexpected exit status; the door is not started.
GOTO END
:FAILED
ECHO KVASDORN failed; its report is above. The door file was not changed.
GOTO END
:NODIR
ECHO Node %1 has no directory; the door is not started.
GOTO END
:NOCOPY
ECHO COMSPEC names no interpreter to COPY with; the door is not started.
GOTO END
:NONODE
ECHO Usage: DOOR node-number (DOOR 1 for node 1)
:END
