/* C library output hook: bytes go to the console, every line feed after a carriage
 * return. The firmware itself prints through kel_printf; this serves library calls. */
#include <unistd.h>

#include "kel_printf.h"
#include "kel_types.h"

extern "C" {

ssize_t _write(int fd, const void *buf, size_t nbytes);

ssize_t _write(int fd, const void *buf, size_t nbytes)
{
    (void)fd;
    /* A count that does not fit the signed result is handed back as it reads there. */
    const ssize_t Count = static_cast<ssize_t>(nbytes);
    if (Count <= 0) {
        return Count;
    }
    if (buf != nullptr) {
        const char8 *Bytes = static_cast<const char8 *>(buf);
        for (ssize_t Index = 0; Index < Count; ++Index) {
            if (Bytes[Index] == '\n') {
                outbyte('\r');
            }
            outbyte(Bytes[Index]);
        }
    }
    return Count;
}

ssize_t write(int fd, const void *buf, size_t nbytes)
{
    return _write(fd, buf, nbytes);
}

} /* extern "C" */
