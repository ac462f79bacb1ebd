// The scenario catalogue's names, for tests that run every catalogue scenario.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// Each scenarios/<name>.json, by name, sorted.
inline std::vector<std::string> catalogue_scenarios()
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(TQB710_CATALOGUE_DIR)) {
        if (entry.path().extension() == ".json")
            names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
