/* Address of the C library's error number, for code built to reach it by a call. */
#include <errno.h>

extern "C" {

int *__errno(void);

int *__errno(void)
{
    return &errno;
}

} /* extern "C" */
