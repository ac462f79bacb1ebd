/* C library close hook: there are no files to close. */
extern "C" {

int _close(int fd);

int _close(int fd)
{
    (void)fd;
    return 0;
}

} /* extern "C" */
