# Writes the header that tqb710-sim's --version reads, at every build, and touches it only
# when the text changes: the commit the sources come from, and whether they were changed
# since. Run as `cmake -DSOURCE_DIR=.. -DOUTPUT=.. -DVERSION=.. -P version.cmake`.
execute_process(COMMAND git -C ${SOURCE_DIR} describe --always --dirty --abbrev=12
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR commit STREQUAL "")
    set(commit "unknown commit")
endif()
set(text "// Made by cmake/version.cmake at build time.\n#pragma once\n#define KEL_VERSION \"${VERSION}\"\n#define KEL_SOURCE_COMMIT \"${commit}\"\n")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
    file(WRITE ${OUTPUT} "${text}")
endif()
