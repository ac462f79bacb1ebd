# The firmware image for the board: tqb710_bit.elf linked from the firmware library with
# the C library and the compiler's runtime, its raw binary and map, and a size report.

set(KEL_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/libsrc/standalone/src/arm/ARMv8/64bit/lscript.ld)

# The compiler's runtime: the frame-registration initialiser (first in .init_array) and
# its terminator, and the helper routines of libgcc.
foreach(file crtbeginT.o crtend.o libgcc.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${file}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not have ${file}")
    endif()
    string(MAKE_C_IDENTIFIER ${file} var)
    set(KEL_RUNTIME_${var} ${path})
endforeach()

add_executable(tqb710_bit.elf $<TARGET_OBJECTS:kel_firmware>)
set_target_properties(tqb710_bit.elf PROPERTIES LINK_DEPENDS ${KEL_LINKER_SCRIPT})
# Link options come before the objects: crtbeginT.o's initialiser is the list's first.
target_link_options(tqb710_bit.elf PRIVATE
    ${KEL_RUNTIME_crtbeginT_o}
    -T ${KEL_LINKER_SCRIPT}
    -Wl,--gc-sections
    -Wl,--build-id=none
    -Wl,--no-warn-rwx-segments
    -Wl,-Map=${CMAKE_BINARY_DIR}/tqb710_bit.map)
target_link_libraries(tqb710_bit.elf PRIVATE
    ${PICOLIBC_ROOT}/lib/libc.a ${KEL_RUNTIME_libgcc_a} ${KEL_RUNTIME_crtend_o})

# The EL3 stack must hold the deepest call path the image can take, with exceptions on
# top (scripts/stack_bound), plus this margin: room for the next change to be measured
# before the build refuses it.
set(KEL_STACK_MARGIN 1024)

add_custom_command(TARGET tqb710_bit.elf POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary tqb710_bit.elf tqb710_bit.bin
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/stack_bound --quiet --elf tqb710_bit.elf
            --objects ${CMAKE_BINARY_DIR}/CMakeFiles/kel_firmware.dir
            --objdump ${CMAKE_OBJDUMP} --readelf ${CMAKE_READELF}
            --margin ${KEL_STACK_MARGIN} --json tqb710_bit.stack.json
    BYPRODUCTS ${CMAKE_BINARY_DIR}/tqb710_bit.bin ${CMAKE_BINARY_DIR}/tqb710_bit.map
               ${CMAKE_BINARY_DIR}/tqb710_bit.stack.json
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    VERBATIM)

# `make image` prints it: the sizes from the ELF's section table, the stack bound, and the
# SHA-256 of what goes to the board.
add_custom_target(image_size_report
    COMMAND ${CMAKE_COMMAND} -DREADELF=${CMAKE_READELF}
            -DIMAGE=${CMAKE_BINARY_DIR}/tqb710_bit.elf
            -P ${CMAKE_SOURCE_DIR}/cmake/image_size_report.cmake
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/stack_bound --elf tqb710_bit.elf
            --objects ${CMAKE_BINARY_DIR}/CMakeFiles/kel_firmware.dir
            --objdump ${CMAKE_OBJDUMP} --readelf ${CMAKE_READELF} --margin ${KEL_STACK_MARGIN}
    COMMAND sha256sum tqb710_bit.elf tqb710_bit.bin
    DEPENDS tqb710_bit.elf
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    VERBATIM)
