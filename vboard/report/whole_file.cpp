// Whole-or-nothing files: a temporary file in the same folder, renamed over the target.
#include "report/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vboard {

namespace {

// A caller may ask why_unwritable for a reason first, then constructs a WholeFile, writes through
// its stream and calls commit, as write_whole_file does in one go. The content stays under the
// temporary name until commit renames it, and committed_ tells the destructor whether that name
// must still be removed. folder_of gives the check and the constructor the same folder:
// "out/run.json" gives "out", a bare "run.json" gives ".".
std::string folder_of(const std::string &path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

} // namespace

std::optional<std::string> why_unwritable(const std::string &path)
{
    if (path.empty())
        return "no file name";
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return "is a folder";
        // rename asks for rights on the folder, not on the file it replaces, so a read-only target
        // has to be caught here.
        if (::access(path.c_str(), W_OK) != 0)
            return std::string("cannot be written (") + std::strerror(errno) + ")";
    }
    const std::string folder = folder_of(path);
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "cannot be written: its folder " + folder + " does not exist";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "cannot be written: its folder " + folder + " takes no new files (" + std::strerror(errno) + ")";
    return std::nullopt;
}

WholeFile::WholeFile(std::string path) : path_(std::move(path))
{
    const std::string name = std::filesystem::path(path_).filename().string();
    // Staying in the target's folder keeps the rename within one file system, which it cannot
    // cross. For "out/run.json" the pattern is "out/.run.json.XXXXXX", whose X's mkstemp
    // overwrites in place.
    std::string pattern = folder_of(path_) + "/." + name + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error(std::string("cannot be written (") + std::strerror(errno) + ")");
    // mkstemp makes the file private; a report gets the permissions of any new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    temporary_ = pattern;
    stream_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!stream_) {
        // No destructor runs for an object whose constructor throws, so the temporary file is
        // removed here.
        std::remove(temporary_.c_str());
        throw std::runtime_error("cannot be written");
    }
}

WholeFile::~WholeFile()
{
    if (!committed_) {
        stream_.close();
        std::remove(temporary_.c_str());
    }
}

void WholeFile::commit()
{
    stream_.flush();
    // Taken after the flush, so that a failure of any earlier write counts too. Either throw below
    // leaves committed_ false, and the destructor then removes the temporary file.
    const bool written = static_cast<bool>(stream_);
    stream_.close();
    if (!written || stream_.fail())
        throw std::runtime_error("cannot be written (the disk may be full)");
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
        throw std::runtime_error(std::string("cannot be written (") + std::strerror(errno) + ")");
    committed_ = true;
}

void write_whole_file(const std::string &path, const std::string &content)
{
    WholeFile file(path);
    file.stream() << content;
    file.commit();
}

} // namespace vboard
