// Cross-core spin lock: setting it up, taking and giving it back, and every way it stays
// out of the way when it is not configured.
#include "attached_board.h"
#include "scratch_memory.h"

#include "kel_spinlock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kel_spinlock_test {

using vboard::TraceEntry;

// The lock word lives in scratch memory, which can see the lock spinning; a
// general-storage register of the PMC stands in for the flag word.
constexpr UINTPTR kLockWord = ScratchMemory::kBase;
constexpr UINTPTR kFlagWord = 0xF1110034; // GGS_REG1
constexpr uint64_t kFlagOffset = 0x34;

std::string hex(uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(v));
    return text;
}

// The trace as "R <reg> <value>", "W <reg> <value>" and barrier names.
std::vector<std::string> accesses(const vboard::Trace &trace)
{
    std::vector<std::string> out;
    for (const TraceEntry &e : trace.entries()) {
        if (e.kind == TraceEntry::Kind::Barrier)
            out.push_back(e.what);
        else if (e.is_bus())
            out.push_back(std::string(e.kind == TraceEntry::Kind::Read ? "R " : "W ") + e.what + " " + hex(e.value));
    }
    return out;
}

class SpinLock : public testing::Test {
protected:
    void SetUp() override
    {
        Kel_ReleaseSpinLock();
        b.board.trace().keep(true);
        lock.before_read = [this](uint64_t) { guard_spin(); };
    }
    // A lock that never sees its word free would spin for ever: fail instead.
    void guard_spin()
    {
        if (++lock_reads > 1000)
            throw std::runtime_error("the lock spins on a word that stays held");
    }
    void TearDown() override { Kel_ReleaseSpinLock(); }
    vboard::Trace &trace() { return b.board.trace(); }
    vboard::PmcGlobal &pmc() { return b.board.pmc(); }

    AttachedBoard b;
    ScratchMemory lock{b.board};
    int lock_reads = 0;
};

using Strings = std::vector<std::string>;

TEST_F(SpinLock, UnconfiguredLockDoesNothingAndSaysSo)
{
    EXPECT_EQ(Kel_SpinLock(), 1U);
    EXPECT_EQ(Kel_SpinUnlock(), 1U);
    EXPECT_EQ(Kel_IsSpinLockEnabled(), 0U);
    KEL_SPINLOCK();
    KEL_SPINUNLOCK();
    EXPECT_TRUE(trace().entries().empty()) << "no access and no barrier";
}

TEST_F(SpinLock, FirstInitialisationResetsTheLockWordThenSetsTheFlag)
{
    lock.set32(0, 0xDEADBEEF);
    EXPECT_EQ(Kel_InitializeSpinLock(kLockWord, kFlagWord, KEL_SPINLOCK_ENABLE), 0U);
    EXPECT_EQ(accesses(trace()),
              (Strings{"R pmc_global.GGS_REG1 0", "W scratch 40302010", "W pmc_global.GGS_REG1 17273747"}));
    EXPECT_EQ(Kel_IsSpinLockEnabled(), 1U);

    trace().clear();
    EXPECT_EQ(Kel_InitializeSpinLock(kLockWord + 8, 0xF111003C, KEL_SPINLOCK_ENABLE), 1U);
    EXPECT_TRUE(trace().entries().empty()) << "a second initialisation touches nothing";
    EXPECT_EQ(Kel_SpinUnlock(), 0U);
    EXPECT_EQ(accesses(trace()), (Strings{"DMB SY", "W scratch 40302010"})) << "still the first lock word";
}

TEST_F(SpinLock, FlagOtherThanEnableLeavesTheLockInitialisedButNotInUse)
{
    EXPECT_EQ(Kel_InitializeSpinLock(kLockWord, kFlagWord, 0x1234), 0U);
    EXPECT_EQ(pmc().value(kFlagOffset), 0x1234U);
    EXPECT_EQ(Kel_IsSpinLockEnabled(), 0U);
    trace().clear();
    KEL_SPINLOCK();
    EXPECT_EQ(accesses(trace()), (Strings{"R pmc_global.GGS_REG1 1234"})) << "only the flag is looked at";
}

TEST_F(SpinLock, JoiningALockAnotherCoreSetUpLeavesTheLockWordAlone)
{
    pmc().external_write(kFlagOffset, KEL_SPINLOCK_ENABLED);
    lock.set32(0, KEL_SPINLOCK_LOCKVAL); // the other core holds it now
    EXPECT_EQ(Kel_InitializeSpinLock(kLockWord, kFlagWord, KEL_SPINLOCK_ENABLE), 0U);
    EXPECT_EQ(accesses(trace()), (Strings{"R pmc_global.GGS_REG1 17273747"}));
    EXPECT_EQ(lock.get32(0), KEL_SPINLOCK_LOCKVAL);
    EXPECT_EQ(Kel_IsSpinLockEnabled(), 1U);

    trace().clear();
    EXPECT_EQ(Kel_SpinUnlock(), 0U);
    EXPECT_EQ(accesses(trace()), (Strings{"DMB SY", "W scratch 40302010"})) << "the lock word was recorded";
}

TEST_F(SpinLock, LockTakesAFreeWordWithABarrierAfterAndUnlockPutsTheBarrierFirst)
{
    ASSERT_EQ(Kel_InitializeSpinLock(kLockWord, kFlagWord, KEL_SPINLOCK_ENABLE), 0U);
    trace().clear();
    EXPECT_EQ(Kel_SpinLock(), 0U);
    EXPECT_EQ(accesses(trace()), (Strings{"R scratch 40302010", "W scratch 10203040", "DMB SY"}));
    trace().clear();
    EXPECT_EQ(Kel_SpinUnlock(), 0U);
    EXPECT_EQ(accesses(trace()), (Strings{"DMB SY", "W scratch 40302010"}));

    trace().clear();
    KEL_SPINLOCK();
    KEL_SPINUNLOCK();
    EXPECT_EQ(accesses(trace()),
              (Strings{"R pmc_global.GGS_REG1 17273747", "R scratch 40302010", "W scratch 10203040", "DMB SY",
                       "R pmc_global.GGS_REG1 17273747", "DMB SY", "W scratch 40302010"}));
}

TEST_F(SpinLock, LockSpinsWithoutWritingWhileTheWordIsHeld)
{
    ASSERT_EQ(Kel_InitializeSpinLock(kLockWord, kFlagWord, KEL_SPINLOCK_ENABLE), 0U);
    lock.set32(0, KEL_SPINLOCK_LOCKVAL); // another core holds it
    // ... and gives it back after this core has seen it held twice.
    lock.before_read = [this](uint64_t) {
        guard_spin();
        if (lock_reads == 3)
            lock.set32(0, KEL_SPINLOCK_RESETVAL);
    };
    trace().clear();
    EXPECT_EQ(Kel_SpinLock(), 0U);
    EXPECT_EQ(accesses(trace()), (Strings{"R scratch 10203040", "R scratch 10203040", "R scratch 40302010",
                                          "W scratch 10203040", "DMB SY"}));
    EXPECT_EQ(lock.get32(0), KEL_SPINLOCK_LOCKVAL);
}

TEST_F(SpinLock, ReleaseForgetsTheWordsWithoutTouchingThem)
{
    ASSERT_EQ(Kel_InitializeSpinLock(kLockWord, kFlagWord, KEL_SPINLOCK_ENABLE), 0U);
    ASSERT_EQ(Kel_SpinLock(), 0U);
    trace().clear();
    Kel_ReleaseSpinLock();
    EXPECT_TRUE(trace().entries().empty());
    EXPECT_EQ(lock.get32(0), KEL_SPINLOCK_LOCKVAL);
    EXPECT_EQ(Kel_IsSpinLockEnabled(), 0U);
    EXPECT_EQ(Kel_SpinUnlock(), 1U);
    EXPECT_TRUE(trace().entries().empty());

    // Set up again, the flag word says another core runs the lock: its held word stays.
    EXPECT_EQ(Kel_InitializeSpinLock(kLockWord, kFlagWord, KEL_SPINLOCK_ENABLE), 0U);
    EXPECT_EQ(lock.get32(0), KEL_SPINLOCK_LOCKVAL);
}

} // namespace kel_spinlock_test
