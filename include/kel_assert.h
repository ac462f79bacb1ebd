/* Argument checks of the drivers and the runtime. A failed check tells the optional
 * callback where it happened and then, with Kel_AssertWait set (the default), stops the
 * core; only with Kel_AssertWait cleared does the checking function return early. */
#pragma once

#include "kel_types.h"

#define KEL_ASSERT_NONE 0U
#define KEL_ASSERT_OCCURRED 1U

typedef void (*Kel_AssertCallback)(const char8 *File, s32 Line);

/* Result of the last check: KEL_ASSERT_NONE or KEL_ASSERT_OCCURRED. */
extern u32 Kel_AssertStatus;
/* Non-zero: a failed check stops the core. */
extern s32 Kel_AssertWait;

void Kel_Assert(const char8 *File, s32 Line);
void Kel_AssertSetCallback(Kel_AssertCallback Routine);

/* The file name without its directories: the text after the last '/', else after the last
 * '\', else the whole path. Evaluated at compile time for __FILE__, so the image keeps the
 * full paths only where they are already needed. */
constexpr const char8 *Kel_FileName(const char8 *Path)
{
    const char8 *AfterSlash = nullptr;
    const char8 *AfterBackslash = nullptr;
    for (const char8 *Cursor = Path; *Cursor != '\0'; ++Cursor) {
        if (*Cursor == '/') {
            AfterSlash = Cursor + 1;
        } else if (*Cursor == '\\') {
            AfterBackslash = Cursor + 1;
        }
    }
    if (AfterSlash != nullptr) {
        return AfterSlash;
    }
    return (AfterBackslash != nullptr) ? AfterBackslash : Path;
}

#define __FILENAME__ (Kel_FileName(__FILE__))

/* The checking function returns (nothing, or 0) after a failed check when Kel_Assert comes
 * back, that is when Kel_AssertWait is 0. Expression is evaluated once. */
#define Kel_AssertVoid(Expression)                  \
    do {                                            \
        if (Expression) {                           \
            Kel_AssertStatus = KEL_ASSERT_NONE;     \
        } else {                                    \
            Kel_Assert(__FILENAME__, __LINE__);     \
            Kel_AssertStatus = KEL_ASSERT_OCCURRED; \
            return;                                 \
        }                                           \
    } while (0)

#define Kel_AssertNonvoid(Expression)               \
    do {                                            \
        if (Expression) {                           \
            Kel_AssertStatus = KEL_ASSERT_NONE;     \
        } else {                                    \
            Kel_Assert(__FILENAME__, __LINE__);     \
            Kel_AssertStatus = KEL_ASSERT_OCCURRED; \
            return 0;                               \
        }                                           \
    } while (0)

#define Kel_AssertVoidAlways()                  \
    do {                                        \
        Kel_Assert(__FILENAME__, __LINE__);     \
        Kel_AssertStatus = KEL_ASSERT_OCCURRED; \
        return;                                 \
    } while (0)

#define Kel_AssertNonvoidAlways()               \
    do {                                        \
        Kel_Assert(__FILENAME__, __LINE__);     \
        Kel_AssertStatus = KEL_ASSERT_OCCURRED; \
        return 0;                               \
    } while (0)
