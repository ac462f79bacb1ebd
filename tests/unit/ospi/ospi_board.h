// A board with the OSPI driver's instance brought up as the flash test brings it up
// (initialised, flash reset, indirect access, clock divided by 12, chip select 0), and the
// bus accesses of what follows kept for inspection.
#pragma once

#include "attached_board.h"

#include "firmware_timer.h"
#include "kospisbl.h"
#include "kstatus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr UINTPTR kOspiBase = 0xF1010000;

struct OspiBoard : AttachedBoard {
    explicit OspiBoard(const vboard::Scenario &scenario = {}, bool bring_up = true) : AttachedBoard(scenario)
    {
        // The driver's waits sleep between polls; the timer keeps, from an earlier test in
        // this process, that it started the counter.
        board.system_counter().set_enabled(true);
        xtimerinit();
        if (!bring_up)
            return;
        EXPECT_EQ(KOspiSbl_CfgInitialize(&ospi, KOspiSbl_LookupConfig(kOspiBase)), (u32)KST_SUCCESS);
        EXPECT_EQ(KOspiSbl_DeviceReset(KOSPISBL_HWPIN_RESET), (u32)KST_SUCCESS);
        EXPECT_EQ(KOspiSbl_SetOptions(&ospi, KOSPISBL_IDAC_EN_OPTION), (u32)KST_SUCCESS);
        EXPECT_EQ(KOspiSbl_SetClkPrescaler(&ospi, KOSPISBL_CLK_PRESCALE_12), (u32)KST_SUCCESS);
        EXPECT_EQ(KOspiSbl_SelectFlash(&ospi, KOSPISBL_SELECT_FLASH_CS0), (u32)KST_SUCCESS);
        start_trace();
    }

    void start_trace()
    {
        board.trace().clear();
        board.trace().keep(true, vboard::Trace::Scope::BusOnly);
    }

    // Bus accesses since the trace started, to one controller register or any address.
    size_t reads_of(uint64_t address) const { return count(vboard::TraceEntry::Kind::Read, address); }
    size_t writes_to(uint64_t address) const { return count(vboard::TraceEntry::Kind::Write, address); }
    size_t bus_accesses() const
    {
        size_t n = 0;
        for (const vboard::TraceEntry &e : trace())
            n += e.is_bus();
        return n;
    }
    // Values written to an address, in order.
    std::vector<uint64_t> written(uint64_t address) const
    {
        std::vector<uint64_t> values;
        for (const vboard::TraceEntry &e : trace())
            if (e.kind == vboard::TraceEntry::Kind::Write && e.address == address)
                values.push_back(e.value);
        return values;
    }
    uint32_t reg(uint64_t offset) { return static_cast<uint32_t>(board.bus().read(kOspiBase + offset, 4)); }

    // The instance lives on the heap: its type is aligned to 64 bytes.
    std::unique_ptr<KOspiSbl> holder = std::make_unique<KOspiSbl>();
    KOspiSbl &ospi = *holder;

private:
    const std::vector<vboard::TraceEntry> &trace() const { return const_cast<vboard::Board &>(board).trace().entries(); }
    size_t count(vboard::TraceEntry::Kind kind, uint64_t address) const
    {
        size_t n = 0;
        for (const vboard::TraceEntry &e : trace())
            n += e.kind == kind && e.address == address;
        return n;
    }
};
