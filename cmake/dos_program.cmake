# KVASDORN.COM: the same sources of the program's logic, on the DOS host, as a .COM file.
enable_language(ASM)

# As small as the compiler makes it, over MinSizeRel's -Os: DOS reads every byte of the
# image at each start, and with the flags below -Oz takes about 2 KB more off.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Oz>)
# Arguments go in registers: the image comes out about an eighth smaller, and DOS reads
# every byte of it at each launch. The assembly's entry points take theirs on the stack
# (KVASDORN_STACK_ARGUMENTS, real_mode.h), so every object of a DOS program needs it.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-mregparm=3>)
# Optimised as one whole at the link: calls made once are inlined and what is never
# called goes, about 1.3 KB.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-flto>)
add_link_options(-flto)
# A DOS program is one whole with nothing linked in later, so each virtual call whose
# class has one implementation in it (the host, above all) becomes a direct call that
# may be inlined, about 0.7 KB. The whole-program view needs the classes hidden.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fvisibility=hidden>
                    $<$<COMPILE_LANGUAGE:CXX>:-fwhole-program-vtables>)
add_link_options(-fwhole-program-vtables)
# The stack kept to 4 bytes, not the 16 of the 32-bit ABIs: no instruction of a 386 needs
# more, and the calls lose the padding each one made, about 0.5 KB.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-mstack-alignment=4>)
# Runs of instructions repeated in many places become one call, about 0.2 KB.
add_link_options(-Wl,-plugin-opt=-enable-machine-outliner)
# The link's inliner weighs a call at 25 rather than -Oz's 5: a function called once or
# twice then goes into its callers, where most of its arguments are known, about 0.6 KB
# (the image is smallest from 20 to 30).
add_link_options(-Wl,-plugin-opt=-inline-threshold=25)

find_program(KVASDORN_OBJCOPY NAMES objcopy REQUIRED)
set(KVASDORN_COM_SCRIPT ${CMAKE_SOURCE_DIR}/src/dos/native/com.ld)

# Links `target` from `sources` with the DOS host's runtime and writes NAME.COM beside it.
function(kvasdorn_dos_program target com_name)
  add_executable(${target} ${ARGN})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_options(${target} PRIVATE -T ${KVASDORN_COM_SCRIPT}
                      -Wl,-Map=${CMAKE_BINARY_DIR}/${com_name}.map)
  set_target_properties(${target} PROPERTIES SUFFIX ".elf" LINK_DEPENDS ${KVASDORN_COM_SCRIPT})
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${KVASDORN_OBJCOPY} -O binary $<TARGET_FILE:${target}>
                             ${CMAKE_BINARY_DIR}/${com_name}.COM
                     COMMENT "Writing ${com_name}.COM")
endfunction()

file(GLOB KVASDORN_DOS_RUNTIME CONFIGURE_DEPENDS src/dos/${KVASDORN_HOST}/*.cpp
     src/dos/${KVASDORN_HOST}/*.S)
# The runtime defines the memory functions themselves: the compiler must not turn their
# loops back into calls to them.
set_source_files_properties(src/dos/native/runtime.cpp PROPERTIES COMPILE_OPTIONS -fno-builtin)

# The record file's reads and writes and the line format, which run once a line, stay at
# -Os, and so does the pass floor: at -Oz the pass takes a fifth more cycles on short
# lines, and the line format alone 3 to 6 per cent more on long ones. Optimised whole at
# the link, each function keeps the level of the file it comes from; this costs 2.4 KB.
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/records/record_file.cpp
                            ${PROJECT_SOURCE_DIR}/src/records/line_format.cpp
                            ${PROJECT_SOURCE_DIR}/bench/dos/floor_pass.cpp
                            PROPERTIES COMPILE_OPTIONS -Os)

kvasdorn_dos_program(kvasdorn_com KVASDORN ${KVASDORN_PROGRAM_SOURCES} ${KVASDORN_DOS_RUNTIME})

# The DOSBox tests' own small DOS programs, on the same runtime and its fatal report.
set(KVASDORN_DOS_TOOL_RUNTIME ${KVASDORN_DOS_RUNTIME} src/dos/fatal_report.cpp)
kvasdorn_dos_program(dos_screen_dump SCRDUMP tests/dosbox/tools/screen_dump.cpp
                     ${KVASDORN_DOS_TOOL_RUNTIME})
kvasdorn_dos_program(dos_vectors VECTORS tests/dosbox/tools/vectors.cpp
                     ${KVASDORN_DOS_TOOL_RUNTIME})
kvasdorn_dos_program(dos_strategy STRATEGY tests/dosbox/tools/strategy.cpp
                     ${KVASDORN_DOS_TOOL_RUNTIME})
kvasdorn_dos_program(dos_tall_screen TALL tests/dosbox/tools/tall_screen.cpp
                     ${KVASDORN_DOS_TOOL_RUNTIME})
kvasdorn_dos_program(dos_trap TRAP tests/dosbox/tools/trap.cpp ${KVASDORN_DOS_TOOL_RUNTIME}
                     src/dos/parse_file_name.cpp)

# The real-DOS tests' tools, beside the DOSBox ones.
foreach(tool qemu_exit:QEXIT mark:MARK hog:HOG rows:ROWS screen:SCREEN
             divide:DIVIDE tail:TAIL launch:LAUNCH seen:SEEN envrun:ENVRUN)
  string(REPLACE ":" ";" parts ${tool})
  list(GET parts 0 source)
  list(GET parts 1 com_name)
  kvasdorn_dos_program(dos_qemu_${source} ${com_name} tests/qemu/tools/${source}.cpp
                       ${KVASDORN_DOS_TOOL_RUNTIME} src/dos/parse_file_name.cpp)
endforeach()

# The DOS benchmark's tools: the stopwatch around an EXEC and the pass and launch floors,
# on the same runtime and flags as the program they are measured against.
kvasdorn_dos_program(dos_bench_cycles CYCLES bench/dos/cycles.cpp ${KVASDORN_DOS_TOOL_RUNTIME}
                     src/dos/parse_file_name.cpp)
kvasdorn_dos_program(dos_bench_floor_pass FLOORPAS bench/dos/floor_pass.cpp
                     ${KVASDORN_DOS_TOOL_RUNTIME} src/dos/parse_file_name.cpp)
kvasdorn_dos_program(dos_bench_floor_launch FLOORLCH bench/dos/floor_launch.cpp
                     ${KVASDORN_DOS_TOOL_RUNTIME} src/dos/parse_file_name.cpp)
