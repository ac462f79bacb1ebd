// The axes of a campaign's grids, their values' labels, and values said in a few words.
#include "campaign/campaign_axes.h"

#include "campaign/campaign_expect.h"
#include "input/numbers.h"

#include <algorithm>

namespace vboard::campaign {

namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// Null, lists and objects do not count, so a list holding one of them is not split into an axis
// per element by axes_of.
bool is_scalar(const json &v) { return v.is_number() || v.is_string() || v.is_boolean(); }

// A value as a short label: a list's elements joined, an object's values (or, where those
// do not tell the values apart, its key=value pairs).
std::string compact(const json &v, bool with_keys)
{
    // The recursion ends at value_text. {"a": 1, "b": [2, 3]} becomes "1 2,3" without keys and
    // "a=1 b=2,3" with them. The json type sorts an object's keys, so the order they were written
    // in does not show.
    if (v.is_array()) {
        std::string out;
        for (const json &e : v)
            out += (out.empty() ? "" : ",") + compact(e, with_keys);
        return out;
    }
    if (v.is_object()) {
        std::string out;
        for (const auto &[key, value] : v.items())
            out += (out.empty() ? "" : " ") + (with_keys ? key + "=" : std::string()) + compact(value, with_keys);
        return out;
    }
    return value_text(v);
}

// Counted in bytes, as std::string::size() does, so a label with non-ASCII text reaches the limit
// with fewer characters.
constexpr size_t kLongestLabel = 40;

void label_axis(Axis &a)
{
    const auto unique = [](const std::vector<std::string> &labels) {
        return std::set<std::string>(labels.begin(), labels.end()).size() == labels.size();
    };
    const auto fits = [](const std::vector<std::string> &labels) {
        return std::all_of(labels.begin(), labels.end(), [](const std::string &l) { return l.size() <= kLongestLabel; });
    };
    // An object's values alone, unless they do not tell the values apart; then with their
    // keys; then, too long, numbers. The legend gives the full value of any but the keyed
    // labels of flat objects, which say it all.
    bool keyed = false;
    // {"bit": 1} and {"line": 1} both give "1" in the first pass, so the second makes them "bit=1"
    // and "line=1". The loop leaves the last attempt in a.labels, which is why the test is
    // repeated after it.
    for (const bool with_keys : {false, true}) {
        a.labels.clear();
        for (const json &v : a.values)
            a.labels.push_back(compact(v, with_keys));
        keyed = with_keys;
        if (unique(a.labels) && fits(a.labels))
            break;
    }
    if (!unique(a.labels) || !fits(a.labels)) {
        // Numbers start at 1 for the reader, while the positions in a.index start at 0: "#1" is
        // a.values[0].
        for (size_t i = 0; i < a.labels.size(); ++i)
            a.labels[i] = "#" + std::to_string(i + 1);
        a.abbreviated = true;
        return;
    }
    const auto flat = [](const json &v) {
        return v.is_object() && std::all_of(v.begin(), v.end(), [](const json &e) { return is_scalar(e); });
    };
    for (size_t i = 0; i < a.values.size(); ++i) {
        // One label that leaves something out is enough to mark the whole axis as abbreviated.
        const bool says_it_all = a.labels[i] == value_text(a.values[i]) || (keyed && flat(a.values[i]));
        a.abbreviated = a.abbreviated || !says_it_all;
    }
}

std::string short_name(const std::string &path)
{
    // "ospi.fault.bit" gives "bit", and a path without a dot is returned whole. The element's
    // suffix survives: "cpu.pair[1]" gives "pair[1]".
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}


// Whole numbers as "1-3, 7", or "12 values from 1 to 512" when there are many gaps.
std::string numbers_text(std::vector<uint64_t> n)
{
    // Ranges can only be found in ascending values without repeats. 7, 2, 1, 3 makes two parts, 1
    // to 3 and 7; the powers of two from 1 to 512 make more than six, so they are summed up as "10
    // values from 1 to 512".
    std::sort(n.begin(), n.end());
    n.erase(std::unique(n.begin(), n.end()), n.end());
    const std::vector<std::string> parts = consecutive_ranges(n, "\u2013");
    if (parts.size() > 6)
        return std::to_string(n.size()) + " values from " + std::to_string(n.front()) + " to " + std::to_string(n.back());
    std::string out;
    for (const std::string &p : parts)
        out += (out.empty() ? "" : ", ") + p;
    return out;
}

std::string texts_text(const std::vector<std::string> &texts)
{
    constexpr size_t kShown = 8;
    std::string out;
    for (size_t i = 0; i < texts.size() && i < kShown; ++i)
        out += (i == 0 ? "" : ", ") + texts[i];
    if (texts.size() > kShown)
        out += " and " + std::to_string(texts.size() - kShown) + " more";
    return out;
}

} // namespace

json Axis::value_in(const ojson &record) const
{
    const auto &values_of_run = record.at("values");
    if (!values_of_run.contains(vary_path))
        return nullptr;
    // Going through text turns the ordered JSON of the record into the key-sorted kind that
    // axes_of uses for the axis's values. Without it, an object written with its keys in another
    // order would dump differently and index_in would not find it.
    json v = json::parse(values_of_run.at(vary_path).dump());
    if (element)
        return v.is_array() && *element < v.size() ? v[*element] : json(nullptr);
    return v;
}

std::optional<size_t> Axis::index_in(const ojson &record) const
{
    const auto it = index.find(value_in(record).dump());
    return it == index.end() ? std::nullopt : std::optional<size_t>(it->second);
}

bool Axis::numeric() const
{
    return std::all_of(values.begin(), values.end(), [](const json &v) { return v.is_number_unsigned() || v.is_number_integer(); });
}

std::vector<Axis> axes_of(const ojson &definition)
{
    std::vector<Axis> axes;
    for (const auto &[path, list] : definition.at("vary").items()) {
        const json values = json::parse(list.dump());
        // A path with a single value does not vary, so it gives no axis.
        if (values.size() < 2)
            continue;
        // Lists of 2 to 4 numbers or names, all of one length: an axis per element.
        const size_t length = values[0].is_array() ? values[0].size() : 0;
        const bool split = length >= 2 && length <= 4 && std::all_of(values.begin(), values.end(), [&](const json &v) {
            return v.is_array() && v.size() == length && std::all_of(v.begin(), v.end(), is_scalar);
        });
        if (split) {
            // [[0, 1], [0, 2], [1, 1]] gives one axis with the values 0 and 1 and another with 1
            // and 2. An element that is the same in all the lists has one distinct value and is
            // dropped below.
            for (size_t e = 0; e < length; ++e) {
                Axis a{path, e, path + "[" + std::to_string(e) + "]", {}, {}, {}, false, {}};
                std::vector<json> seen;
                for (const json &v : values) {
                    if (std::find(seen.begin(), seen.end(), v[e]) == seen.end())
                        seen.push_back(v[e]);
                }
                // Only an element made up of numbers is sorted; names keep the order in which they
                // first appear.
                if (std::all_of(seen.begin(), seen.end(), [](const json &v) { return v.is_number(); }))
                    std::sort(seen.begin(), seen.end());
                a.values = seen;
                if (a.values.size() >= 2)
                    axes.push_back(std::move(a));
            }
            continue;
        }
        Axis a{path, std::nullopt, path, {}, {}, {}, false, {}};
        for (const json &v : values) {
            if (std::find(a.values.begin(), a.values.end(), v) == a.values.end())
                a.values.push_back(v);
        }
        axes.push_back(std::move(a));
    }
    // Labels and positions are made last because both depend on the final, deduplicated order of
    // a.values. The key is the value's dump, the same text index_in builds from a record.
    for (Axis &a : axes) {
        label_axis(a);
        for (size_t i = 0; i < a.values.size(); ++i)
            a.index.emplace(a.values[i].dump(), i);
        a.name = short_name(a.path);
    }
    for (Axis &a : axes) {
        // The comparison works from the paths and not from a.name, which this loop is changing:
        // with "rtc.fault" and "gic.fault", renaming the first must not make the second look
        // unique.
        const bool shared = std::count_if(axes.begin(), axes.end(), [&](const Axis &b) { return short_name(b.path) == short_name(a.path); }) > 1;
        if (shared)
            a.name = a.path;
    }
    return axes;
}

std::string axis_values_text(const Axis &a, const std::set<size_t> &indices)
{
    // Returning here also protects the dereference of begin() below. The indices given must be
    // positions in a.values.
    if (indices.empty())
        return a.name + " none";
    const bool objects = a.values[*indices.begin()].is_object();
    return a.name + (objects ? ": " : " ") + axis_values_body(a, indices);
}

std::string axis_values_body(const Axis &a, const std::set<size_t> &indices)
{
    std::vector<json> values;
    for (const size_t i : indices)
        values.push_back(a.values[i]);
    if (a.numeric()) {
        std::vector<uint64_t> n;
        for (const json &v : values)
            n.push_back(v.get<uint64_t>());
        return numbers_text(n);
    }
    // A single object is left to the labels at the end, since a summary key by key only helps when
    // there are several to compare.
    if (std::all_of(values.begin(), values.end(), [](const json &v) { return v.is_object(); }) && values.size() > 1) {
        std::vector<std::string> keys;
        for (const json &v : values) {
            for (const auto &[key, value] : v.items()) {
                if (std::find(keys.begin(), keys.end(), key) == keys.end())
                    keys.push_back(key);
            }
        }
        std::string out;
        for (const std::string &key : keys) {
            std::vector<json> seen;
            size_t holding = 0;
            for (const json &v : values) {
                if (!v.contains(key))
                    continue;
                ++holding;
                if (std::find(seen.begin(), seen.end(), v.at(key)) == seen.end())
                    seen.push_back(v.at(key));
            }
            const bool everywhere = holding == values.size();
            const std::string in = everywhere ? "" : " (in " + std::to_string(holding) + ")";
            std::string part;
            if (seen.size() == 1 && everywhere) {
                part = key + "=" + compact(seen[0], true);
            } else if (std::all_of(seen.begin(), seen.end(), [](const json &v) { return v.is_number_unsigned(); })) {
                std::vector<uint64_t> n;
                for (const json &v : seen)
                    n.push_back(v.get<uint64_t>());
                part = key + " " + numbers_text(n) + in;
            } else {
                std::vector<std::string> texts;
                for (const json &v : seen)
                    texts.push_back(compact(v, true));
                part = key + " " + texts_text(texts) + in;
            }
            out += (out.empty() ? "" : "; ") + part;
        }
        return out;
    }
    std::vector<std::string> texts;
    // On an axis whose labels are numbers this yields texts such as "#2", which the reader has to
    // look up in the legend.
    for (const size_t i : indices)
        texts.push_back(a.labels[i]);
    return texts_text(texts);
}

} // namespace vboard::campaign
