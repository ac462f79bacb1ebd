# `make install PREFIX=...` (cmake --install build/host): the simulator, the firmware image,
# the scenario catalogue with its transcripts and the campaigns under share/tqb710/, a man
# page made from --help, bash completion, and the manual under share/doc/tqb710/. The
# simulator finds the catalogue from its own path (KEL_INSTALL_DATA_DIR beside bin/), so the
# installed tree may be staged with DESTDIR or moved as a whole.

# The man page, made at each build from --help with help2man, so that it never lags behind
# the options. Its version is the project's: --version's commit and firmware lines are for
# a run, not for the page. help2man comes with scripts/bootstrap's test tier, which make
# install asks for; a build for running the simulator alone installs nothing.
find_program(KEL_HELP2MAN help2man)
if(NOT KEL_HELP2MAN)
    message(STATUS "No help2man: a build without the man page, nothing to install (scripts/bootstrap test installs it)")
    return()
endif()
set(KEL_MAN_PAGE ${CMAKE_BINARY_DIR}/tqb710-sim.1)
set(KEL_MAN_PAGE_SECTIONS ${CMAKE_SOURCE_DIR}/docs/tqb710-sim.h2m)
add_custom_command(OUTPUT ${KEL_MAN_PAGE}
    COMMAND ${KEL_HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION} --include=${KEL_MAN_PAGE_SECTIONS}
            "--name=the TQB710 board interface test firmware on a virtual board"
            --output=${KEL_MAN_PAGE} $<TARGET_FILE:tqb710-sim>
    DEPENDS tqb710-sim ${KEL_MAN_PAGE_SECTIONS}
    COMMENT "Making the man page tqb710-sim.1 from --help"
    VERBATIM)
add_custom_target(man_page ALL DEPENDS ${KEL_MAN_PAGE})

install(TARGETS tqb710-sim RUNTIME DESTINATION bin)
# The image the aarch64 preset builds (make install builds it first).
get_filename_component(image_dir ${KEL_FIRMWARE_IMAGE} DIRECTORY)
get_filename_component(image_name ${KEL_FIRMWARE_IMAGE} NAME_WLE)
install(FILES ${image_dir}/${image_name}.elf ${image_dir}/${image_name}.bin ${image_dir}/${image_name}.map
        DESTINATION ${KEL_INSTALL_DATA_DIR}/image)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/scenarios ${CMAKE_SOURCE_DIR}/campaigns DESTINATION ${KEL_INSTALL_DATA_DIR}
        FILES_MATCHING PATTERN "*.json" PATTERN "*.transcript")
install(FILES ${KEL_MAN_PAGE} DESTINATION share/man/man1)
# The manual as the source tree holds it, README.md beside docs/, so that its links between
# pages and to its pictures hold where it is installed (tests/docs/links_test checks them).
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/tqb710)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION share/doc/tqb710/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
install(FILES ${CMAKE_SOURCE_DIR}/completion/tqb710-sim.bash DESTINATION share/bash-completion/completions
        RENAME tqb710-sim)
