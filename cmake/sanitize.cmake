# The sanitizer build (preset host-sanitize): every host target, the firmware's host build
# included, under AddressSanitizer and UndefinedBehaviorSanitizer. No recovery: the first
# finding ends the process with an error, so a test that meets one fails.
#
# The fuzz build (preset fuzz, `make fuzz`) adds libFuzzer's coverage instrumentation to
# every target (KEL_FUZZ_COVERAGE), so that the fuzz targets of cmake/fuzz.cmake are
# guided by the very libraries the tests check. The sanitizer build leaves it out: it
# slows every test and only a fuzzer reads it.
option(KEL_SANITIZE "build every host target with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KEL_FUZZ_COVERAGE "instrument every host target for libFuzzer's coverage (needs KEL_SANITIZE and clang)" OFF)

set(KEL_FUZZ OFF)
if(KEL_SANITIZE)
    if(CMAKE_CROSSCOMPILING)
        message(FATAL_ERROR "KEL_SANITIZE applies to the host build only")
    endif()
    set(KEL_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${KEL_SANITIZE_FLAGS})
    add_link_options(${KEL_SANITIZE_FLAGS})
    # libFuzzer comes with clang: the fuzz targets exist in a clang build only.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        set(KEL_FUZZ ON)
    endif()
endif()
if(KEL_FUZZ_COVERAGE)
    if(NOT KEL_FUZZ)
        message(FATAL_ERROR "KEL_FUZZ_COVERAGE needs KEL_SANITIZE=ON and clang")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
