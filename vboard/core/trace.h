// Record of the firmware's accesses: bus reads and writes, system registers and barriers,
// each with its virtual time. Tests assert exact sequences against it; --trace-bus prints it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vboard {

struct TraceEntry {
    enum class Kind : uint8_t { Read, Write, SysRead, SysWrite, Barrier, Maintenance };
    uint64_t time;
    Kind kind;
    unsigned size;      // bytes, for bus accesses
    uint64_t address;   // bus address; 0 for processor events
    uint64_t value;
    std::string what;   // device and register, system register, barrier or maintenance name

    bool is_bus() const { return kind == Kind::Read || kind == Kind::Write; }
};

std::string format_trace_entry(const TraceEntry &entry);

class Trace {
public:
    using Sink = std::function<void(const TraceEntry &)>;

    enum class Scope { Everything, BusOnly };

    // Keeps entries in memory (for tests); BusOnly leaves out the processor's events,
    // which a long run has millions of.
    void keep(bool on, Scope scope = Scope::Everything)
    {
        keep_ = on;
        scope_ = scope;
    }
    // Hands every bus access to `sink` as it happens (for --trace-bus).
    void set_sink(Sink sink) { sink_ = std::move(sink); }
    bool active() const { return keep_ || sink_; }
    bool wants_processor_events() const { return keep_ && scope_ == Scope::Everything; }

    void record(TraceEntry entry);
    const std::vector<TraceEntry> &entries() const { return entries_; }
    void clear() { entries_.clear(); }

private:
    bool keep_ = false;
    Scope scope_ = Scope::Everything;
    Sink sink_;
    std::vector<TraceEntry> entries_;
};

} // namespace vboard
