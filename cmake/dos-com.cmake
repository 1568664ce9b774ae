# Cross build of the DOS program: clang's 16-bit x86 code (a 386 or later) with no
# operating system below it, linked by GNU ld into a flat .COM image (what makes it small
# is set in cmake/dos_program.cmake).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_ASM_COMPILER clang)
# Nothing can be linked before the program's own start-up code exists.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic \
-fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics \
-fno-stack-protector -ffunction-sections -fdata-sections")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-m16 -nostdlib -static -fuse-ld=bfd -Wl,--gc-sections -Wl,--build-id=none \
-Wl,--no-warn-rwx-segments")
