// Value Change Dump (IEEE 1364, "VCD") of one-bit wires, as wave viewers read it: a header
// naming the wires in scopes, their values at time 0, then each change under its time.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vboard {

class VcdWriter {
public:
    // `timescale` is the unit of every time given later, e.g. "1ns"; the wires' scopes sit
    // inside one module named `top`.
    VcdWriter(std::ostream &out, std::string timescale, std::string top, std::string comment = {});

    // Declares a wire, before begin(); returns its handle. Scopes appear in the order of
    // their first wire.
    size_t add_wire(const std::string &scope, const std::string &name, bool initial);
    // Writes the header and the values at time 0.
    void begin();
    // A new value of a wire at `time` (never earlier than the last); an unchanged value
    // writes nothing.
    void change(uint64_t time, size_t wire, bool value);
    // Closes the dump with a last time stamp, so viewers show the run to its end.
    void end(uint64_t time);

private:
    struct Wire {
        std::string scope;
        std::string name;
        std::string code;
        bool value;
    };
    static std::string code_for(size_t index);
    void stamp(uint64_t time);

    std::ostream &out_;
    std::string timescale_;
    std::string top_;
    std::string comment_;
    std::vector<Wire> wires_;
    uint64_t last_time_ = 0;
    bool begun_ = false;
};

} // namespace vboard
