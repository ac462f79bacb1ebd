// Scenario section "gic".
#include "gic_v3.h"

#include "input/numbers.h"

namespace vboard {

namespace {

using json = nlohmann::json;

// An affinity as Aff2.Aff1.Aff0 in bits 23:0.
constexpr uint64_t kAffinityMax = 0xFFFFFF;
// Routing register bits 31 (any-core mode) and 23:0 (affinity); 30:24 are reserved.
constexpr uint32_t kRoutingReserved = 0x7F000000;

// Accepts 0x80000000 (any-core mode) and 0x100 (core 0 of cluster 1), but 0x01000000 fails on a
// reserved bit.
uint32_t routing_value(const ScenarioReader &r, const nlohmann::json &value, const std::string &key)
{
    const auto route = static_cast<uint32_t>(r.number(value, key, 0xFFFFFFFF));
    if ((route & kRoutingReserved) != 0)
        r.fail(key, "sets reserved bits 30:24 of the routing register: affinity in bits 23:0, any-core mode in bit 31");
    return route;
}

} // namespace

// Starts from the defaults of GicConfig, and each handler overwrites only its own field.
GicConfig read_gic_section(const ScenarioReader &r, const nlohmann::json &value, const std::string &key)
{
    GicConfig c;
    r.object(value, key, {
        {"distributor_enabled", [&](const json &x, const std::string &k) { c.distributor_enabled = r.boolean(x, k); }},
        {"routing",
         [&](const json &x, const std::string &k) {
             if (!x.is_object())
                 r.fail(k, "must map shared interrupt numbers to routing values");
             for (const auto &[id_text, route] : x.items()) {
                 const std::string path = k + "." + id_text;
                 const std::optional<uint64_t> id = parse_number(id_text, GicV3::kInterrupts - 1);
                 // The lower bound matters to the GicV3 constructor, which subtracts 32 from the
                 // id to index its arrays: 31 would wrap around.
                 if (!id || *id < GicV3::kFirstSpi)
                     r.fail(path, "names no shared interrupt: they are numbered 32 to 287");
                 // Should two key texts parse to the same number, the later one visited wins.
                 c.routing[static_cast<unsigned>(*id)] = routing_value(r, route, path);
             }
         }},
        {"frames",
         [&](const json &x, const std::string &k) {
             // Drops the two default cores first, as the list replaces them instead of adding to
             // them. An empty list leaves no frame serving a core, so all 16 type registers read
             // all ones.
             c.frames.clear();
             r.list(x, k, "affinities", [&](const json &item, const std::string &path) {
                 c.frames.push_back(static_cast<uint32_t>(r.number(item, path, kAffinityMax)));
             });
             if (c.frames.size() > GicV3::kFrames)
                 r.fail(k, "lists more frames than the window's " + std::to_string(GicV3::kFrames));
         }},
    });
    return c;
}

} // namespace vboard
