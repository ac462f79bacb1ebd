// The axes of a campaign's grids: its varied paths, a list value of equal-length lists of
// numbers or names split into one axis per element (a pair of shorted address lines
// becomes line against line), each value's label, and some of an axis's values in words.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vboard::campaign {

struct Axis {
    std::string vary_path;          // the key in `vary`
    std::optional<size_t> element;  // an element of the varied lists
    std::string path;               // full: "ddr.faults[0].bits[1]"
    std::string name;               // short: "bits[1]"
    std::vector<nlohmann::json> values; // distinct
    std::vector<std::string> labels;
    bool abbreviated = false; // a label is not the value's full text: the legend gives it
    std::map<std::string, size_t> index; // value.dump() -> position

    // The record's value on this axis: null where it has none.
    nlohmann::json value_in(const nlohmann::ordered_json &record) const;
    // Its position among `values`.
    std::optional<size_t> index_in(const nlohmann::ordered_json &record) const;
    bool numeric() const;
};

// The axes of a campaign's definition: those of its varied paths with two values or more.
std::vector<Axis> axes_of(const nlohmann::ordered_json &definition);

// The values of one axis among some runs, as short as says them: "bit 0-31",
// "faults[0]: after=program kind=never_ready nth 12 values from 1 to 512".
std::string axis_values_text(const Axis &a, const std::set<size_t> &indices);

// The same without the axis's name.
std::string axis_values_body(const Axis &a, const std::set<size_t> &indices);

} // namespace vboard::campaign
