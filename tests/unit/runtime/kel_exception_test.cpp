// The exception handler table: its defaults, the IRQ-to-FIQ mapping of registration,
// removal back to the null handler, the dispatchers, and the FIQ-only mask calls.
#include "attached_board.h"
#include "fresh_process.h"

#include "kel_exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kel_exception_test {

using vboard::CoreStopped;
using vboard::SysReg;

// Handlers that note which of them ran, and with what.
std::vector<std::pair<int, void *>> g_calls;
// The two handlers differ only in the number they record, so a test can tell which ran and which
// data pointer it was given.
void handler_a(void *data) { g_calls.emplace_back(0, data); }
void handler_b(void *data) { g_calls.emplace_back(1, data); }

// Only the addresses matter, as two distinct data pointers to recognise.
int marker_a, marker_b;

struct Entry {
    Kel_ExceptionHandler handler;
    void *data;
};

// Returns a copy, so an entry saved before a registration can still be compared after the table
// has changed.
Entry entry(u32 index) { return Entry{KExc_VectorTable[index].Handler, KExc_VectorTable[index].Data}; }

// Runs in a fresh process because the table is global and other tests in this program overwrite
// it.
TEST(ExceptionTable, StartsWithTheDefaultHandlers)
{
    in_fresh_process([] {
        Kel_ExceptionInit();
        // Indexed by exception identifier, so it needs an element for every index up to and
        // including KEL_EXCEPTION_ID_LAST. The last element is expected to have no handler at all,
        // not even the null handler.
        const Kel_ExceptionHandler expected[] = {Kel_ExceptionNullHandler, Kel_SyncErrorHandler,
                                                 Kel_ExceptionNullHandler, Kel_ExceptionNullHandler,
                                                 Kel_SErrorHandler,        nullptr};
        for (u32 i = 0; i <= KEL_EXCEPTION_ID_LAST; ++i) {
            EXPECT_EQ(entry(i).handler, expected[i]) << "entry " << i;
            EXPECT_EQ(entry(i).data, nullptr) << "entry " << i;
        }
        EXPECT_EQ(KEL_EXCEPTION_ID_INT, KEL_EXCEPTION_ID_FIQ_INT);
    });
}

// The two numbers differ only for the IRQ identifier, which reaches entry 3, the same one as FIQ.
struct RegisterCase {
    u32 id;
    u32 entry; // the table entry the identifier reaches
};

void PrintTo(const RegisterCase &c, std::ostream *os) { *os << "identifier " << c.id; }

class Registration : public testing::TestWithParam<RegisterCase> {};

// Takes a snapshot of the table, registers, and compares every entry, so a stray write to a
// neighbour is caught as well as a missing one.
TEST_P(Registration, StoresIntoItsEntryAndNoOther)
{
    in_fresh_process([] {
        const RegisterCase &c = GetParam();
        std::vector<Entry> before;
        for (u32 i = 0; i <= KEL_EXCEPTION_ID_LAST; ++i)
            before.push_back(entry(i));

        Kel_ExceptionRegisterHandler(c.id, handler_a, &marker_a);
        for (u32 i = 0; i <= KEL_EXCEPTION_ID_LAST; ++i) {
            const Entry expected = i == c.entry ? Entry{handler_a, &marker_a} : before[i];
            EXPECT_EQ(entry(i).handler, expected.handler) << "entry " << i;
            EXPECT_EQ(entry(i).data, expected.data) << "entry " << i;
        }

        Kel_ExceptionHandler handler = nullptr;
        void *data = nullptr;
        // The lookup has to apply the same IRQ-to-FIQ mapping as registration; for the IRQ
        // identifier it would otherwise return the untouched IRQ entry and not handler_a.
        Kel_GetExceptionRegisterHandler(c.id, &handler, &data);
        EXPECT_EQ(handler, handler_a);
        EXPECT_EQ(data, &marker_a);

        // Removal gives the null handler, not the entry's initial default.
        Kel_ExceptionRemoveHandler(c.id);
        // For the synchronous and SError identifiers this differs from the start-up state, where
        // the entries hold their own error handlers. Registering and then removing therefore does
        // not restore the default.
        EXPECT_EQ(entry(c.entry).handler, Kel_ExceptionNullHandler);
        EXPECT_EQ(entry(c.entry).data, nullptr);
    });
}

INSTANTIATE_TEST_SUITE_P(ExceptionTable, Registration,
                         testing::Values(RegisterCase{KEL_EXCEPTION_ID_FIRST, 0},
                                         RegisterCase{KEL_EXCEPTION_ID_SYNC_INT, 1},
                                         RegisterCase{KEL_EXCEPTION_ID_IRQ_INT, 3},
                                         RegisterCase{KEL_EXCEPTION_ID_FIQ_INT, 3},
                                         RegisterCase{KEL_EXCEPTION_ID_SERROR_ABORT_INT, 4}),
                         [](const auto &param) { return "id" + std::to_string(param.param.id); });

// A handler registered for IRQ runs only when the FIQ dispatcher is entered. The IRQ dispatcher
// uses its own entry, which still holds the null handler.
TEST(ExceptionTable, IrqRegistrationLeavesTheIrqEntryAlone)
{
    in_fresh_process([] {
        Kel_ExceptionRegisterHandler(KEL_EXCEPTION_ID_IRQ_INT, handler_a, &marker_a);
        EXPECT_EQ(entry(KEL_EXCEPTION_ID_IRQ_INT).handler, Kel_ExceptionNullHandler);
        EXPECT_EQ(entry(KEL_EXCEPTION_ID_FIQ_INT).handler, handler_a);
    });
}

struct DispatchCase {
    void (*dispatcher)(void);
    const char *name;
    u32 entry;
};

void PrintTo(const DispatchCase &c, std::ostream *os) { *os << c.name; }

class Dispatch : public testing::TestWithParam<DispatchCase> {};

// Only the expected entry gets handler_b and marker_b; all others get handler_a, so a dispatcher
// that used the wrong index would record 0 instead of 1.
TEST_P(Dispatch, CallsItsEntrysHandlerWithItsData)
{
    in_fresh_process([] {
        const DispatchCase &c = GetParam();
        for (u32 i = 0; i <= KEL_EXCEPTION_ID_LAST; ++i) {
            // The table is written directly because registration sends IRQ to the FIQ entry and so
            // could not fill the IRQ one.
            KExc_VectorTable[i].Handler = i == c.entry ? handler_b : handler_a;
            KExc_VectorTable[i].Data = i == c.entry ? &marker_b : &marker_a;
        }
        g_calls.clear();
        c.dispatcher();
        // ASSERT guards the element accesses below, which would be out of range if no handler had
        // run.
        ASSERT_EQ(g_calls.size(), 1U);
        EXPECT_EQ(g_calls[0].first, 1);
        EXPECT_EQ(g_calls[0].second, &marker_b);
    });
}

INSTANTIATE_TEST_SUITE_P(ExceptionTable, Dispatch,
                         testing::Values(DispatchCase{SynchronousInterrupt, "SynchronousInterrupt", 1},
                                         DispatchCase{IRQInterrupt, "IRQInterrupt", 2},
                                         DispatchCase{FIQInterrupt, "FIQInterrupt", 3},
                                         DispatchCase{SErrorInterrupt, "SErrorInterrupt", 4}),
                         [](const auto &param) { return std::string(param.param.name); });

// `stops_in` is the name of the handler function that the model reports as the place where the
// core stopped.
struct DefaultCase {
    void (*dispatcher)(void);
    const char *stops_in;
};

void PrintTo(const DefaultCase &c, std::ostream *os) { *os << c.stops_in; }

class DefaultHandler : public testing::TestWithParam<DefaultCase> {};

// With the defaults in place, every exception stops the core in its handler.
TEST_P(DefaultHandler, StopsTheCore)
{
    in_fresh_process([] {
        AttachedBoard b;
        try {
            GetParam().dispatcher();
            ADD_FAILURE() << "the handler returned";
        } catch (const CoreStopped &stopped) {
            EXPECT_EQ(stopped.where, GetParam().stops_in);
        }
        EXPECT_TRUE(b.console().empty()) << "the default handlers print nothing";
    });
}

// IRQ and FIQ both end in the null handler, so these two cases alone could not tell the entries
// apart; the Dispatch cases do that.
INSTANTIATE_TEST_SUITE_P(ExceptionTable, DefaultHandler,
                         testing::Values(DefaultCase{SynchronousInterrupt, "Kel_SyncErrorHandler"},
                                         DefaultCase{IRQInterrupt, "Kel_ExceptionNullHandler"},
                                         DefaultCase{FIQInterrupt, "Kel_ExceptionNullHandler"},
                                         DefaultCase{SErrorInterrupt, "Kel_SErrorHandler"}),
                         [](const auto &param) { return "case" + std::to_string(param.index); });

struct MaskCase {
    bool enable;
    u32 mask;
    uint64_t daif_before;
    uint64_t daif_after;
};

void PrintTo(const MaskCase &c, std::ostream *os)
{
    *os << (c.enable ? "enable" : "disable") << " mask " << c.mask << " DAIF " << c.daif_before;
}

class Mask : public testing::TestWithParam<MaskCase> {};

// Whatever the mask names, only the F bit of DAIF moves.
TEST_P(Mask, MovesOnlyTheFiqBit)
{
    // No fresh process is needed here, since the register under test belongs to the board built
    // for this case.
    const MaskCase &c = GetParam();
    AttachedBoard b;
    b.board.cpu().poke(SysReg::daif, c.daif_before);
    if (c.enable)
        Kel_ExceptionEnableMask(c.mask);
    else
        Kel_ExceptionDisableMask(c.mask);
    EXPECT_EQ(b.board.cpu().peek(SysReg::daif), c.daif_after);
}

INSTANTIATE_TEST_SUITE_P(ExceptionTable, Mask,
                         testing::Values(MaskCase{true, KEL_EXCEPTION_FIQ, 0x3C0, 0x380},
                                         MaskCase{true, KEL_EXCEPTION_IRQ, 0x3C0, 0x380},
                                         MaskCase{true, KEL_EXCEPTION_ALL, 0x3C0, 0x380},
                                         MaskCase{true, 0, 0x040, 0x000},
                                         MaskCase{false, KEL_EXCEPTION_IRQ, 0x000, 0x040},
                                         MaskCase{false, KEL_EXCEPTION_ALL, 0x300, 0x340},
                                         MaskCase{false, KEL_EXCEPTION_FIQ, 0x040, 0x040}),
                         [](const auto &param) { return "case" + std::to_string(param.index); });

} // namespace kel_exception_test
