// The OSPI controller model: registers, STIG, indirect engines, DMA, linear window, PHY.
#include "devices/ospi_controller.h"
#include "input/numbers.h"

#include "core/run_control.h"

#include <algorithm>
#include <cstdio>

namespace vboard {

namespace {

// Fields of the device instruction registers.
constexpr unsigned kInstrTypeShift = 8;
constexpr uint32_t kReadDdr = 1U << 10;
constexpr unsigned kAddrTypeShift = 12;
constexpr unsigned kDataTypeShift = 16;
constexpr unsigned kReadDummyShift = 24;
// Fields of the flash command control register (STIG).
constexpr unsigned kCmdDummyShift = 7;
constexpr unsigned kCmdWriteCountShift = 12;
constexpr uint32_t kCmdWriteData = 1U << 15;
constexpr unsigned kCmdAddrBytesShift = 16;
constexpr uint32_t kCmdAddress = 1U << 19;
constexpr unsigned kCmdReadCountShift = 20;
constexpr uint32_t kCmdReadData = 1U << 23;
constexpr unsigned kCmdOpcodeShift = 24;

// A page of the part: the indirect write engine programs at most this much per command.
constexpr uint32_t kPage = OctalFlash::kPageSize;
// How often the write engine polls the part's status while a page programs.
constexpr double kWritePollUs = 1;

} // namespace

OspiController::OspiController(VirtualClock &clock, OctalFlash &flash, const OspiConfig &config, MemoryWriter memory)
    : RegisterBlock("ospi"), clock_(clock), flash_(flash), memory_(std::move(memory)),
      never_idle_(config.has(OspiConfig::Fault::Kind::ControllerNeverIdle)),
      dma_stuck_nth_(config.has(OspiConfig::Fault::Kind::DmaStuck) ? config.find(OspiConfig::Fault::Kind::DmaStuck)->nth : 0)
{
    capture_windows_[0] = {{0, 127}};
    if (const OspiConfig::Fault *f = config.find(OspiConfig::Fault::Kind::TapWindow))
        capture_windows_[0] = {{f->from, f->to}};

    define(kConfig, "CONFIG_REG", [this] { return (config_ & ~kConfigIdle) | (idle() ? kConfigIdle : 0); },
           [this](uint32_t v) { config_ = v & ~kConfigIdle; });
    define_storage(kDevInstrRdConfig, "DEV_INSTR_RD_CONFIG_REG", rd_instr_);
    define_storage(kDevInstrWrConfig, "DEV_INSTR_WR_CONFIG_REG", wr_instr_);
    define_storage(kDevDelay, "DEV_DELAY_REG", dev_delay_);
    define_storage(kRdDataCapture, "RD_DATA_CAPTURE_REG", rd_capture_);
    define_storage(kDevSizeConfig, "DEV_SIZE_CONFIG_REG", dev_size_);
    define_storage(kSramPartition, "SRAM_PARTITION_CFG_REG", sram_partition_);
    define_storage(kIndAhbTrigger, "IND_AHB_ADDR_TRIGGER_REG", ahb_trigger_);
    define_storage(kDmaPeriphConfig, "DMA_PERIPH_CONFIG_REG", dma_periph_);
    define_storage(kRemapAddr, "REMAP_ADDR_REG", remap_);
    define_storage(kWriteCompletionCtrl, "WRITE_COMPLETION_CTRL_REG", write_completion_);
    define_w1c(kIrqStatus, "IRQ_STATUS_REG", irq_status_);
    define_storage(kIrqMask, "IRQ_MASK_REG", irq_mask_);
    define_storage(kEco, "ECO_REG", eco_);
    define(kIndReadCtrl, "INDIRECT_READ_XFER_CTRL_REG", [this] { return ind_read_ctrl_; },
           [this](uint32_t v) {
               ind_read_ctrl_ &= ~(v & kIndOpsDone);
               if (v & kIndStart)
                   start_indirect_read();
           });
    define_storage(kIndReadWatermark, "INDIRECT_READ_XFER_WATERMARK_REG", ind_read_watermark_);
    define_storage(kIndReadStart, "INDIRECT_READ_XFER_START_REG", ind_read_start_);
    define_storage(kIndReadNumBytes, "INDIRECT_READ_XFER_NUM_BYTES_REG", ind_read_bytes_);
    define(kIndWriteCtrl, "INDIRECT_WRITE_XFER_CTRL_REG", [this] { return ind_write_ctrl_; },
           [this](uint32_t v) {
               ind_write_ctrl_ &= ~(v & kIndOpsDone);
               if (v & kIndStart)
                   start_indirect_write();
           });
    define_storage(kIndWriteWatermark, "INDIRECT_WRITE_XFER_WATERMARK_REG", ind_write_watermark_);
    define_storage(kIndWriteStart, "INDIRECT_WRITE_XFER_START_REG", ind_write_start_);
    define_storage(kIndWriteNumBytes, "INDIRECT_WRITE_XFER_NUM_BYTES_REG", ind_write_bytes_);
    define_storage(kIndTriggerRange, "INDIRECT_TRIGGER_ADDR_RANGE_REG", trigger_range_);
    define(kFlashCmdCtrl, "FLASH_CMD_CTRL_REG", [this] { return cmd_ctrl_ | (stig_busy_ ? kCmdExecStatus : 0); },
           [this](uint32_t v) {
               cmd_ctrl_ = v & ~(kCmdExec | kCmdExecStatus);
               if (v & kCmdExec)
                   execute_stig(v);
           });
    define_storage(kFlashCmdAddr, "FLASH_CMD_ADDR_REG", cmd_addr_);
    define(kFlashRdDataLower, "FLASH_RD_DATA_LOWER_REG", [this] { return rd_data_[0]; }, nullptr);
    define(kFlashRdDataUpper, "FLASH_RD_DATA_UPPER_REG", [this] { return rd_data_[1]; }, nullptr);
    define_storage(kFlashWrDataLower, "FLASH_WR_DATA_LOWER_REG", wr_data_[0]);
    define_storage(kFlashWrDataUpper, "FLASH_WR_DATA_UPPER_REG", wr_data_[1]);
    define(kPhyConfiguration, "PHY_CONFIGURATION_REG", [this] { return phy_config_; }, [this](uint32_t v) { write_phy(v); });
    define_storage(kPhyMasterControl, "PHY_MASTER_CONTROL_REG", phy_master_);
    define(kDllObservableLower, "DLL_OBSERVABLE_LOWER_REG", [this] { return dll_lower_; }, nullptr);
    define(kDllObservableUpper, "DLL_OBSERVABLE_UPPER_REG", [this] { return dll_upper_; }, nullptr);
    define_storage(kOpcodeExtLower, "OPCODE_EXT_LOWER_REG", opcode_ext_);
    define_storage(kDmaSrcRdAddr, "OSPIDMA_SRC_RD_ADDR", dma_src_);
    // The DMA's address and size registers hold whole words only.
    define(kDmaDstAddr, "OSPIDMA_DST_ADDR", [this] { return dma_dst_; }, [this](uint32_t v) { dma_dst_ = v & ~3U; });
    define(kDmaDstSize, "OSPIDMA_DST_SIZE", [this] { return dma_size_; }, [this](uint32_t v) { dma_size_ = v & 0x1FFFFFFC; });
    define_storage(kDmaDstCtrl, "OSPIDMA_DST_CTRL", dma_ctrl_);
    define_w1c(kDmaDstIrqStatus, "OSPIDMA_DST_I_STS", dma_status_);
    define_storage(kDmaDstIrqEnable, "OSPIDMA_DST_I_EN", dma_enable_);
    define(kDmaDstAddrMsb, "OSPIDMA_DST_ADDR_MSB", [this] { return dma_dst_msb_; }, [this](uint32_t v) { dma_dst_msb_ = v & 0x1FFFF; });
}

void OspiController::define_w1c(uint64_t offset, std::string name, uint32_t &cell)
{
    define(offset, std::move(name), [&cell] { return cell; }, [&cell](uint32_t v) { cell &= ~v; });
}

bool OspiController::idle() const { return !never_idle_ && !reading_ && !writing_ && !stig_busy_; }

void OspiController::set_capture_windows(int dummy_offset, std::vector<std::pair<unsigned, unsigned>> windows)
{
    capture_windows_[dummy_offset] = std::move(windows);
}

// One chip-select line low selects its device; the flash is on line 0.
bool OspiController::flash_selected() const { return (chip_select_lines() & 1U) == 0; }

// The lines of an engine's command: an instruction type other than single-line puts every
// phase on its lines; a single-line instruction leaves the address and data on the lines
// of the instruction register's own fields.
void OspiController::set_lines(SpiCommand &c, uint32_t instruction) const
{
    const uint32_t type = (rd_instr_ >> kInstrTypeShift) & 3;
    c.instruction_lines = lines(type);
    c.address_lines = type != 0 ? lines(type) : lines(instruction >> kAddrTypeShift);
    c.data_lines = type != 0 ? lines(type) : lines(instruction >> kDataTypeShift);
}

// The read instruction the engines and the linear window send, from the device read
// instruction and device size registers.
SpiCommand OspiController::read_instruction(uint32_t address, size_t count) const
{
    SpiCommand c;
    c.opcode = static_cast<uint8_t>(rd_instr_);
    c.address_bytes = (dev_size_ & 0xF) + 1;
    c.address = address;
    c.dummy_cycles = (rd_instr_ >> kReadDummyShift) & 0x1F;
    set_lines(c, rd_instr_);
    c.ddr = (rd_instr_ & kReadDdr) != 0 || (config_ & kConfigDtr) != 0;
    c.read_count = count;
    return c;
}

// In PHY mode the receive tap decides whether the data are sampled inside their valid
// window; outside it every byte comes in garbled.
bool OspiController::captures_correctly(const SpiCommand &command) const
{
    if ((config_ & kConfigPhyMode) == 0)
        return true;
    const int offset = static_cast<int>(command.dummy_cycles) - static_cast<int>(OctalFlash::dummy_cycles_for(command.opcode));
    const auto it = capture_windows_.find(offset);
    if (it == capture_windows_.end())
        return false;
    const unsigned tap = phy_config_ & 0x7F;
    return std::any_of(it->second.begin(), it->second.end(),
                       [tap](const std::pair<unsigned, unsigned> &w) { return tap >= w.first && tap <= w.second; });
}

// The command on the lines: to the flash when its chip select is low, else nobody drives
// the data lines and they read high.
std::vector<uint8_t> OspiController::transfer(const SpiCommand &command)
{
    if ((config_ & kConfigEnable) == 0 || !flash_selected())
        return std::vector<uint8_t>(command.read_count, 0xFF);
    if ((config_ & kConfigPhyMode) == 0)
        return flash_.execute(command);
    // Through the PHY the delay line, not the dummy count, aligns the sampling.
    SpiCommand aligned = command;
    aligned.dummy_cycles = OctalFlash::dummy_cycles_for(command.opcode);
    std::vector<uint8_t> data = flash_.execute(aligned);
    if (!captures_correctly(command)) {
        for (uint8_t &b : data)
            b = static_cast<uint8_t>((b << 1) | (b >> 7)) ^ 0x5A;
    }
    return data;
}

// Time the command takes on the lines at the current clock divider.
double OspiController::transfer_us(const SpiCommand &c) const
{
    const double spi_hz = kReferenceHz / (2.0 * (((config_ >> kConfigBaudShift) & 0xF) + 1));
    const double data_bytes = static_cast<double>(c.read_count + c.write_data.size());
    const double edges = c.ddr ? 2 : 1;
    const double cycles = 8.0 / c.instruction_lines + c.address_bytes * 8.0 / c.address_lines / edges + c.dummy_cycles +
                          data_bytes * 8.0 / c.data_lines / edges;
    return cycles / spi_hz * 1e6;
}

// A STIG command runs for the time its bits take on the lines; meanwhile its status reads
// busy, the controller is not idle, the read data registers still hold the previous
// command's bytes, and a second start is not taken.
void OspiController::execute_stig(uint32_t control)
{
    if (stig_busy_)
        return;
    ++stig_commands_;
    // A STIG command uses the instruction type of the read instruction register for all
    // its phases.
    const unsigned width = lines(rd_instr_ >> kInstrTypeShift);
    SpiCommand c;
    c.instruction_lines = width;
    c.address_lines = width;
    c.opcode = static_cast<uint8_t>(control >> kCmdOpcodeShift);
    if (control & kCmdAddress) {
        c.address_bytes = ((control >> kCmdAddrBytesShift) & 3) + 1;
        c.address = cmd_addr_;
    }
    c.dummy_cycles = (control >> kCmdDummyShift) & 0x1F;
    c.data_lines = width;
    c.ddr = (config_ & kConfigDtr) != 0;
    if (control & kCmdWriteData) {
        const unsigned count = ((control >> kCmdWriteCountShift) & 7) + 1;
        for (unsigned i = 0; i < count; ++i)
            c.write_data.push_back(static_cast<uint8_t>(wr_data_[i / 4] >> (8 * (i % 4))));
    }
    if (control & kCmdReadData)
        c.read_count = ((control >> kCmdReadCountShift) & 7) + 1;
    const std::vector<uint8_t> data = transfer(c);
    stig_rd_data_.reset();
    if (!data.empty()) {
        stig_rd_data_.emplace(std::array<uint32_t, 2>{0, 0});
        for (size_t i = 0; i < data.size(); ++i)
            (*stig_rd_data_)[i / 4] |= uint32_t{data[i]} << (8 * (i % 4));
    }
    stig_busy_ = true;
    // The end captures nothing but the controller: a status poll is a STIG command, and
    // a driver polls millions of times.
    clock_.schedule_in(VirtualClock::counts_from_us(transfer_us(c)), [this] {
        stig_busy_ = false;
        if (stig_rd_data_) {
            rd_data_[0] = (*stig_rd_data_)[0];
            rd_data_[1] = (*stig_rd_data_)[1];
        }
    });
}

// Whether the DMA takes the indirect read engine's data at all: only through the
// controller's peripheral interface while the mux routes the controller to it, reading
// from inside the engine's trigger range, with bursts that fit both that range and the
// engine's SRAM partition and single requests no larger than a burst.
bool OspiController::dma_takes_engine_data(unsigned number) const
{
    const uint64_t trigger_bytes = uint64_t{1} << std::min<uint32_t>(trigger_range_ & 0x1F, 31);
    const uint64_t single = uint64_t{1} << (dma_periph_ & 0xF);
    const uint64_t burst = uint64_t{1} << ((dma_periph_ >> 8) & 0xF);
    const uint64_t partition_bytes = uint64_t{sram_partition_ & 0xFF} * 4;
    const bool trigger_in_window = ahb_trigger_ >= kWindowBase && ahb_trigger_ < kWindowBase + kWindowSize;
    const bool source_in_trigger_range = dma_src_ >= ahb_trigger_ && dma_src_ - uint64_t{ahb_trigger_} < trigger_bytes;
    return (config_ & kConfigDmaInterface) != 0 && !linear_path_ && number != dma_stuck_nth_ && trigger_in_window &&
           source_in_trigger_range && single <= burst && burst <= trigger_bytes && burst <= partition_bytes;
}

// The indirect read engine reads its bytes from the flash into its SRAM partition; the DMA
// drains them to memory in whole requests, up to the size it was given. The DMA is done
// once it has moved its size; the engine is done, and the controller idle, once the DMA
// has drained all its bytes. Bytes nobody drains keep the engine busy until the
// controller is reset, and a DMA given more than the engine reads waits for ever.
void OspiController::start_indirect_read()
{
    reading_ = true;
    const SpiCommand c = read_instruction(ind_read_start_, ind_read_bytes_);
    const std::vector<uint8_t> data = transfer(c);
    const unsigned number = ++dma_reads_;
    size_t drained = 0;
    if (dma_takes_engine_data(number)) {
        const size_t single = size_t{1} << (dma_periph_ & 0xF);
        drained = std::min<size_t>(data.size(), dma_size_);
        drained -= drained % single;
    }
    const bool engine_done = drained == data.size();
    const bool dma_done = drained != 0 && drained == dma_size_;
    const uint64_t destination = (uint64_t{dma_dst_msb_} << 32) | dma_dst_;
    clock_.schedule_in(VirtualClock::counts_from_us(transfer_us(c)),
                       [this, data, drained, engine_done, dma_done, destination] {
                           if (drained != 0)
                               memory_(destination, std::vector<uint8_t>(data.begin(), data.begin() + static_cast<long>(drained)));
                           if (dma_done)
                               dma_status_ |= kDmaDone;
                           if (!engine_done)
                               return;
                           reading_ = false;
                           ind_read_ctrl_ |= kIndOpsDone;
                           irq_status_ |= kIrqIndirectDone;
                       });
}

void OspiController::start_indirect_write()
{
    writing_ = true;
    write_buffer_.clear();
    write_next_ = 0;
    if (ind_write_bytes_ == 0)
        write_next_page();
}

// Programs the next page of the indirect write once the part is ready, with the write
// enable the controller sends on its own before each page.
void OspiController::write_next_page()
{
    if (write_next_ >= write_buffer_.size() && write_next_ >= ind_write_bytes_) {
        if (!flash_.ready()) {
            clock_.schedule_in(VirtualClock::counts_from_us(kWritePollUs), [this] { write_next_page(); });
            return;
        }
        writing_ = false;
        ind_write_ctrl_ |= kIndOpsDone;
        irq_status_ |= kIrqIndirectDone;
        return;
    }
    if (!flash_.ready()) {
        clock_.schedule_in(VirtualClock::counts_from_us(kWritePollUs), [this] { write_next_page(); });
        return;
    }
    const uint32_t address = ind_write_start_ + static_cast<uint32_t>(write_next_);
    const size_t chunk = std::min<size_t>(kPage - address % kPage, write_buffer_.size() - write_next_);
    const double us = program(address, std::vector<uint8_t>(write_buffer_.begin() + static_cast<long>(write_next_),
                                                            write_buffer_.begin() + static_cast<long>(write_next_ + chunk)));
    write_next_ += chunk;
    clock_.schedule_in(VirtualClock::counts_from_us(us), [this] { write_next_page(); });
}

// A write enable, which the controller sends on its own, then the write instruction with
// `bytes`; returns the time the program command takes on the lines.
double OspiController::program(uint32_t address, std::vector<uint8_t> bytes)
{
    const bool dtr = (config_ & kConfigDtr) != 0;
    SpiCommand enable;
    enable.opcode = OctalFlash::kWriteEnable;
    set_lines(enable, wr_instr_);
    enable.ddr = dtr;
    transfer(enable);
    SpiCommand command;
    command.opcode = static_cast<uint8_t>(wr_instr_);
    command.address_bytes = (dev_size_ & 0xF) + 1;
    command.address = address;
    set_lines(command, wr_instr_);
    command.ddr = dtr;
    command.write_data = std::move(bytes);
    transfer(command);
    return transfer_us(command);
}

uint64_t OspiController::window_read(uint64_t offset, unsigned size)
{
    if ((config_ & kConfigDirectAccess) == 0 || !linear_path_)
        throw CoreStopped{"data abort at " + hex(kWindowBase + offset), "read of the OSPI window without direct access"};
    const std::vector<uint8_t> data = transfer(read_instruction(static_cast<uint32_t>(offset), size));
    uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i)
        value |= uint64_t{data[i]} << (8 * i);
    return value;
}

void OspiController::window_write(uint64_t offset, unsigned size, uint64_t value)
{
    std::vector<uint8_t> bytes(size);
    for (unsigned i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    // The indirect write engine takes every write into its trigger range as its next bytes.
    if (writing_ && write_buffer_.size() < ind_write_bytes_ && linear_path_) {
        const size_t room = ind_write_bytes_ - write_buffer_.size();
        write_buffer_.insert(write_buffer_.end(), bytes.begin(), bytes.begin() + static_cast<long>(std::min<size_t>(room, size)));
        if (write_buffer_.size() == ind_write_bytes_)
            write_next_page();
        return;
    }
    if ((config_ & kConfigDirectAccess) == 0 || !linear_path_)
        throw CoreStopped{"data abort at " + hex(kWindowBase + offset), "write of the OSPI window without direct access"};
    // A direct write stalls the bus until the part has finished what it was doing.
    for (unsigned waited = 0; !flash_.ready() && waited < 1'000'000; ++waited)
        clock_.advance(VirtualClock::counts_from_us(1));
    program(static_cast<uint32_t>(offset), bytes);
}

// The DLL: RESET clear holds it in reset; setting RESET releases it, and it locks (the
// loopback and the delay line) only when its master was taken out of bypass before the
// release. The decoder reports the receive tap it applies.
void OspiController::write_phy(uint32_t value)
{
    phy_config_ = value;
    const bool locks = (value & kPhyReset) != 0 && (phy_master_ & kPhyMasterBypass) == 0 && dll_locks_;
    dll_lower_ = locks ? (kLoopbackLock | kDllLock) : 0;
    dll_upper_ = value & 0x7F;
}

} // namespace vboard
