// Fuzz target (libFuzzer) of the GDB server's packet handling: whatever bytes a peer
// sends, framed or not, the reader keeps a bounded amount and the commands answer with a
// bounded reply, against the real debug access of an emulated core (64 KiB of plain
// memory, the first 4 KiB of it code). A crash, a sanitizer report or an oversized reply
// is a finding.
#include "gdb/rsp_commands.h"
#include "gdb/rsp_framing.h"
#include "iss/core_debug_access.h"
#include "iss/core_model_library.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

constexpr uint64_t kMemoryBase = 0xBBF00000;
constexpr uint64_t kMemorySize = 0x10000;
constexpr uint64_t kCodeSize = 0x1000;

// The core never runs here: nothing calls back.
struct IdleHost final : vboard::iss::CoreModelHost {
    bool code_word(uint64_t, uint32_t &) override { return false; }
    uint64_t read(uint64_t, unsigned) override { return 0; }
    void write(uint64_t, unsigned, uint64_t) override {}
    void interpret(uint64_t) override {}
    void supervisor_call(uint32_t) override {}
    void exception(uint64_t, vboard::iss::CoreException) override {}
};

vboard::iss::CoreDebugAccess &core()
{
    static IdleHost host;
    static const std::unique_ptr<vboard::iss::CoreModel> model = vboard::iss::open_core_model(host);
    static vboard::iss::GuestMemory memory(*model, {{kMemoryBase, kMemorySize}}, {});
    static vboard::iss::El3Pstate pstate(*model);
    static vboard::iss::CoreDebugAccess access(*model, pstate, memory, {kMemoryBase, kCodeSize});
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
