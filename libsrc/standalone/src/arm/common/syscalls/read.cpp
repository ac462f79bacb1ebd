/* C library input hook: bytes from the console up to the end of a line. */
#include <unistd.h>

#include "kel_printf.h"
#include "kel_types.h"

extern "C" {

ssize_t _read(int fd, void *buf, size_t nbytes);

ssize_t _read(int fd, void *buf, size_t nbytes)
{
    (void)fd;
    if (buf == nullptr) {
        return 0;
    }
    char8 *Bytes = static_cast<char8 *>(buf);
    size_t Stored = 0U;
    while (Stored < nbytes) {
        const char8 Byte = inbyte();
        Bytes[Stored] = Byte;
        ++Stored;
        /* The line ends with its terminator stored, whichever of the two it is. */
        if ((Byte == '\n') || (Byte == '\r')) {
            break;
        }
    }
    return static_cast<ssize_t>(Stored);
}

ssize_t read(int fd, void *buf, size_t nbytes)
{
    return _read(fd, buf, nbytes);
}

} /* extern "C" */
