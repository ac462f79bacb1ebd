// What one guest access costs on the core model, by the path it takes: plain memory through
// the page table, memory through the host's callbacks (where device registers and faulty DDR
// go), and a system instruction handed over to interpret(). The floor under any image run;
// `make bench` prints it. Each loop walks 16 MiB word by word (ldr or str w2, [x0], #4;
// subs; b.ne), from code at the OCM address, and ends at a BRK.
#include "iss/a64_decode.h"
#include "iss/core_model.h"
#include "iss/core_model_library.h"
#include "iss/guest_memory.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using vboard::iss::CoreException;
using vboard::iss::CoreModel;
using vboard::iss::GuestMemory;

constexpr uint64_t kCode = 0xBBF00000;
constexpr uint64_t kPlain = 0x800000000;            // in the page table once touched
constexpr uint64_t kThroughCallbacks = 0x801000000; // a hole: always the callbacks
constexpr uint64_t kSize = 16 << 20;
constexpr uint64_t kWords = kSize / 4;

constexpr uint32_t kLoadLoop[] = {0xB8404402 /* ldr w2, [x0], #4 */, 0xF1000421 /* subs x1, x1, #1 */,
                                  0x54FFFFC1 /* b.ne .-8 */, 0xD4200000 /* brk #0 */};
constexpr uint32_t kStoreLoop[] = {0xB8004402 /* str w2, [x0], #4 */, 0xF1000421, 0x54FFFFC1, 0xD4200000};
constexpr uint32_t kEmptyLoop[] = {0xD503201F /* nop */, 0xF1000421, 0x54FFFFC1, 0xD4200000};
// A counter read, handed over as the system hands over every one
constexpr uint32_t kCounterLoop[] = {vboard::iss::kInsnHandOver, 0xF1000421, 0x54FFFFC1, 0xD4200000};

class Host final : public vboard::iss::CoreModelHost {
public:
    Host()
        : core_(vboard::iss::open_core_model(*this)),
          memory_(*core_, {{kPlain, 2 * kSize}}, {{kThroughCallbacks, kSize}}), backing_(kSize)
    {
    }

    double ns_per_word(const uint32_t (&loop)[4], uint64_t base)
    {
        std::memcpy(code_, loop, sizeof code_);
        core_->invalidate_all();
        core_->set_x(0, base);
        core_->set_x(1, kWords);
        core_->set_x(2, 7);
        core_->set_pc(kCode);
        const auto start = std::chrono::steady_clock::now();
        core_->run();
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kWords;
    }

private:
    bool code_word(uint64_t address, uint32_t &word) override
    {
        if (address < kCode || address >= kCode + sizeof code_)
            return false;
        word = code_[(address - kCode) / 4];
        return true;
    }

    uint64_t read(uint64_t address, unsigned size) override
    {
        if (uint8_t *at = memory_.at(address, size)) {
            memory_.map_page(address);
            uint64_t value = 0;
            std::memcpy(&value, at, size);
            return value;
        }
        uint64_t value = 0;
        std::memcpy(&value, backing_.data() + (address - kThroughCallbacks), size);
        return value;
    }

    void write(uint64_t address, unsigned size, uint64_t value) override
    {
        if (uint8_t *at = memory_.at(address, size)) {
            memory_.map_page(address);
            std::memcpy(at, &value, size);
            return;
        }
        std::memcpy(backing_.data() + (address - kThroughCallbacks), &value, size);
    }

    void interpret(uint64_t pc) override
    {
        core_->set_x(3, ++counter_);
        core_->set_pc(pc + 4);
    }

    void supervisor_call(uint32_t) override {}
    void exception(uint64_t, CoreException) override { core_->halt(); }

    std::unique_ptr<CoreModel> core_;
    GuestMemory memory_;
    std::vector<uint8_t> backing_;
    uint32_t code_[4] = {};
    uint64_t counter_ = 0;
};

} // namespace

int main()
{
    vboard::iss::prepare_core_model();
    Host host;
    // The first run in a process also sets the recompiler up.
    const double first = host.ns_per_word(kEmptyLoop, kPlain);
    const double loop = host.ns_per_word(kEmptyLoop, kPlain);
    std::printf("%-32s %6.2f ms\n", "first run's set-up", (first - loop) * kWords / 1e6);
    const struct {
        const char *what;
        const uint32_t (&code)[4];
        uint64_t base;
    } rows[] = {
        {"plain load, first touch", kLoadLoop, kPlain},
        {"plain load, pages known", kLoadLoop, kPlain},
        {"plain store", kStoreLoop, kPlain},
        {"load through the callbacks", kLoadLoop, kThroughCallbacks},
        {"store through the callbacks", kStoreLoop, kThroughCallbacks},
        {"system instruction handed over", kCounterLoop, kPlain},
    };
    std::printf("%-32s %6.2f ns per iteration\n", "empty loop", loop);
    for (const auto &r : rows)
        std::printf("%-32s %6.2f ns beyond the loop\n", r.what, host.ns_per_word(r.code, r.base) - loop);
}
