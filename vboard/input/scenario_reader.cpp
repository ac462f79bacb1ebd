// Strict reading of scenario objects.
#include "input/scenario_reader.h"

#include "input/numbers.h"

#include <optional>

namespace vboard {

// Checks JSON values against the type and range a caller expects and returns them as plain C++
// values. Objects and lists hand each element to a callback together with its path, so nested
// sections are read by handlers that call back into the reader, and an error deep inside still
// names its place. Every refusal leaves as a UsageError, so a method that returns has a valid
// value.
void ScenarioReader::fail(const std::string &key, const std::string &what) const
{
    throw UsageError(origin_ + ": '" + key + "' " + what);
}

void ScenarioReader::object(const json &value, const std::string &key, const std::map<std::string, Field> &fields) const
{
    if (!value.is_object())
        fail(key, "must be an object");
    for (const auto &[name, item] : value.items()) {
        // The outermost object is read with an empty key, which keeps a leading dot out of the
        // path: "rtc" there, then "rtc.start" one level down.
        const std::string path = key.empty() ? name : key + "." + name;
        const auto it = fields.find(name);
        if (it == fields.end())
            throw UsageError(origin_ + ": unknown key '" + path + "'");
        it->second(item, path);
    }
}

void ScenarioReader::list(const json &value, const std::string &key, const std::string &what, const Field &item) const
{
    if (!value.is_array())
        fail(key, "must be a list of " + what);
    for (size_t i = 0; i < value.size(); ++i)
        item(value[i], key + "[" + std::to_string(i) + "]");
}

bool ScenarioReader::boolean(const json &value, const std::string &key) const
{
    if (!value.is_boolean())
        fail(key, "must be true or false");
    return value.get<bool>();
}

std::string ScenarioReader::text(const json &value, const std::string &key) const
{
    if (!value.is_string())
        fail(key, "must be a string");
    return value.get<std::string>();
}

uint64_t ScenarioReader::number(const json &value, const std::string &key, uint64_t max) const
{
    std::optional<uint64_t> n;
    // The JSON parser stores a whole number without a sign as unsigned, so -1 and 1.0 match
    // neither branch, leave n empty and fail below.
    if (value.is_number_unsigned())
        n = value.get<uint64_t>() <= max ? std::optional(value.get<uint64_t>()) : std::nullopt;
    else if (value.is_string())
        n = parse_number(value.get<std::string>(), max);
    if (!n)
        fail(key, "must be a whole number from 0 to " + std::to_string(max));
    return *n;
}

double ScenarioReader::seconds(const json &value, const std::string &key, bool zero_allowed) const
{
    // As whole numbers, times may be written as strings: "10", "0.5".
    std::optional<double> s;
    if (value.is_number())
        s = value.get<double>() >= 0 && value.get<double>() <= kMaxSeconds ? std::optional(value.get<double>()) : std::nullopt;
    else if (value.is_string())
        s = parse_seconds(value.get<std::string>(), kMaxSeconds);
    // The empty case is tested first, as *s may only be read when there is a value.
    if (!s || (!zero_allowed && *s == 0))
        fail(key, std::string(zero_allowed ? "must be a number of 0 or more" : "must be a number above 0") +
                      ", at most 1000000000 (a number, or a decimal string such as \"0.5\")");
    return *s;
}

std::vector<uint32_t> ScenarioReader::words(const json &value, const std::string &key) const
{
    std::vector<uint32_t> out;
    // The limit of 0xFFFFFFFF makes the cast to 32 bits lossless; a larger element fails under its
    // own path, such as "key[2]".
    list(value, key, "32-bit words",
         [&](const json &item, const std::string &path) { out.push_back(static_cast<uint32_t>(number(item, path, 0xFFFFFFFF))); });
    return out;
}

} // namespace vboard
