// Initialisation and settings of the OSPI driver against the controller and PMC models:
// the busy record, the tap-granularity threshold, options, prescaler, refused arguments and
// the flash's reset pulse on MIO 12.
#include "ospi_board.h"

#include "core/run_control.h"

namespace kospisbl_settings_test {

constexpr uint64_t kConfig = kOspiBase + 0x00;
constexpr uint64_t kRemap = kOspiBase + 0x24;
constexpr uint64_t kEco = kOspiBase + 0x48;
constexpr uint64_t kGpioData = 0xF1020000;
constexpr uint32_t kDirectAccess = 0x80;
constexpr uint32_t kRemapEnable = 0x10000;
constexpr uint32_t kDmaInterface = 0x8000;
// Four bits, 22:19, that hold a divider N as N / 2 - 1: dividing by 12 is code 5, by 32 code 15.
constexpr uint32_t kBaudMask = 0x00780000;

TEST(OspiSettings, InitialisingABusyRecordChangesNothing)
{
    // With false as its second argument the board leaves the driver record uninitialised, so the
    // test can make the first KOspiSbl_CfgInitialize call itself.
    OspiBoard b({}, false);
    b.start_trace();
    b.ospi.IsBusy = 1;
    // A marker value: it would be lost if initialisation went past the busy check and set the
    // field.
    b.ospi.OpMode = 7;
    EXPECT_EQ(KOspiSbl_CfgInitialize(&b.ospi, KOspiSbl_LookupConfig(kOspiBase)), (u32)KST_DEVICE_IS_STARTED);
    EXPECT_EQ(b.bus_accesses(), 0U);
    EXPECT_EQ(b.ospi.OpMode, 7U);
    EXPECT_NE(b.ospi.IsReady, KEL_COMPONENT_IS_READY);
}

TEST(OspiSettings, InitialisationLeavesTheControllerEnabledIdleAndDeselected)
{
    OspiBoard b({}, false);
    ASSERT_EQ(KOspiSbl_CfgInitialize(&b.ospi, KOspiSbl_LookupConfig(kOspiBase)), (u32)KST_SUCCESS);
    EXPECT_EQ(b.ospi.IsReady, KEL_COMPONENT_IS_READY);
    EXPECT_EQ(b.ospi.SdrDdrMode, (u32)KOSPISBL_EDGE_MODE_SDR_NON_PHY);
    EXPECT_EQ(b.ospi.DllMode, (u8)KOSPISBL_DLL_MASTER_MODE);
    EXPECT_EQ(b.ospi.Config.BaseAddress, kOspiBase);
    // Bit 31 reports idle, bits 13:10 (0x3C00) are the four chip select lines, all high, and bit 0
    // is the enable.
    EXPECT_EQ(b.reg(0x00), 0x80003C01U) << "idle, chip selects high, enabled";
    EXPECT_EQ(b.reg(0x0C), 0x101U);
    EXPECT_EQ(b.reg(0x44), 0x74078U);
    EXPECT_EQ(b.reg(0x1818), 0x2U);
}

TEST(OspiSettings, FineTapGranularityFromA120MHzReference)
{
    // The two clocks lie one hertz apart on either side of the threshold: 120000000 Hz must cause
    // one write to the register at 0x48, 119999999 Hz none.
    for (const auto &[hz, writes] : {std::pair{120000000U, 1U}, std::pair{119999999U, 0U}}) {
        OspiBoard b({}, false);
        b.start_trace();
        // A copy, so that the changed clock does not reach the configuration the lookup points to
        // and the tests that use it later.
        KOspiSbl_Config config = *KOspiSbl_LookupConfig(kOspiBase);
        config.InputClockHz = hz;
        ASSERT_EQ(KOspiSbl_CfgInitialize(&b.ospi, &config), (u32)KST_SUCCESS);
        EXPECT_EQ(b.writes_to(kEco), writes) << hz;
    }
}

TEST(OspiSettings, NoOptionsClearsEveryGroupAndKeepsTheAccessMode)
{
    OspiBoard b;
    ASSERT_EQ(KOspiSbl_SetOptions(&b.ospi, KOSPISBL_DAC_EN_OPTION | KOSPISBL_CLK_POL_OPTION | KOSPISBL_CRC_EN_OPTION),
              (u32)KST_SUCCESS);
    // Starts the trace after the first call, so that the remap count below covers the clearing
    // call alone.
    b.start_trace();
    ASSERT_EQ(KOspiSbl_SetOptions(&b.ospi, 0), (u32)KST_SUCCESS);
    // The mask is the seven named bits: 0x6 for polarity and phase, 0x80 direct access, 0x8000
    // DMA, 0x10000 remap, and 0x60000000 for CRC and dual-byte.
    EXPECT_EQ(b.reg(0x00) & 0x60018086U, 0U) << "polarity, phase, direct access, remap, DMA, CRC, dual-byte";
    EXPECT_EQ(b.writes_to(kRemap), 0U);
    // The record still says direct access although its enable bit is now clear: options of 0 name
    // no access mode, so the earlier one stands.
    EXPECT_EQ(b.ospi.OpMode, (u32)KOSPISBL_DAC_MODE);
    EXPECT_FALSE(b.board.ospi().linear_path()) << "direct access going off routes the mux to the DMA";
}

TEST(OspiSettings, IndirectAccessWinsOverDirectAccessRequestedTogether)
{
    OspiBoard b;
    ASSERT_EQ(KOspiSbl_SetOptions(&b.ospi, KOSPISBL_DAC_EN_OPTION | KOSPISBL_IDAC_EN_OPTION), (u32)KST_SUCCESS);
    const uint32_t config = b.reg(0x00);
    EXPECT_EQ(config & (kDirectAccess | kDmaInterface | kRemapEnable), kDirectAccess | kDmaInterface | kRemapEnable);
    // The remap address is written twice and ends at 0, while all three bits stay set in the
    // configuration register. What shows that indirect access won is OpMode and the mux position.
    EXPECT_EQ(b.written(kRemap), (std::vector<uint64_t>{0x40000000, 0}));
    EXPECT_EQ(b.ospi.OpMode, (u32)KOSPISBL_IDAC_MODE);
    EXPECT_FALSE(b.board.ospi().linear_path());
    EXPECT_EQ(config & 1U, 1U) << "enabled again";
}

TEST(OspiSettings, PrescalerCodes)
{
    OspiBoard b;
    EXPECT_EQ(b.reg(0x00) & kBaudMask, 5U << 19);
    EXPECT_EQ(KOspiSbl_SetClkPrescaler(&b.ospi, KOSPISBL_CLK_PRESCALE_2), (u32)KST_FAILURE)
        << "half the reference clock needs the PHY";
    // The refusal comes before the field is touched, so the divider by 12 is still in force.
    EXPECT_EQ(b.reg(0x00) & kBaudMask, 5U << 19);
    EXPECT_EQ(KOspiSbl_SetClkPrescaler(&b.ospi, KOSPISBL_CLK_PRESCALE_32), (u32)KST_SUCCESS);
    EXPECT_EQ(b.reg(0x00) & kBaudMask, 15U << 19);
    EXPECT_EQ(b.written(kOspiBase + 0xB4), (std::vector<uint64_t>{0, 0x80000000})) << "the DLL set-up follows";
    // 15 is the largest code four bits can hold. A larger one stops the core instead of returning
    // a failure, unlike the refused divider above.
    EXPECT_THROW(KOspiSbl_SetClkPrescaler(&b.ospi, 16), vboard::CoreStopped);
}

TEST(OspiSettings, OutOfRangeArgumentsAreRefusedWithoutAnAccess)
{
    OspiBoard b;
    EXPECT_EQ(KOspiSbl_SetSdrDdrMode(&b.ospi, 3), (u32)KST_FAILURE);
    EXPECT_EQ(KOspiSbl_SelectFlash(&b.ospi, 2), (u32)KST_FAILURE);
    EXPECT_EQ(KOspiSbl_DeviceReset(KOSPISBL_INBAND_RESET), (u32)KST_FAILURE);
    // The default board has already been initialised, yet the count is 0: its own set-up is not
    // part of the trace.
    EXPECT_EQ(b.bus_accesses(), 0U);
    EXPECT_EQ(b.ospi.SdrDdrMode, (u32)KOSPISBL_EDGE_MODE_SDR_NON_PHY);
    EXPECT_EQ(b.ospi.ChipSelect, 0U);
}

TEST(OspiSettings, ChipSelectOneReachesNoFlash)
{
    OspiBoard b;
    ASSERT_EQ(KOspiSbl_SelectFlash(&b.ospi, KOSPISBL_SELECT_FLASH_CS1), (u32)KST_SUCCESS);
    // Zeroed, so that the 0xFF bytes expected below must come from the transfer. The transfer
    // itself succeeds, as the controller cannot tell that no flash answered.
    u8 id[4] = {};
    KOspiSbl_Msg m{};
    m.Opcode = 0x9F;
    m.Flags = KOSPISBL_MSG_FLAG_RX;
    m.RxBfrPtr = id;
    m.ByteCount = 4;
    ASSERT_EQ(KOspiSbl_PollTransfer(&b.ospi, &m), (u32)KST_SUCCESS);
    EXPECT_EQ(std::vector<u8>(id, id + 4), std::vector<u8>(4, 0xFF)) << "undriven data lines read high";
    EXPECT_EQ(b.written(kConfig).front() & 0x3C00U, 0x3400U) << "line 1 low";
}

TEST(OspiSettings, ResetPulsesMio12LowFor150usAndReturnsAfterTheRecovery)
{
    OspiBoard b({}, false);
    b.board.flash().fill(0, {0x12});
    b.start_trace();
    const uint64_t start = b.board.clock().now();
    ASSERT_EQ(KOspiSbl_DeviceReset(KOSPISBL_HWPIN_RESET), (u32)KST_SUCCESS);
    const uint64_t end = b.board.clock().now();

    std::vector<std::pair<uint64_t, uint64_t>> data_writes;
    for (const vboard::TraceEntry &e : b.board.trace().entries())
        if (e.kind == vboard::TraceEntry::Kind::Write && e.address == kGpioData)
            data_writes.emplace_back(e.time, e.value);
    // Fatal, because the checks below index three entries.
    ASSERT_EQ(data_writes.size(), 3U);
    // The upper half is a write mask in which a clear bit lets its pin change: 0xEFFF leaves bit
    // 12 clear. The lower half carries the level, 0x1000 for high and 0 for low, so the sequence
    // is high, low, high.
    EXPECT_EQ(data_writes[0].second, 0xEFFF1000U);
    EXPECT_EQ(data_writes[1].second, 0xEFFF0000U);
    EXPECT_EQ(data_writes[2].second, 0xEFFF1000U);
    // The sleep timer's microsecond is 99 counts of the system counter.
    constexpr uint64_t kCountsPerUs = 99;
    // 150 us is 14850 counts. The check is a lower bound, since register accesses may add time to
    // the sleeps.
    EXPECT_GE(data_writes[2].first - data_writes[1].first, 150 * kCountsPerUs);
    EXPECT_GE(end - start, 1355 * kCountsPerUs);
    // A clear bit means the output is enabled; without that the levels written to the GPIO would
    // not reach the flash.
    EXPECT_EQ(b.board.pmc_iou().tristated() & 0x1000U, 0U) << "MIO 12 driven";
    EXPECT_TRUE(b.board.pmc_gpio().level(12));
    EXPECT_EQ(b.board.flash().resets(), 1U);
    EXPECT_EQ(b.board.flash().contents(0, 1), std::vector<uint8_t>{0x12}) << "a reset keeps the array";
}

} // namespace kospisbl_settings_test
