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

add_custom_command(TARGET tqb710_bit.elf POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary tqb710_bit.elf tqb710_bit.bin
    BYPRODUCTS ${CMAKE_BINARY_DIR}/tqb710_bit.bin ${CMAKE_BINARY_DIR}/tqb710_bit.map
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    VERBATIM)

# `make image` prints it; it reads the ELF's section table.
add_custom_target(image_size_report
    COMMAND ${CMAKE_COMMAND} -DREADELF=${CMAKE_READELF}
            -DIMAGE=${CMAKE_BINARY_DIR}/tqb710_bit.elf
            -P ${CMAKE_SOURCE_DIR}/cmake/image_size_report.cmake
    DEPENDS tqb710_bit.elf
    VERBATIM)
