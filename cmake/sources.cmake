# The sources every build shares, globbed once here: the program's logic and the
# host-independent DOS helpers. The tests and fuzzers link the logic without main.cpp;
# the programs add it (KVASDORN.COM takes the whole list, in the glob's order).
file(GLOB KVASDORN_PROGRAM_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/app/*.cpp ${PROJECT_SOURCE_DIR}/src/process/*.cpp
     ${PROJECT_SOURCE_DIR}/src/records/*.cpp ${PROJECT_SOURCE_DIR}/src/dos/*.cpp)
set(KVASDORN_MAIN_SOURCE ${PROJECT_SOURCE_DIR}/src/app/main.cpp)
set(KVASDORN_LOGIC_SOURCES ${KVASDORN_PROGRAM_SOURCES})
list(REMOVE_ITEM KVASDORN_LOGIC_SOURCES ${KVASDORN_MAIN_SOURCE})
