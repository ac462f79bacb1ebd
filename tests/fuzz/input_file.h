// A fuzz input as a file the virtual board opens by name, as it opens a user's scenario or
// image: an anonymous in-memory file, rewritten for each input, reached through
// /proc/self/fd, so the targets check the very reading path the CLI takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

class InputFile {
public:
    explicit InputFile(const char *name) : fd_(memfd_create(name, 0))
    {
        if (fd_ < 0)
            throw std::runtime_error("memfd_create failed");
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~InputFile() { close(fd_); }
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // Replaces the file's content with `size` bytes at `data`; returns its path.
    const std::string &hold(const uint8_t *data, size_t size)
    {
        if (ftruncate(fd_, 0) != 0 || (size > 0 && pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)))
            throw std::runtime_error("cannot write the fuzz input");
        return path_;
    }

private:
    int fd_;
    std::string path_;
};
