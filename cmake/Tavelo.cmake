# Shared build settings and helpers for every folder of the project.

find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network Concurrent DBus X11Extras Test LinguistTools)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# System libraries used through pkg-config; each becomes an imported target PkgConfig::<name>.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xext xfixes xdamage xcomposite xrandr xtst xscrnsaver)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavutil libswscale libswresample)
pkg_check_modules(FDKAAC REQUIRED IMPORTED_TARGET fdk-aac)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(MFX IMPORTED_TARGET libmfx)
# The VA display that a Quick Sync session works on (the DRM render node); optional like libmfx.
pkg_check_modules(VA IMPORTED_TARGET libva libva-drm)

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Several size and rate rules are defined in single precision; keep the compiler
# from fusing or reassociating them so results are bit-exact.
add_compile_options(-ffp-contract=off -fno-fast-math)
add_compile_definitions(QT_DEPRECATED_WARNINGS QT_NO_FOREACH)

if(TAVELO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # Qt's signal/slot machinery calls through type-erased function pointers.
        add_compile_options(-fno-sanitize=function)
    endif()
endif()

set(TAVELO_SOURCE_DIR ${CMAKE_SOURCE_DIR})
# Every test: no OpenGL for Qt's X11 windows. Nothing of ours draws with it,
# and Mesa's GLX driver keeps memory at exit that the leak checker reports.
set(TAVELO_TEST_ENVIRONMENT "QT_XCB_GL_INTEGRATION=none")
set(TAVELO_TEST_WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/netns-run)

# Registers a test command with CTest through the namespace wrapper and gives
# it its labels (default unit), timeout (default 300 s), resource locks and
# environment. The wrapper exits with 77 when the test skipped something (a
# failure instead when the variable CI is set); CTest shows that as skipped.
function(tavelo_register_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "COMMAND;LABELS;RESOURCE_LOCK;ENVIRONMENT" ${ARGN})
    add_test(NAME ${name} COMMAND ${TAVELO_TEST_WRAPPER} ${T_COMMAND})
    if(NOT T_LABELS)
        set(T_LABELS unit)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT} SKIP_RETURN_CODE 77
        ENVIRONMENT "TAVELO_SOURCE_DIR=${CMAKE_SOURCE_DIR};TAVELO_BINARY_DIR=${CMAKE_BINARY_DIR};${TAVELO_TEST_ENVIRONMENT};${T_ENVIRONMENT}")
    if(T_RESOURCE_LOCK)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
    endif()
endfunction()

# tavelo_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s]
#                 [RESOURCE_LOCK ...] [ENVIRONMENT ...] [ARGS ...])
# Builds one test program and registers it with CTest. Every test runs in a
# network namespace of its own, so its sockets can never reach a real
# interface and fixed ports do not collide between tests running in parallel.
function(tavelo_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;RESOURCE_LOCK;ENVIRONMENT;ARGS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test testsupport ${T_LIBS})
    tavelo_register_test(${name} COMMAND $<TARGET_FILE:${name}> ${T_ARGS} LABELS ${T_LABELS}
        TIMEOUT ${T_TIMEOUT} RESOURCE_LOCK ${T_RESOURCE_LOCK} ENVIRONMENT ${T_ENVIRONMENT})
endfunction()

# tavelo_add_script_test(<name> COMMAND ... [LABELS ...] [TIMEOUT s] [RESOURCE_LOCK ...])
# Registers a script (Python scenario, shell check) with the same namespace wrapper.
function(tavelo_add_script_test name)
    tavelo_register_test(${name} ${ARGN})
endfunction()
