// Fuzz target (libFuzzer) of the GDB server's packet handling: whatever bytes a peer
// sends, framed or not, the reader keeps a bounded amount and the commands answer with a
// bounded reply, against the real debug access of an emulated core (64 KiB of plain
// memory, the first 4 KiB of it code). A crash, a sanitizer report or an oversized reply
// is a finding.
#include "gdb/rsp_commands.h"
#include "gdb/rsp_framing.h"
#include "iss/core_debug_access.h"

#include <unicorn/unicorn.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

constexpr uint64_t kMemoryBase = 0xBBF00000;
constexpr uint64_t kMemorySize = 0x10000;
constexpr uint64_t kCodeSize = 0x1000;

vboard::iss::CoreDebugAccess &core()
{
    static uc_engine *engine = [] {
        uc_engine *uc = nullptr;
        uc_open(UC_ARCH_ARM64, UC_MODE_ARM, &uc);
        uc_mem_map(uc, kMemoryBase, kMemorySize, UC_PROT_ALL);
        return uc;
    }();
    static vboard::iss::CoreDebugAccess access(engine, {{kMemoryBase, kMemorySize}}, {kMemoryBase, kCodeSize});
    return access;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vboard::gdb::PacketReader reader;
    vboard::gdb::CommandHandler handler(core());
    const std::string_view wire(reinterpret_cast<const char *>(data), size);
    for (const vboard::gdb::FrameEvent &event : reader.feed(wire)) {
        if (event.payload.size() > vboard::gdb::kMaxPacketSize)
            __builtin_trap();
        if (event.kind != vboard::gdb::FrameEvent::Kind::Packet)
            continue;
        const vboard::gdb::CommandHandler::Outcome outcome = handler.handle(event.payload);
        // The largest reply: all registers, or a memory read of the largest size.
        if (outcome.reply && outcome.reply->size() > 2 * vboard::gdb::kMaxPacketSize)
            __builtin_trap();
    }
    return 0;
}
