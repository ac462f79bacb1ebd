// Message execution of the OSPI driver against the controller and flash models: refused
// messages, the choice of data path by length, address and protocol, the DMA with its
// tail, the STIG data registers, the busy record after an idle time-out, direct access.
#include "kospisbl_control.h"
#include "kospisbl_hw.h"
#include "ospi_board.h"

#include <array>
#include <cstring>

namespace kospisbl_transfer_test {

constexpr uint64_t kCmdCtrl = kOspiBase + 0x90;
constexpr uint64_t kRdUpper = kOspiBase + 0xA4;
constexpr uint64_t kWrLower = kOspiBase + 0xA8;
constexpr uint64_t kWrUpper = kOspiBase + 0xAC;
constexpr uint64_t kDmaSize = kOspiBase + 0x1804;
constexpr uint64_t kReadStart = kOspiBase + 0x68;

// The defaults suit the octal I/O read 0xCC with its 4-byte address and 16 dummy cycles; a caller
// that picks another protocol has to change opcode, dummy count and address size to match.
// Addrsize is filled in even without an address, so Addrvalid alone says whether one is sent.
KOspiSbl_Msg read_msg(u8 *buffer, u32 count, u8 proto, bool with_address, u32 address = 0x100)
{
    KOspiSbl_Msg m{};
    m.Opcode = 0xCC;
    m.Flags = KOSPISBL_MSG_FLAG_RX;
    m.RxBfrPtr = buffer;
    m.ByteCount = count;
    m.Addr = address;
    m.Addrsize = 4;
    m.Addrvalid = with_address ? 1 : 0;
    m.Dummy = 16;
    m.Proto = proto;
    return m;
}

TEST(OspiTransfer, MessagesWithoutExactlyOneDirectionAreRefusedUntouched)
{
    // 0x6 sets both direction bits, the other three values set neither. Each value gets a new
    // board, so no refusal can depend on the one before.
    for (u32 flags : {0x0U, 0x6U, 0x1U, 0x8U}) {
        OspiBoard b;
        KOspiSbl_Msg m{};
        m.Flags = flags;
        EXPECT_EQ(KOspiSbl_PollTransfer(&b.ospi, &m), (u32)KST_FAILURE) << flags;
        EXPECT_EQ(b.bus_accesses(), 0U) << flags;
        EXPECT_EQ(b.ospi.IsBusy, 0U);
    }
}

TEST(OspiTransfer, ReceiveWithoutAddressLongerThanTheStigIsRefusedUntouched)
{
    OspiBoard b;
    std::array<u8, 16> buffer{};
    KOspiSbl_Msg m = read_msg(buffer.data(), 9, KOSPISBL_READ_1_1_1, false);
    EXPECT_EQ(KOspiSbl_PollTransfer(&b.ospi, &m), (u32)KST_FAILURE);
    EXPECT_EQ(b.bus_accesses(), 0U);
    EXPECT_EQ(b.ospi.IsBusy, 0U);
    // Nine bytes exceed the two 4-byte data registers, and without an address the message cannot
    // go to the DMA instead. Reusing the record for eight bytes also shows that the refusal left
    // it usable.
    m.ByteCount = 8; // the longest that fits
    m.Opcode = 0x9F;
    m.Dummy = 0;
    EXPECT_EQ(KOspiSbl_PollTransfer(&b.ospi, &m), (u32)KST_SUCCESS);
    EXPECT_EQ(buffer[0], 0x20);
}

// Path choice of receives: which engine moves the data, by length, address and protocol.
struct PathCase {
    const char *what;
    u32 count;
    u8 proto;
    bool with_address;
    // Commands this one transfer issues; 0 means that the data must come by DMA.
    unsigned stig_commands;
    // Values written to the DMA size register, in order: the main part first, then the tail. Empty
    // when the DMA is not started.
    std::vector<uint64_t> dma_sizes;
};

void PrintTo(const PathCase &c, std::ostream *os) { *os << c.what; }

class OspiReceivePath : public testing::TestWithParam<PathCase> {};

TEST_P(OspiReceivePath, MovesTheFlashContentThroughTheExpectedPath)
{
    const PathCase &c = GetParam();
    OspiBoard b;
    // Larger than the longest case, 4097 bytes, so that a guard byte follows the message's data.
    // The buffer is static and shared by the cases, hence the refill on the next line.
    alignas(64) static u8 buffer[4160];
    std::memset(buffer, 0xEE, sizeof buffer);
    KOspiSbl_Msg m = read_msg(buffer, c.count, c.proto, c.with_address);
    // read_msg prepares an octal read, which the flash would not recognise on a single line, so
    // these cases swap in an instruction that fits.
    if (c.proto == KOSPISBL_READ_1_1_1) {
        m.Opcode = 0x03; // single-line read, no dummy cycles
        m.Dummy = 0;
        m.Addrsize = 3;
    }
    // Taken as a difference, so that commands issued while the board was set up do not count.
    const unsigned stig_before = b.board.ospi().stig_commands();
    EXPECT_EQ(KOspiSbl_PollTransfer(&b.ospi, &m), (u32)KST_SUCCESS);
    EXPECT_EQ(b.board.ospi().stig_commands() - stig_before, c.stig_commands);
    EXPECT_EQ(b.written(kDmaSize), c.dma_sizes);
    const std::vector<uint8_t> expected = b.board.flash().contents(0x100, c.count);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + c.count), expected);
    // The tail DMA moves 4 bytes even when 1 or 3 are wanted. It lands in the driver's own buffer
    // and the wanted bytes are copied out, so the caller's next byte must keep its 0xEE.
    EXPECT_EQ(buffer[c.count], 0xEE) << "nothing written past the message's bytes";
}

// The DMA length is the count rounded down to a multiple of 4, and any remainder becomes a second
// DMA of 4 bytes: 4097 gives 4096 and 4, 9 gives 8 and 4, and 3 has no main part and gives 4
// alone. Eight bytes with an address take the STIG in 1-1-1 but the DMA in 1-8-8, so length alone
// does not settle the path.
INSTANTIATE_TEST_SUITE_P(
    Ospi, OspiReceivePath,
    testing::Values(PathCase{"4096_bytes_1_8_8_one_dma", 4096, KOSPISBL_READ_1_8_8, true, 0, {4096}},
                    PathCase{"4097_bytes_dma_and_tail", 4097, KOSPISBL_READ_1_8_8, true, 0, {4096, 4}},
                    PathCase{"3_bytes_tail_only", 3, KOSPISBL_READ_1_8_8, true, 0, {4}},
                    PathCase{"8_bytes_1_1_1_stig", 8, KOSPISBL_READ_1_1_1, true, 1, {}},
                    PathCase{"8_bytes_1_8_8_dma", 8, KOSPISBL_READ_1_8_8, true, 0, {8}},
                    PathCase{"9_bytes_1_1_1_dma", 9, KOSPISBL_READ_1_1_1, true, 0, {8, 4}}),
    [](const auto &param) { return std::string(param.param.what); });

TEST(OspiTransfer, ReadWithTailLeavesTheMessageDescribingTheTail)
{
    OspiBoard b;
    alignas(64) static u8 buffer[4104];
    KOspiSbl_Msg m = read_msg(buffer, 4097, KOSPISBL_READ_1_8_8, true);
    ASSERT_EQ(KOspiSbl_PollTransfer(&b.ospi, &m), (u32)KST_SUCCESS);
    EXPECT_EQ(b.written(kReadStart), (std::vector<uint64_t>{0x100, 0x100 + 4096}));
    // The driver rewrites the caller's message to run the tail: 4 bytes from 0x1100 into
    // UnalignReadBuffer, with RxBytes keeping the 1 byte really wanted. A caller must therefore
    // fill in the message again before reusing it after such a read.
    EXPECT_EQ(m.ByteCount, 4U);
    EXPECT_EQ(m.Addr, 0x100U + 4096U);
    EXPECT_EQ(m.RxBfrPtr, b.ospi.UnalignReadBuffer);
    EXPECT_EQ(b.ospi.RxBytes, 1U);
    EXPECT_EQ(b.ospi.IsUnaligned, 0U);

    // Runs on the same board after the tail read, so state left over from the tail would show up
    // here.
    KOspiSbl_Msg whole = read_msg(buffer, 4096, KOSPISBL_READ_1_8_8, true);
    const KOspiSbl_Msg before = whole;
    ASSERT_EQ(KOspiSbl_PollTransfer(&b.ospi, &whole), (u32)KST_SUCCESS);
    EXPECT_EQ(std::memcmp(&whole, &before, sizeof whole), 0) << "a read without tail leaves the message as it was";
}

TEST(OspiTransfer, ZeroByteReceives)
{
    OspiBoard b;
    u8 buffer[8] = {};
    KOspiSbl_Msg stig = read_msg(buffer, 0, KOSPISBL_READ_1_1_1, false);
    EXPECT_EQ(KOspiSbl_PollTransfer(&b.ospi, &stig), (u32)KST_FAILURE) << "a STIG read moves 1 to 8 bytes";
    // The refusal clears the busy mark; otherwise the second receive would be turned away as busy.
    EXPECT_EQ(b.ospi.IsBusy, 0U);
    KOspiSbl_Msg dma = read_msg(buffer, 0, KOSPISBL_READ_1_8_8, true);
    // With an address, zero bytes is a success that starts no DMA, where the STIG path reports a
    // failure.
    EXPECT_EQ(KOspiSbl_PollTransfer(&b.ospi, &dma), (u32)KST_SUCCESS);
    EXPECT_EQ(b.board.ospi().dma_reads(), 0U);
}

TEST(OspiTransfer, StigReadOfUpToFourBytesNeverReadsTheUpperDataRegister)
{
    // Runs over every length a STIG read can have. The lower register serves counts 1 to 4 and the
    // upper one is added from 5 on, so 4 expects no read of it and 5 expects one.
    for (u32 count = 1; count <= 8; ++count) {
        OspiBoard b;
        u8 id[8] = {};
        KOspiSbl_Msg m{};
        m.Opcode = 0x9F;
        m.Flags = KOSPISBL_MSG_FLAG_RX;
        m.RxBfrPtr = id;
        m.ByteCount = count;
        ASSERT_EQ(KOspiSbl_PollTransfer(&b.ospi, &m), (u32)KST_SUCCESS);
        EXPECT_EQ(b.reads_of(kRdUpper), count > 4 ? 1U : 0U) << count;
        const std::vector<uint8_t> expected = {0x20, 0xBB, 0x18, 0x10, 0x44, 0x00, 0x3B, 0x71};
        EXPECT_EQ(std::vector<uint8_t>(id, id + count), std::vector<uint8_t>(expected.begin(), expected.begin() + count));
    }
}

TEST(OspiTransfer, TransmitsOfUpToEightBytesUseOneStigCommand)
{
    OspiBoard b;
    u8 data[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    // A transmit without data needs no buffer: TxBfrPtr stays null and ByteCount 0, and the opcode
    // alone is sent.
    KOspiSbl_Msg we{};
    we.Opcode = 0x06;
    we.Flags = KOSPISBL_MSG_FLAG_TX;
    ASSERT_EQ(KOspiSbl_PollTransfer(&b.ospi, &we), (u32)KST_SUCCESS);
    // No data, no address phase (the address-byte field holds Addrsize - 1 whatever it is).
    EXPECT_EQ(b.written(kCmdCtrl), (std::vector<uint64_t>{0x06030000, 0x06030001}));
    // The flash must be write enabled before the program command that follows, or it would ignore
    // it.
    EXPECT_TRUE(b.board.flash().write_enabled());

    KOspiSbl_Msg program{};
    program.Opcode = 0x12;
    program.Flags = KOSPISBL_MSG_FLAG_TX;
    program.TxBfrPtr = data;
    program.ByteCount = 8;
    program.Addr = 0x2000;
    program.Addrsize = 4;
    program.Addrvalid = 1;
    // Programming flash can only clear bits, so the range is set to the erased value 0xFF first.
    b.board.flash().fill(0x2000, std::vector<uint8_t>(8, 0xFF));
    // Restarts the trace, so that the register lists below hold the program command without the
    // write enable before it.
    b.start_trace();
    ASSERT_EQ(KOspiSbl_PollTransfer(&b.ospi, &program), (u32)KST_SUCCESS);
    // The bytes are packed lowest first: data[0], 0x11, is the low byte of the lower register and
    // data[4], 0x55, that of the upper one.
    EXPECT_EQ(b.written(kWrLower), (std::vector<uint64_t>{0x44332211}));
    EXPECT_EQ(b.written(kWrUpper), (std::vector<uint64_t>{0x88776655}));
    // opcode 0x12, address enabled with 4 bytes, 8 write bytes
    EXPECT_EQ(b.written(kCmdCtrl), (std::vector<uint64_t>{0x120BF000, 0x120BF001}));
    EXPECT_EQ(b.board.flash().contents(0x2000, 8), std::vector<uint8_t>(data, data + 8));
}

TEST(OspiTransfer, LongTransmitGoesThroughTheIndirectWriteEngineAndRoutesTheMuxBack)
{
    OspiBoard b;
    alignas(64) static u8 data[300];
    for (size_t i = 0; i < sizeof data; ++i)
        data[i] = static_cast<u8>(i * 7);
    b.board.flash().fill(0x3000, std::vector<uint8_t>(sizeof data, 0xFF));
    KOspiSbl_Msg m{};
    m.Opcode = 0x12;
    m.Flags = KOSPISBL_MSG_FLAG_TX;
    m.TxBfrPtr = data;
    m.ByteCount = sizeof data;
    m.Addr = 0x3000;
    m.Addrsize = 4;
    m.Addrvalid = 1;
    ASSERT_EQ(KOspiSbl_PollTransfer(&b.ospi, &m), (u32)KST_SUCCESS);
    EXPECT_EQ(b.board.flash().contents(0x3000, sizeof data), std::vector<uint8_t>(data, data + sizeof data));
    // 0x3000 is the start of a page, so the 300 bytes split into 256 and 44.
    EXPECT_EQ(b.board.flash().programs(), 2U) << "one command per 256-byte page";
    EXPECT_FALSE(b.board.ospi().linear_path()) << "mux back on the DMA";
    EXPECT_EQ(b.ospi.TxBytes, sizeof data) << "an indirect write leaves the count";
}

TEST(OspiTransfer, ControllerNeverIdleFailsAndLeavesTheRecordBusy)
{
    vboard::Scenario s;
    vboard::OspiConfig::Fault f{};
    f.kind = vboard::OspiConfig::Fault::Kind::ControllerNeverIdle;
    s.ospi.faults = {f};
    OspiBoard b(s, false);
    KOspiSbl_CfgInitialize(&b.ospi, KOspiSbl_LookupConfig(kOspiBase));
    KOspiSbl_SelectFlash(&b.ospi, KOSPISBL_SELECT_FLASH_CS0);
    // Starts after initialisation and flash selection, so that the read count below belongs to the
    // transfer alone.
    b.start_trace();
    u8 id[8] = {};
    KOspiSbl_Msg m{};
    m.Opcode = 0x9F;
    m.Flags = KOSPISBL_MSG_FLAG_RX;
    m.RxBfrPtr = id;
    m.ByteCount = 4;
    const uint64_t start = b.board.clock().now();
    EXPECT_EQ(KOspiSbl_PollTransfer(&b.ospi, &m), (u32)KST_FAILURE);
    // Each chip select change reads the configuration register once before writing it, and the
    // polls read the same register, which makes 10002 reads in all.
    EXPECT_EQ(b.reads_of(kOspiBase), 1U + 10000U + 1U) << "chip select, 10000 idle polls, chip select";
    EXPECT_EQ(b.board.ospi().chip_select_lines(), 0xFU) << "chip select released";
    // 10000 polls over at least 10 ms make 1 us or more for each poll.
    EXPECT_GE(vboard::VirtualClock::seconds_from_counts(b.board.clock().now() - start), 0.01);
    // IsBusy is left set by the time-out, unlike after a refused message, so later calls on this
    // record are turned away until it is cleared.
    EXPECT_EQ(KOspiSbl_PollTransfer(&b.ospi, &m), (u32)KST_DEVICE_BUSY);
    EXPECT_EQ(KOspiSbl_SetOptions(&b.ospi, KOSPISBL_IDAC_EN_OPTION), (u32)KST_DEVICE_BUSY);
}

TEST(OspiTransfer, DirectAccessReadsThroughTheLinearWindowWithinItsSize)
{
    OspiBoard b;
    ASSERT_EQ(KOspiSbl_SetOptions(&b.ospi, KOSPISBL_DAC_EN_OPTION), (u32)KST_SUCCESS);
    EXPECT_EQ(b.ospi.OpMode, (u32)KOSPISBL_DAC_MODE);
    u8 buffer[16] = {};
    KOspiSbl_Msg m = read_msg(buffer, 16, KOSPISBL_READ_1_8_8, true, 0x40);
    // The window reads with the instruction the message sets up.
    ASSERT_EQ(KOspiSbl_PollTransfer(&b.ospi, &m), (u32)KST_SUCCESS);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 16), b.board.flash().contents(0x40, 16));
    // Shows that the bytes came through the window, since the DMA would deliver the same content.
    EXPECT_EQ(b.board.ospi().dma_reads(), 0U);

    // 0x20000000 is 512 MiB, past the end of the window, so the driver must refuse the address.
    KOspiSbl_Msg outside = read_msg(buffer, 4, KOSPISBL_READ_1_8_8, true, 0x20000000);
    EXPECT_EQ(KOspiSbl_PollTransfer(&b.ospi, &outside), (u32)KST_FAILURE);
}

TEST(OspiTransfer, ReadInAProtocolTheFlashDoesNotUseForItsOpcodeSeesFloatingLines)
{
    OspiBoard b;
    alignas(64) static u8 buffer[64];
    // Cleared to 0, so that the 0xFF bytes can only come from the undriven lines. The transfer
    // still reports success, and the flash model's count is what shows the command was not
    // understood.
    std::memset(buffer, 0, sizeof buffer);
    // The octal I/O read takes its address on eight lines; sent on one, the part does not
    // recognise the command and drives nothing.
    KOspiSbl_Msg m = read_msg(buffer, 64, KOSPISBL_READ_1_1_8, true, 0);
    ASSERT_EQ(KOspiSbl_PollTransfer(&b.ospi, &m), (u32)KST_SUCCESS);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 64), std::vector<uint8_t>(64, 0xFF));
    EXPECT_EQ(b.board.flash().misunderstood(), 1U);
}

TEST(OspiTransfer, StigCommandIsBusyForTheTimeItsBitsTakeAtTheProgrammedClock)
{
    OspiBoard b;
    vboard::Bus &bus = b.board.bus();
    // Read identification, 8 bytes, on one line: 8 instruction and 64 data cycles at
    // 199998001 Hz / 12, 4.32 us; chip select 0 low.
    bus.write(kOspiBase, 4, (b.reg(0x00) & ~0x3C00U) | (0xEU << 10));
    // The top byte is the opcode 0x9F, bit 23 enables read data and bits 22:20 hold 8 - 1. The
    // next write repeats the value with bit 0 set, which starts the command.
    bus.write(kCmdCtrl, 4, 0x9FF00000);
    bus.write(kCmdCtrl, 4, 0x9FF00001);
    const uint64_t start = b.board.clock().now();
    EXPECT_EQ(b.reg(0x90) & 0x2U, 0x2U) << "executing";
    EXPECT_EQ(b.reg(0x00) & 0x80000000U, 0U) << "not idle";
    EXPECT_EQ(b.reg(0xA0), 0U) << "the data register holds no byte of this command yet";
    // The register reads above take time themselves, so the step is worked out from the start to
    // land at 4 us exactly; adding a flat 4 us could overshoot the end at 4.32 us.
    b.board.clock().advance(start + vboard::VirtualClock::counts_from_us(4.0) - b.board.clock().now());
    EXPECT_EQ(b.reg(0x90) & 0x2U, 0x2U) << "still executing at 4 us";
    // Brings the time to at least 4.4 us, just past the end of the command.
    b.board.clock().advance(vboard::VirtualClock::counts_from_us(0.4));
    EXPECT_EQ(b.reg(0x90) & 0x2U, 0U);
    EXPECT_EQ(b.reg(0xA0), 0x1018BB20U);
    EXPECT_EQ(b.reg(0xA4), 0x713B0044U);
}

// A DMA read set up as the driver sets it up, then one register left as a driver mistake
// would leave it: what the DMA moves, whether it reports done, and whether the indirect
// engine drains and the controller goes idle again.
struct DmaSetupCase {
    const char *what;
    uint64_t offset;
    uint32_t value;
    // Whether KOspiSbl_Exec_Dma reports success; a DMA left waiting for data ends in its time-out.
    bool dma_done;
    // Bytes expected at the start of the buffer; the rest must still hold the 0xEE fill.
    size_t moved;
    // Whether the controller is idle afterwards, which needs the indirect engine to have handed
    // over all it read.
    bool idle_after;
};

void PrintTo(const DmaSetupCase &c, std::ostream *os) { *os << c.what; }

class OspiDmaSetup : public testing::TestWithParam<DmaSetupCase> {};

TEST_P(OspiDmaSetup, MovesWhatTheHardwareWouldAndLeavesTheEnginesAsItWould)
{
    const DmaSetupCase &c = GetParam();
    OspiBoard b;
    b.board.trace().keep(false); // a DMA that never finishes is ten million polls
    // Twice the message's 256 bytes, so the case that sets the DMA to 512 stays inside the buffer.
    alignas(64) static u8 buffer[512];
    std::memset(buffer, 0xEE, sizeof buffer);
    KOspiSbl_Msg m = read_msg(buffer, 256, KOSPISBL_READ_1_8_8, true, 0x100);
    // The driver's steps for a read are called one by one, because KOspiSbl_PollTransfer leaves no
    // point at which a register could be altered between set-up and start.
    KOspiSbl_AssertCS(&b.ospi);
    KOspiSbl_Setup_Devsize(&b.ospi, &m);
    KOspiSbl_Setup_Dev_Read_Instr_Reg(&b.ospi, &m);
    KOspiSbl_Config_Dma(&b.ospi, &m);
    KOspiSbl_Config_IndirectAhb(&b.ospi, &m);
    // Has to come after the set-up calls, which would overwrite it, and before the start of the
    // DMA.
    b.board.bus().write(kOspiBase + c.offset, 4, c.value);
    EXPECT_EQ(KOspiSbl_Exec_Dma(&b.ospi), c.dma_done ? (u32)KST_SUCCESS : (u32)KST_FAILURE);
    const std::vector<uint8_t> flash = b.board.flash().contents(0x100, 256);
    std::vector<uint8_t> expected(256, 0xEE);
    std::copy(flash.begin(), flash.begin() + static_cast<long>(c.moved), expected.begin());
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 256), expected);
    EXPECT_EQ(KOspiSbl_CheckOspiIdle(&b.ospi), c.idle_after ? (u32)KST_SUCCESS : (u32)KST_FAILURE);
}

// The first row writes the size already set and serves as the control. With 128 the DMA finishes
// but half the read stays in the indirect engine, so the controller is not idle. With 512 all 256
// bytes arrive and the engine drains, but the DMA waits for 256 more and reports failure. In the
// remaining rows no byte moves, so neither side finishes.
INSTANTIATE_TEST_SUITE_P(
    Ospi, OspiDmaSetup,
    testing::Values(DmaSetupCase{"as_the_driver_sets_it_up", 0x1804, 256, true, 256, true},
                    DmaSetupCase{"dma_smaller_than_the_read", 0x1804, 128, true, 128, false},
                    DmaSetupCase{"dma_larger_than_the_read", 0x1804, 512, false, 256, true},
                    DmaSetupCase{"source_outside_the_trigger_range", 0x1000, 0xC0000040, false, 0, false},
                    DmaSetupCase{"trigger_outside_the_window", 0x1C, 0x40000000, false, 0, false},
                    DmaSetupCase{"trigger_range_below_a_burst", 0x80, 5, false, 0, false},
                    DmaSetupCase{"bursts_beyond_the_trigger_range", 0x20, 0x702, false, 0, false},
                    DmaSetupCase{"single_requests_above_a_burst", 0x20, 0x607, false, 0, false},
                    DmaSetupCase{"sram_partition_below_a_burst", 0x18, 0x08, false, 0, false}),
    [](const auto &param) { return std::string(param.param.what); });

TEST(OspiTransfer, WrongDummyCountReturnsShiftedData)
{
    OspiBoard b;
    alignas(64) static u8 buffer[64];
    KOspiSbl_Msg m = read_msg(buffer, 64, KOSPISBL_READ_1_8_8, true, 0);
    // With 16 dummy cycles the first byte sampled is the one at address 0; at 17 it has already
    // gone by, so the buffer starts with the byte at 1. The status is still success, because the
    // controller cannot detect the shift.
    m.Dummy = 17; // one cycle late: octal data, one byte a cycle
    ASSERT_EQ(KOspiSbl_PollTransfer(&b.ospi, &m), (u32)KST_SUCCESS);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 64), b.board.flash().contents(1, 64));
}

} // namespace kospisbl_transfer_test
