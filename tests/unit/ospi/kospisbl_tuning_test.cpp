// DLL set-up and receive-tap tuning of the OSPI driver against the controller model, whose
// capture windows say which receive taps sample the identification correctly at the
// nominal dummy count and at one cycle more.
#include "ospi_board.h"

#include <utility>

namespace kospisbl_tuning_test {

using Windows = std::vector<std::pair<unsigned, unsigned>>;

// The receive tap goes in the low bits of this register and the transmit tap from bit 16 up, so 11
// | kSdrTxBypass is 0x5000B.
constexpr uint64_t kPhyConfig = kOspiBase + 0xB4;
constexpr uint32_t kSdrTxBypass = 0x5U << 16;
constexpr uint32_t kSdrTxMaster = 0x3CU << 16;
// The last write of a successful tuning has both top bits set. Bit 30 alone is what the DLL lock
// test writes to release the DLL from reset.
constexpr uint32_t kResetResync = 0xC0000000;

// The base class has finished bring-up and started the trace before this body runs, so
// written(kPhyConfig) holds only writes made by the tuning. Windows are inclusive tap pairs: {4,
// 4} is one tap wide.
struct TuningBoard : OspiBoard {
    TuningBoard(u8 dll_mode, Windows nominal, Windows one_more)
    {
        ospi.DllMode = dll_mode;
        ospi.DeviceIdData = 0x1018BB20; // identification bytes 0-3, little-endian
        board.ospi().set_capture_windows(0, std::move(nominal));
        board.ospi().set_capture_windows(1, std::move(one_more));
    }
};

// The first write clears the register and the second sets bit 31 only. Bit 30 stays clear, which
// leaves the DLL held in reset.
TEST(OspiTuning, SdrWithoutPhyReadsNothingAndResetsThePhy)
{
    OspiBoard b;
    // Starting from 1 proves that the call itself puts the 0 there.
    b.ospi.Extra_DummyCycle = 1;
    EXPECT_EQ(KOspiSbl_SetSdrDdrMode(&b.ospi, KOSPISBL_EDGE_MODE_SDR_NON_PHY), (u32)KST_SUCCESS);
    EXPECT_EQ(b.ospi.Extra_DummyCycle, 0U);
    EXPECT_EQ(b.written(kPhyConfig), (std::vector<uint64_t>{0, 0x80000000}));
    EXPECT_EQ(b.board.ospi().stig_commands(), 0U);
}

struct TuningCase {
    const char *what;
    u8 dll_mode;
    Windows nominal;
    Windows one_more;
    u32 status;
    u32 final_taps;      // the PHY configuration's last value, on success
    u8 extra_dummy;
};

void PrintTo(const TuningCase &c, std::ostream *os) { *os << c.what; }

class OspiTuningWindows : public testing::TestWithParam<TuningCase> {};

// The expected tap is the midpoint rounded down: {10, 13} gives 11 and {100, 127} gives 113.
TEST_P(OspiTuningWindows, PicksTheCentreOfTheBestWindow)
{
    const TuningCase &c = GetParam();
    TuningBoard b(c.dll_mode, c.nominal, c.one_more);
    EXPECT_EQ(KOspiSbl_SetSdrDdrMode(&b.ospi, KOSPISBL_EDGE_MODE_SDR_PHY), c.status);
    // Checked outside the success branch because the requested mode is recorded even when no
    // window is good enough.
    EXPECT_EQ(b.ospi.SdrDdrMode, (u32)KOSPISBL_EDGE_MODE_SDR_PHY);
    if (c.status == (u32)KST_SUCCESS) {
        // The sweeps write this register too, so only the last write shows the tap that was
        // settled on.
        EXPECT_EQ(b.written(kPhyConfig).back(), c.final_taps | kResetResync);
        EXPECT_EQ(b.ospi.Extra_DummyCycle, c.extra_dummy);
    }
}

// Two taps are too few and four are enough. The sweep with one more dummy cycle wins only if
// strictly wider: 5 taps beat 3 and set the extra cycle, while 4 against 4 keeps the nominal
// centre, 6.
INSTANTIATE_TEST_SUITE_P(
    Ospi, OspiTuningWindows,
    testing::Values(
        // Bypass at 199998001 Hz sweeps taps 0 to 31; the second sweep finds nothing wider.
        TuningCase{"bypass_every_tap", KOSPISBL_DLL_BYPASS_MODE, {{0, 127}}, {{0, 127}}, KST_SUCCESS, 15 | kSdrTxBypass, 0},
        TuningCase{"bypass_windows_of_1_and_2_fail", KOSPISBL_DLL_BYPASS_MODE, {{4, 4}, {9, 10}}, {{20, 21}},
                   KST_FAILURE, 0, 0},
        TuningCase{"bypass_2_then_4_wide", KOSPISBL_DLL_BYPASS_MODE, {{3, 4}, {10, 13}}, {}, KST_SUCCESS,
                   11 | kSdrTxBypass, 0},
        TuningCase{"bypass_3_nominal_5_with_one_more_dummy", KOSPISBL_DLL_BYPASS_MODE, {{5, 7}}, {{20, 24}}, KST_SUCCESS,
                   22 | kSdrTxBypass, 1},
        TuningCase{"bypass_equal_widths_keep_the_nominal", KOSPISBL_DLL_BYPASS_MODE, {{5, 8}}, {{20, 23}}, KST_SUCCESS,
                   6 | kSdrTxBypass, 0},
        TuningCase{"master_every_tap", KOSPISBL_DLL_MASTER_MODE, {{0, 127}}, {}, KST_SUCCESS, 63 | kSdrTxMaster, 0},
        TuningCase{"master_window_at_the_last_taps", KOSPISBL_DLL_MASTER_MODE, {{100, 127}}, {}, KST_SUCCESS,
                   113 | kSdrTxMaster, 0}),
    [](const auto &param) { return std::string(param.param.what); });

// Locking needs both conditions at once: bit 30 set in the PHY configuration and bit 23
// (0x00800000) clear in the master control.
TEST(OspiTuning, DllLocksOnlyWhenReleasedWithItsMasterOutOfBypass)
{
    OspiBoard b;
    vboard::Bus &bus = b.board.bus();
    constexpr uint64_t kMasterControl = kOspiBase + 0xB8;
    const auto locks = [&b] { return b.reg(0xBC) & 0x8001U; }; // LOOPBACK_LOCK, DLL_LOCK
    bus.write(kPhyConfig, 4, 0);
    bus.write(kPhyConfig, 4, 0x40000000);
    EXPECT_EQ(locks(), 0U) << "released without the master programmed: still in bypass, as after reset";
    bus.write(kPhyConfig, 4, 0);
    bus.write(kMasterControl, 4, 4);
    EXPECT_EQ(locks(), 0U) << "held in reset";
    bus.write(kPhyConfig, 4, 0x40000000);
    EXPECT_EQ(locks(), 0x8001U);
    bus.write(kMasterControl, 4, 0x00800004);
    bus.write(kPhyConfig, 4, 0x40000000);
    EXPECT_EQ(locks(), 0U) << "master back in bypass";
}

TEST(OspiTuning, ReferencePatternLeftZeroMatchesNoTap)
{
    TuningBoard b(KOSPISBL_DLL_BYPASS_MODE, {{0, 127}}, {{0, 127}});
    // Every tap is open in both sweeps, so this zero reference is the only thing that can make the
    // tuning fail.
    b.ospi.DeviceIdData = 0;
    EXPECT_EQ(KOspiSbl_SetSdrDdrMode(&b.ospi, KOSPISBL_EDGE_MODE_SDR_PHY), (u32)KST_FAILURE);
}

TEST(OspiTuning, ScenarioTapWindowReachesTheCapture)
{
    vboard::Scenario s;
    vboard::OspiConfig::Fault f{};
    f.kind = vboard::OspiConfig::Fault::Kind::TapWindow;
    f.from = 8;
    f.to = 9;
    s.ospi.faults = {f};
    // A plain OspiBoard sets no capture windows, so the limit can come only from the scenario's
    // fault. Taps 8 to 9 are inclusive, hence two.
    OspiBoard b(s);
    b.ospi.DllMode = KOSPISBL_DLL_BYPASS_MODE;
    b.ospi.DeviceIdData = 0x1018BB20;
    EXPECT_EQ(KOspiSbl_SetSdrDdrMode(&b.ospi, KOSPISBL_EDGE_MODE_SDR_PHY), (u32)KST_FAILURE) << "2 taps are too few";
}

} // namespace kospisbl_tuning_test
