// Files that appear whole or not at all: a report that a CI dashboard parses must never be
// found empty or cut short because the run was interrupted or the disk filled up.
#pragma once

#include <fstream>
#include <optional>
#include <string>

namespace vboard {

// Why `path` could not be written by a later WholeFile, or nothing when it could: its
// folder must exist and take new files, and the path must not be a folder or a file that
// cannot be written. Nothing is created.
std::optional<std::string> why_unwritable(const std::string &path);

// Written to a temporary file beside `path`, which commit() renames into place; dropped
// uncommitted, the temporary file goes and `path` stays as it was.
class WholeFile {
public:
    // Throws std::runtime_error saying why the temporary file cannot be made.
    explicit WholeFile(std::string path);
    ~WholeFile();
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    std::ostream &stream() { return stream_; }
    // Throws std::runtime_error saying why the file could not be completed.
    void commit();

private:
    std::string path_;
    std::string temporary_;
    std::ofstream stream_;
    bool committed_ = false;
};

// Writes `content` to `path` as a WholeFile; throws std::runtime_error saying why not.
void write_whole_file(const std::string &path, const std::string &content);

} // namespace vboard
