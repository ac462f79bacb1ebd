// The bus accesses of a trace as short texts, for exact sequence assertions:
// "W 0xB0110000 0xF" (kind, address, value).
#pragma once

#include "core/trace.h"

#include <cstdio>
#include <string>
#include <vector>

inline std::vector<std::string> bus_accesses(const vboard::Trace &trace)
{
    std::vector<std::string> out;
    for (const vboard::TraceEntry &e : trace.entries()) {
        if (!e.is_bus())
            continue;
        char text[64];
        std::snprintf(text, sizeof text, "%c 0x%llX 0x%llX", e.kind == vboard::TraceEntry::Kind::Write ? 'W' : 'R',
                      static_cast<unsigned long long>(e.address), static_cast<unsigned long long>(e.value));
        out.push_back(text);
    }
    return out;
}
