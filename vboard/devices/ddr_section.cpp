// Scenario section "ddr": {"faults": [{"kind": ..., ...}, ...]}.
#include "devices/ddr.h"
#include "input/numbers.h"

#include "input/scenario_reader.h"

#include <cstdio>
#include <map>
#include <optional>

namespace vboard {

namespace {

using json = nlohmann::json;

// Address lines that a short may join: those of a 32-bit word (not the byte lanes) that
// keep an address inside region 0's 2 GiB, and so inside either region.
constexpr unsigned kLowestLine = 2;
constexpr unsigned kHighestLine = 30;

// Names match exactly, case included. A new kind also needs its name in both messages of
// read_fault and a case in each of its switches.
const std::map<std::string, DdrFault::Kind> &kinds()
{
    static const std::map<std::string, DdrFault::Kind> names = {
        {"stuck_bit", DdrFault::Kind::StuckBit},     {"shorted_address_bits", DdrFault::Kind::ShortedAddressBits},
        {"uncached_only", DdrFault::Kind::UncachedOnly}, {"dead", DdrFault::Kind::Dead},
        {"no_response", DdrFault::Kind::NoResponse},
    };
    return names;
}

// The region holding `address`, or none.
std::optional<unsigned> region_of(uint64_t address)
{
    for (unsigned i = 0; i < Ddr::kRegions.size(); ++i) {
        // The subtraction is unsigned, so an address below the base wraps to a huge value and one
        // comparison checks both ends. 0x80000000 is refused by region 0, being equal to its size,
        // and by region 1, where it wraps to 0xFFFFFFF880000000.
        if (address - Ddr::kRegions[i].base < Ddr::kRegions[i].size)
            return i;
    }
    return std::nullopt;
}

uint64_t word_address(const ScenarioReader &r, const json &v, const std::string &key)
{
    const uint64_t address = r.number(v, key, UINT64_MAX);
    if (!region_of(address) || address % 4 != 0) {
        std::string regions;
        // The upper end shown is the last whole word, not the last byte: 0x7FFFFFFC for region 0
        // and 0x97FFFFFFC for region 1.
        for (const Ddr::Range &region : Ddr::kRegions)
            regions += (regions.empty() ? "" : " or ") + hex(region.base) + " to " + hex(region.base + region.size - 4);
        r.fail(key, "must be the address of a 32-bit word in DDR (" + regions + ")");
    }
    return address;
}

// Works in two passes: the first switch reads the fields that belong to the kind, the second
// checks that the required ones came and that they fit together. Dereferencing an optional after
// its check relies on r.fail not returning.
DdrFault read_fault(const ScenarioReader &r, const json &v, const std::string &key)
{
    if (!v.is_object())
        r.fail(key, "must be an object with a \"kind\"");
    if (!v.contains("kind"))
        r.fail(key, "needs a \"kind\": stuck_bit, shorted_address_bits, uncached_only, dead or no_response");
    const std::string name = r.text(v.at("kind"), key + ".kind");
    const auto kind = kinds().find(name);
    if (kind == kinds().end())
        r.fail(key + ".kind", "must be stuck_bit, shorted_address_bits, uncached_only, dead or no_response");

    DdrFault f;
    f.kind = kind->second;
    // Optional, so that a missing field differs from a given 0: a stuck bit with "value" 0 is
    // valid, one without "value" is refused.
    std::optional<uint64_t> from, to, bit, value, address, xor_mask;
    std::optional<std::vector<uint32_t>> lines;
    using Field = ScenarioReader::Field;
    // The kind was read above, since it decides which fields follow; here the key is only listed,
    // with nothing left to do.
    const Field kind_field = [](const json &, const std::string &) {};
    const Field from_field = [&](const json &x, const std::string &k) { from = word_address(r, x, k); };
    const Field to_field = [&](const json &x, const std::string &k) { to = word_address(r, x, k); };
    switch (f.kind) {
    case DdrFault::Kind::StuckBit:
        r.object(v, key, {{"kind", kind_field}, {"from", from_field}, {"to", to_field},
                          {"bit", [&](const json &x, const std::string &k) { bit = r.number(x, k, 31); }},
                          {"value", [&](const json &x, const std::string &k) { value = r.number(x, k, 1); }}});
        break;
    case DdrFault::Kind::ShortedAddressBits:
        r.object(v, key, {{"kind", kind_field}, {"bits", [&](const json &x, const std::string &k) { lines = r.words(x, k); }}});
        break;
    case DdrFault::Kind::UncachedOnly:
        r.object(v, key, {{"kind", kind_field},
                          {"address", [&](const json &x, const std::string &k) { address = word_address(r, x, k); }},
                          {"xor", [&](const json &x, const std::string &k) { xor_mask = r.number(x, k, 0xFFFFFFFF); }}});
        break;
    case DdrFault::Kind::Dead:
    case DdrFault::Kind::NoResponse:
        r.object(v, key, {{"kind", kind_field}, {"from", from_field}, {"to", to_field}});
        break;
    }

    const auto need = [&](bool present, const char *field) {
        if (!present)
            r.fail(key, "needs \"" + std::string(field) + "\" for kind " + name);
    };
    switch (f.kind) {
    case DdrFault::Kind::StuckBit:
    case DdrFault::Kind::Dead:
    case DdrFault::Kind::NoResponse:
        need(from.has_value(), "from");
        f.from = *from;
        // Without "to" the fault covers the single word at "from". Both ends are word addresses,
        // so 0x1000 to 0x1004 means two words.
        f.to = to.value_or(*from);
        // word_address has already placed both ends in some region, so this comparison refuses a
        // range that spans the gap: 0x7FFFFFFC to 0x800000000 starts in region 0 and ends in
        // region 1.
        if (f.to < f.from || region_of(f.to) != region_of(f.from))
            r.fail(key + ".to", "must not lie below \"from\" and must be in the same DDR region");
        if (f.kind == DdrFault::Kind::StuckBit) {
            need(bit.has_value(), "bit");
            need(value.has_value(), "value");
            f.bit = static_cast<unsigned>(*bit);
            f.value = static_cast<unsigned>(*value);
        }
        break;
    case DdrFault::Kind::ShortedAddressBits:
        need(lines.has_value(), "bits");
        if (lines->size() != 2 || (*lines)[0] == (*lines)[1] || (*lines)[0] < kLowestLine || (*lines)[0] > kHighestLine ||
            (*lines)[1] < kLowestLine || (*lines)[1] > kHighestLine)
            r.fail(key + ".bits", "must be two different address lines from " + std::to_string(kLowestLine) + " to " +
                                      std::to_string(kHighestLine));
        f.lines[0] = (*lines)[0];
        f.lines[1] = (*lines)[1];
        break;
    case DdrFault::Kind::UncachedOnly:
        need(address.has_value(), "address");
        need(xor_mask.has_value(), "xor");
        if (*xor_mask == 0)
            r.fail(key + ".xor", "must not be 0: the word would read right");
        // Both ends are the same word, so the range test shared by the fault kinds matches just
        // this one.
        f.from = f.to = *address;
        f.xor_mask = static_cast<uint32_t>(*xor_mask);
        break;
    }
    return f;
}

} // namespace

DdrConfig read_ddr_section(const ScenarioReader &r, const json &value, const std::string &key)
{
    DdrConfig config;
    // Without "faults" the list stays empty, which means healthy memory. Scenario order is kept
    // and matters where faults overlap: a dead range listed after an uncached_only word overwrites
    // its flipped bits, listed before it the flip acts on the inverted word.
    r.object(value, key, {{"faults", [&](const json &v, const std::string &k) {
                               r.list(v, k, "fault objects",
                                      [&](const json &item, const std::string &path) { config.faults.push_back(read_fault(r, item, path)); });
                           }}});
    return config;
}

} // namespace vboard
