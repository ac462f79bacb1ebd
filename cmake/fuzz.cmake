# libFuzzer targets. Each target checks one input the virtual board reads against its
# contract: any input runs or is refused with a usage error that names the problem; never a
# crash, a hang, a sanitizer finding or unbounded memory.
#
#   kel_add_fuzz_target(NAME <name> SOURCES <file>... CORPUS <dir>... [LIBRARIES <lib>...]
#                       [MAX_LEN <bytes>])
#
# builds <name> (linked with vboard_cli unless LIBRARIES says otherwise), and adds the test
# fuzz_corpus.<name>, which runs it once over the committed seeds in the folders <dir> (its
# own seed folder, and the shipped files of its kind, as they stand): an input that ever
# crashed stays fixed. `make fuzz` runs every target listed in fuzz_targets.txt, in the
# fuzz build, where every library carries the coverage the fuzzer steers by; the target
# `fuzz_targets` builds them all. Targets are only built with clang under the sanitizers
# (KEL_FUZZ, cmake/sanitize.cmake); elsewhere the function does nothing.

set(KEL_FUZZ_TARGET_LIST ${CMAKE_BINARY_DIR}/fuzz_targets.txt)
if(KEL_FUZZ)
    file(WRITE ${KEL_FUZZ_TARGET_LIST} "")
    add_custom_target(fuzz_targets)
endif()

function(kel_add_fuzz_target)
    cmake_parse_arguments(FUZZ "" "NAME;MAX_LEN" "SOURCES;LIBRARIES;CORPUS" ${ARGN})
    if(NOT FUZZ_NAME OR NOT FUZZ_SOURCES OR NOT FUZZ_CORPUS)
        message(FATAL_ERROR "kel_add_fuzz_target needs NAME, SOURCES and CORPUS")
    endif()
    if(NOT KEL_FUZZ)
        return()
    endif()
    if(NOT FUZZ_LIBRARIES)
        set(FUZZ_LIBRARIES vboard_cli)
    endif()
    set(corpus "")
    foreach(dir IN LISTS FUZZ_CORPUS)
        get_filename_component(dir ${dir} ABSOLUTE)
        if(NOT IS_DIRECTORY ${dir})
            message(FATAL_ERROR "fuzz target ${FUZZ_NAME}: no seed corpus at ${dir}")
        endif()
        list(APPEND corpus ${dir})
    endforeach()

    add_executable(${FUZZ_NAME} ${FUZZ_SOURCES})
    target_link_libraries(${FUZZ_NAME} PRIVATE ${FUZZ_LIBRARIES})
    target_compile_options(${FUZZ_NAME} PRIVATE ${KEL_WARNINGS})
    # The target's own file is instrumented in every build, so that libFuzzer always has
    # coverage to read, even where the libraries carry none.
    target_compile_options(${FUZZ_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${FUZZ_NAME} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_targets ${FUZZ_NAME})

    # Each seed once, nothing mutated; a seed that hangs fails after 30 s.
    add_test(NAME fuzz_corpus.${FUZZ_NAME}
             COMMAND ${FUZZ_NAME} -runs=0 -timeout=30 -rss_limit_mb=2048 ${corpus})
    set(options "")
    if(FUZZ_MAX_LEN)
        set(options -max_len=${FUZZ_MAX_LEN})
    endif()
    # A line per target: the program, its seed folders, its own options.
    list(JOIN corpus " " seed_folders)
    file(APPEND ${KEL_FUZZ_TARGET_LIST} "${CMAKE_CURRENT_BINARY_DIR}/${FUZZ_NAME} ${seed_folders} ${options}\n")
endfunction()
