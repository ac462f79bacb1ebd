# The sanitizer build (preset host-sanitize): every host target, the firmware's host build
# included, under AddressSanitizer and UndefinedBehaviorSanitizer. No recovery: the first
# finding ends the process with an error, so a test that meets one fails.
#
# With clang the same build also carries libFuzzer's coverage instrumentation, so the fuzz
# targets of cmake/fuzz.cmake link against the very libraries the tests check.
option(KEL_SANITIZE "build every host target with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(KEL_FUZZ OFF)
if(KEL_SANITIZE)
    if(CMAKE_CROSSCOMPILING)
        message(FATAL_ERROR "KEL_SANITIZE applies to the host build only")
    endif()
    set(KEL_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${KEL_SANITIZE_FLAGS})
    add_link_options(${KEL_SANITIZE_FLAGS})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_compile_options(-fsanitize=fuzzer-no-link)
        set(KEL_FUZZ ON)
    endif()
endif()
