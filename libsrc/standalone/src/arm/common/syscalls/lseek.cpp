/* C library seek hook: the console cannot seek. */
#include <errno.h>
#include <unistd.h>

static_assert(ESPIPE == 29, "illegal seek is reported as error number 29");

extern "C" {

off_t _lseek(int fd, off_t offset, int whence);

off_t _lseek(int fd, off_t offset, int whence)
{
    (void)fd;
    (void)offset;
    (void)whence;
    errno = ESPIPE;
    return -1;
}

off_t lseek(int fd, off_t offset, int whence)
{
    return _lseek(fd, offset, whence);
}

} /* extern "C" */
