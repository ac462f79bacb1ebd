// Files the tests write for the virtual board to read, and paths for what it writes: in the
// temporary folder, each name prefixed with the test program's process id, so test programs
// running side by side never share one.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

inline std::string temp_path(const std::string &name)
{
    return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name)).string();
}

// `content` written, as it is, to temp_path(name); returns that path.
inline std::string write_temp_file(const std::string &name, const std::string &content)
{
    const std::string path = temp_path(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}
