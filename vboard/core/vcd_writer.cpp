// VCD writer.
#include "vcd_writer.h"

#include <stdexcept>

namespace vboard {

// Streams a dump in a fixed order: wires are declared with add_wire, begin writes the header and
// initial values, then change and end append to it. The wire list is shared by all of these, each
// handle being an index into it. The stream is held by reference and must outlive the writer.
VcdWriter::VcdWriter(std::ostream &out, std::string timescale, std::string top, std::string comment)
    : out_(out), timescale_(std::move(timescale)), top_(std::move(top)), comment_(std::move(comment))
{
}

// Identifier codes are strings of the printable characters '!' to '~', the shortest first.
std::string VcdWriter::code_for(size_t index)
{
    constexpr size_t kFirst = '!';
    constexpr size_t kCount = '~' - '!' + 1;
    std::string code;
    do {
        // Index 93 gives "~" and 94 gives "!!": the decrement in the loop condition makes the
        // longer codes start right after the 94 single characters, so no code repeats.
        code.push_back(static_cast<char>(kFirst + index % kCount));
        index /= kCount;
    } while (index-- != 0);
    return code;
}

size_t VcdWriter::add_wire(const std::string &scope, const std::string &name, bool initial)
{
    // The header lists the wires once, so a later one would have no declaration.
    if (begun_)
        throw std::logic_error("VCD wire " + name + " declared after the header");
    wires_.push_back(Wire{scope, name, code_for(wires_.size()), initial});
    return wires_.size() - 1;
}

void VcdWriter::begin()
{
    out_ << "$version tqb710-sim $end\n";
    if (!comment_.empty())
        out_ << "$comment " << comment_ << " $end\n";
    out_ << "$timescale " << timescale_ << " $end\n";
    out_ << "$scope module " << top_ << " $end\n";
    std::vector<std::string> scopes;
    // Collects each scope once, in order of first appearance, so that wires added in interleaved
    // order still land in a single block per scope.
    for (const Wire &w : wires_) {
        bool seen = false;
        for (const std::string &s : scopes)
            seen = seen || s == w.scope;
        if (!seen)
            scopes.push_back(w.scope);
    }
    for (const std::string &scope : scopes) {
        out_ << "$scope module " << scope << " $end\n";
        for (const Wire &w : wires_) {
            if (w.scope == scope)
                out_ << "$var wire 1 " << w.code << " " << w.name << " $end\n";
        }
        out_ << "$upscope $end\n";
    }
    out_ << "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
    for (const Wire &w : wires_)
        out_ << (w.value ? '1' : '0') << w.code << "\n";
    out_ << "$end\n";
    begun_ = true;
}

void VcdWriter::stamp(uint64_t time)
{
    if (time < last_time_)
        throw std::logic_error("VCD time went back");
    // Changes at the same time share one time line; time 0 was already written by begin.
    if (time > last_time_) {
        out_ << "#" << time << "\n";
        last_time_ = time;
    }
}

void VcdWriter::change(uint64_t time, size_t wire, bool value)
{
    Wire &w = wires_.at(wire);
    // Returns before stamping, so an unchanged value leaves no empty time line.
    if (w.value == value)
        return;
    stamp(time);
    w.value = value;
    out_ << (value ? '1' : '0') << w.code << "\n";
}

void VcdWriter::end(uint64_t time)
{
    // An end time at or before the last change is accepted and adds no stamp.
    if (time > last_time_)
        stamp(time);
    out_.flush();
}

} // namespace vboard
