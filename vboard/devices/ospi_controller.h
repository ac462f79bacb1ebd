// The SoC's octal-SPI flash controller at 0xF1010000 as its driver relies on it: the
// configuration register with its IDLE bit and chip-select lines, STIG commands with their
// data registers, the indirect read engine feeding the controller's DMA into memory, the
// indirect write engine fed through the window at 0xC0000000, direct access through the
// same linear window, the DMA-done and indirect-done status bits, and the PHY with its DLL
// and a window of receive taps that sample correctly. The flash hangs on chip select 0.
//
// Timing: a STIG command runs for the time its bits take at the programmed clock divider,
// its status busy meanwhile; an indirect read completes (the DMA's DONE
// bit, the engine's done bit, IDLE again) after the time its bytes take on the lines at
// the programmed clock divider, provided the DMA's set-up agrees with the engine's (size,
// source in the trigger range, burst and single requests, SRAM partition); bytes the DMA
// does not drain keep the engine, and so the controller, busy until a reset. An indirect
// write programs page by page, each page after the part is ready again.
#pragma once

#include "core/clock.h"
#include "core/register_block.h"
#include "devices/octal_flash.h"
#include "devices/ospi_config.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vboard {

class OspiController : public RegisterBlock {
public:
    static constexpr uint64_t kBase = 0xF1010000;
    static constexpr uint64_t kSize = 0x10000;
    static constexpr uint64_t kWindowBase = 0xC0000000;
    static constexpr uint64_t kWindowSize = 0x20000000;
    // Reference clock of the controller.
    static constexpr double kReferenceHz = 199'998'001;

    // Register offsets and fields (the controller's register map).
    static constexpr uint64_t kConfig = 0x00;
    static constexpr uint32_t kConfigEnable = 1U << 0;
    static constexpr uint32_t kConfigPhyMode = 1U << 3;
    static constexpr uint32_t kConfigDirectAccess = 1U << 7;
    static constexpr unsigned kConfigCsShift = 10;
    static constexpr uint32_t kConfigDmaInterface = 1U << 15;
    static constexpr unsigned kConfigBaudShift = 19;
    static constexpr uint32_t kConfigDtr = 1U << 24;
    static constexpr uint32_t kConfigIdle = 1U << 31;
    static constexpr uint64_t kDevInstrRdConfig = 0x04;
    static constexpr uint64_t kDevInstrWrConfig = 0x08;
    static constexpr uint64_t kDevDelay = 0x0C;
    static constexpr uint64_t kRdDataCapture = 0x10;
    static constexpr uint64_t kDevSizeConfig = 0x14;
    static constexpr uint64_t kSramPartition = 0x18;
    static constexpr uint64_t kIndAhbTrigger = 0x1C;
    static constexpr uint64_t kDmaPeriphConfig = 0x20;
    static constexpr uint64_t kRemapAddr = 0x24;
    static constexpr uint64_t kWriteCompletionCtrl = 0x38;
    static constexpr uint64_t kIrqStatus = 0x40;
    static constexpr uint64_t kIrqMask = 0x44;
    static constexpr uint64_t kEco = 0x48;
    static constexpr uint64_t kIndReadCtrl = 0x60;
    static constexpr uint64_t kIndReadWatermark = 0x64;
    static constexpr uint64_t kIndReadStart = 0x68;
    static constexpr uint64_t kIndReadNumBytes = 0x6C;
    static constexpr uint64_t kIndWriteCtrl = 0x70;
    static constexpr uint64_t kIndWriteWatermark = 0x74;
    static constexpr uint64_t kIndWriteStart = 0x78;
    static constexpr uint64_t kIndWriteNumBytes = 0x7C;
    static constexpr uint64_t kIndTriggerRange = 0x80;
    static constexpr uint32_t kIndStart = 1U << 0;
    static constexpr uint32_t kIndOpsDone = 1U << 5;
    static constexpr uint64_t kFlashCmdCtrl = 0x90;
    static constexpr uint32_t kCmdExec = 1U << 0;
    static constexpr uint32_t kCmdExecStatus = 1U << 1;
    static constexpr uint64_t kFlashCmdAddr = 0x94;
    static constexpr uint64_t kFlashRdDataLower = 0xA0;
    static constexpr uint64_t kFlashRdDataUpper = 0xA4;
    static constexpr uint64_t kFlashWrDataLower = 0xA8;
    static constexpr uint64_t kFlashWrDataUpper = 0xAC;
    static constexpr uint64_t kPhyConfiguration = 0xB4;
    static constexpr uint32_t kPhyReset = 1U << 30;
    static constexpr uint32_t kPhyResync = 1U << 31;
    static constexpr uint64_t kPhyMasterControl = 0xB8;
    // The DLL master comes out of reset in bypass mode, where it never locks.
    static constexpr uint32_t kPhyMasterBypass = 1U << 23;
    static constexpr uint64_t kDllObservableLower = 0xBC;
    static constexpr uint32_t kDllLock = 1U << 0;
    static constexpr uint32_t kLoopbackLock = 1U << 15;
    static constexpr uint64_t kDllObservableUpper = 0xC0;
    static constexpr uint64_t kOpcodeExtLower = 0xE0;
    static constexpr uint64_t kDmaSrcRdAddr = 0x1000;
    static constexpr uint64_t kDmaDstAddr = 0x1800;
    static constexpr uint64_t kDmaDstSize = 0x1804;
    static constexpr uint64_t kDmaDstCtrl = 0x180C;
    static constexpr uint64_t kDmaDstIrqStatus = 0x1814;
    static constexpr uint64_t kDmaDstIrqEnable = 0x1818;
    static constexpr uint64_t kDmaDstAddrMsb = 0x1828;
    static constexpr uint32_t kDmaDone = 1U << 1;
    // IRQ status bit of a finished indirect operation.
    static constexpr uint32_t kIrqIndirectDone = 1U << 2;

    // Where the DMA's bytes go: memory at a physical address (or, on the PC, a host
    // address above the platform's range).
    using MemoryWriter = std::function<void(uint64_t address, const std::vector<uint8_t> &bytes)>;

    OspiController(VirtualClock &clock, OctalFlash &flash, const OspiConfig &config, MemoryWriter memory);

    // The window at 0xC0000000: the indirect write engine's trigger range and, in direct
    // access, the flash itself. The board maps it beside the registers.
    Device &linear_window() { return window_; }

    // The PMC's OSPI mux select: true routes the controller to the linear window, false
    // to its DMA.
    void set_linear_path(bool linear) { linear_path_ = linear; }

    // Test-side handle.
    // Receive taps that sample correctly in PHY mode, for reads whose dummy cycles exceed
    // the part's by `dummy_offset` (0: nominal); a tap outside every window garbles the
    // read. Default: every tap at the nominal count, none at any other.
    void set_capture_windows(int dummy_offset, std::vector<std::pair<unsigned, unsigned>> windows);
    void set_dll_locks(bool locks) { dll_locks_ = locks; }
    bool idle() const;
    unsigned dma_reads() const { return dma_reads_; }
    unsigned stig_commands() const { return stig_commands_; }
    uint32_t chip_select_lines() const { return (config_ >> kConfigCsShift) & 0xF; }
    bool linear_path() const { return linear_path_; }

private:
    class Window : public Device {
    public:
        explicit Window(OspiController &owner) : owner_(owner) {}
        const std::string &name() const override { return name_; }
        uint64_t read(uint64_t offset, unsigned size) override { return owner_.window_read(offset, size); }
        void write(uint64_t offset, unsigned size, uint64_t value) override { owner_.window_write(offset, size, value); }

    private:
        OspiController &owner_;
        std::string name_ = "ospi_window";
    };

    // Line counts of a transfer-type field (0: 1 line, 1: 2, 2: 4, 3: 8).
    static unsigned lines(uint32_t field) { return 1U << (field & 3); }
    SpiCommand read_instruction(uint32_t address, size_t count) const;
    std::vector<uint8_t> transfer(const SpiCommand &command);
    void set_lines(SpiCommand &command, uint32_t instruction) const;
    double transfer_us(const SpiCommand &command) const;
    bool flash_selected() const;
    bool captures_correctly(const SpiCommand &command) const;

    void execute_stig(uint32_t control);
    bool dma_takes_engine_data(unsigned number) const;
    void start_indirect_read();
    void start_indirect_write();
    void write_next_page();
    double program(uint32_t address, std::vector<uint8_t> bytes);
    uint64_t window_read(uint64_t offset, unsigned size);
    void window_write(uint64_t offset, unsigned size, uint64_t value);
    void write_phy(uint32_t value);
    void define_w1c(uint64_t offset, std::string name, uint32_t &cell);

    VirtualClock &clock_;
    OctalFlash &flash_;
    MemoryWriter memory_;
    Window window_{*this};
    bool never_idle_;
    unsigned dma_stuck_nth_; // 0: no DMA gets stuck
    std::map<int, std::vector<std::pair<unsigned, unsigned>>> capture_windows_;
    bool dll_locks_ = true;
    bool linear_path_ = false;

    uint32_t config_ = 0x80780000;
    uint32_t rd_instr_ = 0, wr_instr_ = 0, dev_delay_ = 0, rd_capture_ = 0, dev_size_ = 0, sram_partition_ = 0;
    uint32_t ahb_trigger_ = 0, dma_periph_ = 0, remap_ = 0, write_completion_ = 0, irq_status_ = 0, irq_mask_ = 0;
    uint32_t eco_ = 0;
    uint32_t ind_read_ctrl_ = 0, ind_read_watermark_ = 0, ind_read_start_ = 0, ind_read_bytes_ = 0;
    uint32_t ind_write_ctrl_ = 0, ind_write_watermark_ = 0, ind_write_start_ = 0, ind_write_bytes_ = 0;
    uint32_t trigger_range_ = 0;
    uint32_t cmd_ctrl_ = 0, cmd_addr_ = 0, rd_data_[2] = {0, 0}, wr_data_[2] = {0, 0};
    uint32_t phy_config_ = 0, phy_master_ = kPhyMasterBypass, dll_lower_ = 0, dll_upper_ = 0, opcode_ext_ = 0;
    uint32_t dma_src_ = 0, dma_dst_ = 0, dma_size_ = 0, dma_ctrl_ = 0, dma_status_ = 0, dma_enable_ = 0, dma_dst_msb_ = 0;

    bool reading_ = false;                  // an indirect read is on the lines
    bool writing_ = false;                  // an indirect write takes bytes or programs
    bool stig_busy_ = false;                // a STIG command is on the lines
    // What the read data registers take when the STIG command on the lines ends; a command
    // without read data leaves them as they were.
    std::optional<std::array<uint32_t, 2>> stig_rd_data_;
    std::vector<uint8_t> write_buffer_;     // bytes of the indirect write so far
    size_t write_next_ = 0;                 // next byte of it to program
    unsigned dma_reads_ = 0;
    unsigned stig_commands_ = 0;
};

} // namespace vboard
