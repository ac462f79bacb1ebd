// The scenario catalogue's names, for tests that run every catalogue scenario.
#pragma once

#include <gtest/gtest.h>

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

// A catalogue name as a GoogleTest parameter's name: ddr-bit-stuck as ddr_bit_stuck.
inline std::string scenario_test_name(std::string scenario)
{
    std::replace(scenario.begin(), scenario.end(), '-', '_');
    return scenario;
}

inline std::string catalogue_test_name(const testing::TestParamInfo<std::string> &info)
{
    return scenario_test_name(info.param);
}
