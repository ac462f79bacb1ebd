// Trace recording and its one-line text form.
#include "trace.h"

#include "clock.h"

#include <cstdio>

namespace vboard {

// Turns trace entries into text lines and distributes new ones to two independent consumers, a
// live sink and an in-memory list. The sink gets bus accesses only, while the list also takes
// processor events when its scope is Everything.
std::string format_trace_entry(const TraceEntry &e)
{
    char line[160];
    const double t = VirtualClock::seconds_from_counts(e.time);
    switch (e.kind) {
    case TraceEntry::Kind::Read:
    case TraceEntry::Kind::Write:
        // Both widths follow the access size in bytes: size 4 prints "R32" or "W32" and pads the
        // value to 8 hex digits.
        std::snprintf(line, sizeof line, "%14.9f %s%-2u 0x%010llX %s 0x%0*llX  %s", t,
                      e.kind == TraceEntry::Kind::Read ? "R" : "W", e.size * 8,
                      static_cast<unsigned long long>(e.address),
                      e.kind == TraceEntry::Kind::Read ? "->" : "<-", static_cast<int>(e.size * 2),
                      static_cast<unsigned long long>(e.value), e.what.c_str());
        break;
    case TraceEntry::Kind::SysRead:
    case TraceEntry::Kind::SysWrite:
        std::snprintf(line, sizeof line, "%14.9f %s %s 0x%016llX", t,
                      e.kind == TraceEntry::Kind::SysRead ? "MRS" : "MSR", e.what.c_str(),
                      static_cast<unsigned long long>(e.value));
        break;
    case TraceEntry::Kind::Barrier:
        std::snprintf(line, sizeof line, "%14.9f %s", t, e.what.c_str());
        break;
    case TraceEntry::Kind::Maintenance:
        std::snprintf(line, sizeof line, "%14.9f %s 0x%016llX", t, e.what.c_str(),
                      static_cast<unsigned long long>(e.value));
        break;
    }
    // A long name is cut to fit the buffer, as snprintf writes at most 159 characters and a
    // terminator.
    return line;
}

void Trace::record(TraceEntry entry)
{
    // The sink must run first, because keeping the entry moves its contents away.
    if (sink_ && entry.is_bus())
        sink_(entry);
    if (keep_ && (entry.is_bus() || scope_ == Scope::Everything))
        entries_.push_back(std::move(entry));
}

} // namespace vboard
