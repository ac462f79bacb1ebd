// The scenario's "ospi" section: the flash's identification, its power-on content, its
// busy times and the faults of the flash and its controller.
#include "devices/ospi_config.h"

#include "input/numbers.h"

namespace vboard {

namespace {

using json = nlohmann::json;

// The controller's receive delay line has 128 taps (0 to 127).
constexpr uint64_t kLastTap = 127;

// Collects the identification bytes in list order, each capped at 0xFF by number(), so the cast to
// uint8_t loses nothing. The length is checked only once the whole list is read.
std::vector<uint8_t> flash_id(const ScenarioReader &r, const json &v, const std::string &key)
{
    std::vector<uint8_t> id;
    r.list(v, key, "identification bytes",
           [&](const json &item, const std::string &path) { id.push_back(static_cast<uint8_t>(r.number(item, path, 0xFF))); });
    // The test reads eight bytes; a real part answers with at least manufacturer, type
    // and density, and at most its 20-byte identification.
    if (id.size() < 3 || id.size() > 20)
        r.fail(key, "must hold 3 to 20 bytes");
    return id;
}

// Accepts the word "erased", an unsigned JSON number, or a string that parse_number can read.
// "erased" is matched first and gives 0xFF, the value of an erased flash cell.
uint8_t content(const ScenarioReader &r, const json &v, const std::string &key)
{
    if (v.is_string() && v.get<std::string>() == "erased")
        return 0xFF;
    std::optional<uint64_t> fill;
    // The type test must come before get(). A negative or fractional number is not unsigned and
    // 300 is above 0xFF, so both leave fill empty and end in the failure below.
    if (v.is_number_unsigned() && v.get<uint64_t>() <= 0xFF)
        fill = v.get<uint64_t>();
    else if (v.is_string())
        fill = parse_number(v.get<std::string>(), 0xFF);
    if (!fill)
        r.fail(key, "must be \"erased\" or a fill byte from 0 to 255");
    // The dereference relies on fail() not returning when fill is empty.
    return static_cast<uint8_t>(*fill);
}

// Maps the scenario's word to the command that sets off a never_ready fault. No value is returned
// after the last fail(), so this too depends on fail() not returning.
OspiConfig::Fault::After after_command(const ScenarioReader &r, const json &v, const std::string &key)
{
    const std::string name = r.text(v, key);
    if (name == "program")
        return OspiConfig::Fault::After::Program;
    if (name == "erase")
        return OspiConfig::Fault::After::Erase;
    if (name == "enter_4byte")
        return OspiConfig::Fault::After::Enter4Byte;
    r.fail(key, "must be \"program\", \"erase\" or \"enter_4byte\", not \"" + name + "\"");
}

// Reads a 1-based occurrence count of at most 1,000,000. Zero is refused because the controller
// keeps 0 in dma_stuck_nth_ to mean that no DMA gets stuck.
unsigned nth(const ScenarioReader &r, const json &v, const std::string &key)
{
    const uint64_t n = r.number(v, key, 1'000'000);
    if (n == 0)
        r.fail(key, "counts from 1");
    return static_cast<unsigned>(n);
}

// Works in two passes: the kind is read first and decides which further fields go into the table,
// then object() runs the table over the same JSON object. Requirements between fields are checked
// last, once all of them have been read.
OspiConfig::Fault fault(const ScenarioReader &r, const json &v, const std::string &key)
{
    using Kind = OspiConfig::Fault::Kind;
    // The contains() test must precede v["kind"] below, since indexing a const JSON object with a
    // missing key is undefined.
    if (!v.is_object() || !v.contains("kind"))
        r.fail(key, "must be an object with a \"kind\"");
    const std::string kind = r.text(v["kind"], key + ".kind");
    OspiConfig::Fault f{};
    // The kind has already been read, so its entry does nothing; it only gives the key a place in
    // the table.
    std::map<std::string, ScenarioReader::Field> fields = {{"kind", [](const json &, const std::string &) {}}};
    // These flags record presence, because the values cannot: tap 0 is a legal bound, so a 'from'
    // of 0 would look the same as a missing one.
    bool has_after = false, has_from = false, has_to = false;
    if (kind == "config_register_ignored") {
        f.kind = Kind::ConfigRegisterIgnored;
    } else if (kind == "program_ignored") {
        f.kind = Kind::ProgramIgnored;
    } else if (kind == "controller_never_idle") {
        f.kind = Kind::ControllerNeverIdle;
    } else if (kind == "never_ready") {
        f.kind = Kind::NeverReady;
        // The handlers capture f and the flags by reference and run only inside the object() call
        // below, so these locals must outlive that call.
        fields["after"] = [&](const json &x, const std::string &k) { f.after = after_command(r, x, k); has_after = true; };
        fields["nth"] = [&](const json &x, const std::string &k) { f.nth = nth(r, x, k); };
    } else if (kind == "dma_stuck") {
        f.kind = Kind::DmaStuck;
        fields["nth"] = [&](const json &x, const std::string &k) { f.nth = nth(r, x, k); };
    } else if (kind == "tap_window") {
        f.kind = Kind::TapWindow;
        fields["from"] = [&](const json &x, const std::string &k) { f.from = static_cast<unsigned>(r.number(x, k, kLastTap)); has_from = true; };
        fields["to"] = [&](const json &x, const std::string &k) { f.to = static_cast<unsigned>(r.number(x, k, kLastTap)); has_to = true; };
    } else {
        r.fail(key + ".kind", "must be one of \"config_register_ignored\", \"never_ready\", \"dma_stuck\", "
                              "\"program_ignored\", \"controller_never_idle\", \"tap_window\"; not \"" + kind + "\"");
    }
    r.object(v, key, fields);
    if (f.kind == Kind::NeverReady && !has_after)
        r.fail(key, "needs 'after': \"program\", \"erase\" or \"enter_4byte\"");
    if (f.kind == Kind::TapWindow) {
        if (!has_from || !has_to)
            r.fail(key, "needs 'from' and 'to', the first and last passing tap");
        // Both bounds are inclusive, so from 40 to 40 is a valid window of one tap, while from 41
        // to 40 is refused.
        if (f.from > f.to)
            r.fail(key + ".to", "must not be below 'from'");
    }
    return f;
}

} // namespace

bool OspiConfig::has(Fault::Kind kind) const { return find(kind) != nullptr; }

// Returns the first fault of this kind in scenario order, so a second one of the same kind is not
// found here. The pointer refers into faults and goes stale if that vector is changed.
const OspiConfig::Fault *OspiConfig::find(Fault::Kind kind) const
{
    for (const Fault &f : faults) {
        if (f.kind == kind)
            return &f;
    }
    return nullptr;
}

// Starts from the defaults of OspiConfig and overwrites just the keys that the section contains.
OspiConfig read_ospi_section(const ScenarioReader &r, const json &v, const std::string &key)
{
    OspiConfig c;
    r.object(v, key, {
        {"flash_id", [&](const json &x, const std::string &k) { c.flash_id = flash_id(r, x, k); }},
        {"content", [&](const json &x, const std::string &k) { c.fill = content(r, x, k); }},
        {"program_us", [&](const json &x, const std::string &k) { c.program_us = r.seconds(x, k, false); }},
        {"erase_us", [&](const json &x, const std::string &k) { c.erase_us = r.seconds(x, k, false); }},
        {"faults",
         [&](const json &x, const std::string &k) {
             // The scenario's list replaces the defaults instead of adding to them, so an empty
             // list leaves no faults.
             c.faults.clear();
             r.list(x, k, "fault objects", [&](const json &item, const std::string &path) { c.faults.push_back(fault(r, item, path)); });
         }},
    });
    return c;
}

} // namespace vboard
