// Strict reading of one scenario object: a handler per key, any other key, a wrong type or
// a value out of range is a UsageError that names the key's full path ("rtc.start").
// Each device model reads its own section with it, beside its code.
#pragma once

#include "input/usage_error.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vboard {

class ScenarioReader {
public:
    using json = nlohmann::json;
    using Field = std::function<void(const json &, const std::string &)>;

    // `origin` names the source in messages ("scenario x.json").
    explicit ScenarioReader(std::string origin) : origin_(std::move(origin)) {}

    [[noreturn]] void fail(const std::string &key, const std::string &what) const;

    // Reads each key of an object with its field handler; an unknown key is an error.
    void object(const json &value, const std::string &key, const std::map<std::string, Field> &fields) const;
    // Calls `item` for each element of a list, with the element's path ("key[2]").
    void list(const json &value, const std::string &key, const std::string &what, const Field &item) const;

    bool boolean(const json &value, const std::string &key) const;
    std::string text(const json &value, const std::string &key) const;
    // A whole number, as a JSON integer or as a string in decimal, 0x or 0b notation.
    uint64_t number(const json &value, const std::string &key, uint64_t max) const;
    static constexpr double kMaxSeconds = 1e9;
    double seconds(const json &value, const std::string &key, bool zero_allowed) const;
    std::vector<uint32_t> words(const json &value, const std::string &key) const;

    const std::string &origin() const { return origin_; }

private:
    std::string origin_;
};

} // namespace vboard
