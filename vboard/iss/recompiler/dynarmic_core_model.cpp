// The core model on Debian's dynarmic: its A64 recompiler runs the instructions, and every
// call it makes back goes to the system around it (CoreModelHost). Built as a module of its
// own, loaded for image runs alone (core_model_library.cpp), as dynarmic brings LLVM with it.
#include "iss/core_model.h"

#include <dynarmic/interface/A64/a64.h>
#include <dynarmic/interface/A64/config.h>
#include <dynarmic/interface/exclusive_monitor.h>

#include <sys/mman.h>

#include <new>

namespace {

using Dynarmic::HaltReason;
using Dynarmic::A64::VAddr;
using vboard::iss::CoreException;
using vboard::iss::CoreModel;
using vboard::iss::CoreModelHost;

// A halt of our own: the recompiler reserves the low bits for its own reasons.
constexpr HaltReason kHalted = HaltReason::UserDefined1;

// The image is 150 KB of code: a few MiB of translated code hold it many times over.
constexpr size_t kCodeCacheBytes = 16 * 1024 * 1024;

constexpr size_t kPageTableBytes = (size_t{1} << (CoreModel::kPageTableBits - 12)) * sizeof(void *);

// Without the fast-dispatch table: its 16 MiB are cleared whenever all translated code goes
// (each change of the floating-point trap), which in a forked run copies 4096 pages, and
// the image's runs jump through the dispatcher too rarely to win that back.
constexpr Dynarmic::OptimizationFlag kOptimizations =
    Dynarmic::all_safe_optimizations & ~Dynarmic::OptimizationFlag::FastDispatch;

// The guest's page table: reserved without backing, so that it costs nothing until the
// guest touches a page, and then a page each.
void **reserve_page_table()
{
    void *at = mmap(nullptr, kPageTableBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1,
                    0);
    if (at == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<void **>(at);
}

// A BRK at address 0 and nothing else: what a new core runs once (see warm_up()).
class WarmUpHost final : public CoreModelHost {
public:
    explicit WarmUpHost(CoreModel &core) : core_(core) {}

private:
    bool code_word(uint64_t, uint32_t &word) override
    {
        word = kBrk;
        return true;
    }
    uint64_t read(uint64_t, unsigned) override { return 0; }
    void write(uint64_t, unsigned, uint64_t) override {}
    void interpret(uint64_t) override {}
    void supervisor_call(uint32_t) override {}
    void exception(uint64_t, CoreException) override { core_.halt(); }

    static constexpr uint32_t kBrk = 0xD4200000;
    CoreModel &core_;
};

class DynarmicCoreModel final : public CoreModel, private Dynarmic::A64::UserCallbacks {
public:
    DynarmicCoreModel() : page_table_(reserve_page_table()), monitor_(1), jit_(config()) { warm_up(); }
    ~DynarmicCoreModel() override { munmap(page_table_, kPageTableBytes); }
    DynarmicCoreModel(const DynarmicCoreModel &) = delete;
    DynarmicCoreModel &operator=(const DynarmicCoreModel &) = delete;

    void attach(CoreModelHost &host) override { host_ = &host; }
    void **page_table() override { return page_table_; }
    void run() override { jit_.Run(); }
    void step() override { jit_.Step(); }
    void halt() override { jit_.HaltExecution(kHalted); }
    void abort_access() override { jit_.HaltExecution(HaltReason::MemoryAbort); }
    void invalidate(uint64_t address, size_t size) override { jit_.InvalidateCacheRange(address, size); }
    void invalidate_all() override { jit_.ClearCache(); }

    uint64_t pc() const override { return jit_.GetPC(); }
    void set_pc(uint64_t value) override { jit_.SetPC(value); }
    uint64_t sp() const override { return jit_.GetSP(); }
    void set_sp(uint64_t value) override { jit_.SetSP(value); }
    uint64_t x(unsigned n) const override { return jit_.GetRegister(n); }
    void set_x(unsigned n, uint64_t value) override { jit_.SetRegister(n, value); }
    Vector v(unsigned n) const override { return jit_.GetVector(n); }
    void set_v(unsigned n, const Vector &value) override { jit_.SetVector(n, value); }
    uint32_t nzcv() const override { return jit_.GetPstate() & kNzcv; }
    void set_nzcv(uint32_t value) override { jit_.SetPstate((jit_.GetPstate() & ~kNzcv) | (value & kNzcv)); }
    uint32_t fpcr() const override { return jit_.GetFpcr(); }
    void set_fpcr(uint32_t value) override { jit_.SetFpcr(value); }
    uint32_t fpsr() const override { return jit_.GetFpsr(); }
    void set_fpsr(uint32_t value) override { jit_.SetFpsr(value); }

private:
    static constexpr uint32_t kNzcv = 0xF0000000;

    // The recompiler builds its decoding tables at the first translation in a process (some
    // 80 ms): the core translates one instruction now, so that a core built ahead of the
    // runs a process forks leaves each of them the tables built.
    void warm_up()
    {
        WarmUpHost host(*this);
        host_ = &host;
        jit_.SetPC(0);
        jit_.Run();
        jit_.ClearCache();
        host_ = nullptr;
    }

    Dynarmic::A64::UserConfig config()
    {
        Dynarmic::A64::UserConfig c;
        c.callbacks = this;
        c.global_monitor = &monitor_;
        c.optimizations = kOptimizations;
        c.page_table = page_table_;
        c.page_table_address_space_bits = kPageTableBits;
        c.silently_mirror_page_table = false;
        // Precise data aborts: a callback's abort_access() stops the instruction it came from.
        c.check_halt_on_memory_access = true;
        // Virtual time moves with the bus and the counter, never with instructions.
        c.enable_cycle_counting = false;
        c.code_cache_size = kCodeCacheBytes;
        return c;
    }

    std::optional<uint32_t> MemoryReadCode(VAddr address) override
    {
        uint32_t word;
        if (!host_->code_word(address, word))
            return std::nullopt;
        return word;
    }

    uint8_t MemoryRead8(VAddr address) override { return static_cast<uint8_t>(host_->read(address, 1)); }
    uint16_t MemoryRead16(VAddr address) override { return static_cast<uint16_t>(host_->read(address, 2)); }
    uint32_t MemoryRead32(VAddr address) override { return static_cast<uint32_t>(host_->read(address, 4)); }
    uint64_t MemoryRead64(VAddr address) override { return host_->read(address, 8); }
    // A whole Q register is two doublewords to the bus, which takes 8 bytes at most.
    Vector MemoryRead128(VAddr address) override { return {host_->read(address, 8), host_->read(address + 8, 8)}; }

    void MemoryWrite8(VAddr address, uint8_t value) override { host_->write(address, 1, value); }
    void MemoryWrite16(VAddr address, uint16_t value) override { host_->write(address, 2, value); }
    void MemoryWrite32(VAddr address, uint32_t value) override { host_->write(address, 4, value); }
    void MemoryWrite64(VAddr address, uint64_t value) override { host_->write(address, 8, value); }
    void MemoryWrite128(VAddr address, Vector value) override
    {
        host_->write(address, 8, value[0]);
        host_->write(address + 8, 8, value[1]);
    }

    // One core: its exclusive store succeeds while memory still holds what its exclusive
    // load read.
    template <typename T>
    bool write_exclusive(VAddr address, T value, T expected)
    {
        if (static_cast<T>(host_->read(address, sizeof(T))) != expected)
            return false;
        host_->write(address, sizeof(T), value);
        return true;
    }
    bool MemoryWriteExclusive8(VAddr a, uint8_t v, uint8_t e) override { return write_exclusive(a, v, e); }
    bool MemoryWriteExclusive16(VAddr a, uint16_t v, uint16_t e) override { return write_exclusive(a, v, e); }
    bool MemoryWriteExclusive32(VAddr a, uint32_t v, uint32_t e) override { return write_exclusive(a, v, e); }
    bool MemoryWriteExclusive64(VAddr a, uint64_t v, uint64_t e) override { return write_exclusive(a, v, e); }
    bool MemoryWriteExclusive128(VAddr a, Vector v, Vector e) override
    {
        if (host_->read(a, 8) != e[0] || host_->read(a + 8, 8) != e[1])
            return false;
        MemoryWrite128(a, v);
        return true;
    }

    void InterpreterFallback(VAddr pc, size_t) override { host_->interpret(pc); }
    void CallSVC(uint32_t imm) override { host_->supervisor_call(imm); }

    void ExceptionRaised(VAddr pc, Dynarmic::A64::Exception e) override
    {
        using E = Dynarmic::A64::Exception;
        switch (e) {
        case E::Breakpoint:
            return host_->exception(pc, CoreException::Breakpoint);
        case E::NoExecuteFault:
            return host_->exception(pc, CoreException::NoExecute);
        case E::WaitForInterrupt:
        case E::WaitForEvent:
        case E::SendEvent:
        case E::SendEventLocal:
        case E::Yield:
            return host_->exception(pc, CoreException::Hint);
        default:
            return host_->exception(pc, CoreException::Undefined);
        }
    }

    void AddTicks(uint64_t) override {}
    uint64_t GetTicksRemaining() override { return 0; }
    // Never called: the system hands counter reads back as words that reach interpret().
    uint64_t GetCNTPCT() override { return 0; }

    CoreModelHost *host_ = nullptr;
    void **page_table_;
    Dynarmic::ExclusiveMonitor monitor_;
    Dynarmic::A64::Jit jit_;
};

} // namespace

extern "C" __attribute__((visibility("default"))) CoreModel *tqb710_open_core_model()
{
    return new DynarmicCoreModel();
}
