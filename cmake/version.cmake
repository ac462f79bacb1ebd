# Writes the header that tqb710-sim's --version reads, at every build, and touches it only
# when the text changes: the commit the sources come from, and whether they were changed
# since. Run as `cmake -DSOURCE_DIR=.. -DOUTPUT=.. -DVERSION=.. -P version.cmake`.
#
# A checkout asks git. A tree unpacked from `git archive` has no repository, but git wrote
# the commit into cmake/archived_commit as it made the archive (export-subst in
# .gitattributes); a tree from neither says "unknown commit".
set(commit "")
if(EXISTS ${SOURCE_DIR}/.git)
    execute_process(COMMAND git -C ${SOURCE_DIR} describe --always --dirty --abbrev=12
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
        set(commit "")
    endif()
endif()
if(commit STREQUAL "" AND EXISTS ${SOURCE_DIR}/cmake/archived_commit)
    file(STRINGS ${SOURCE_DIR}/cmake/archived_commit archived LIMIT_COUNT 1)
    if(archived MATCHES "^[0-9a-f]+$")
        string(SUBSTRING "${archived}" 0 12 commit)
    endif()
endif()
if(commit STREQUAL "")
    set(commit "unknown commit")
endif()
set(text "// Made by cmake/version.cmake at build time.\n#pragma once\n#define KEL_VERSION \"${VERSION}\"\n#define KEL_SOURCE_COMMIT \"${commit}\"\n")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
    file(WRITE ${OUTPUT} "${text}")
endif()
