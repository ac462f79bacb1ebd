// The OSPI boot flash model: command decoding, the array and its busy times.
#include "devices/octal_flash.h"

#include <algorithm>
#include <cstdio>

namespace vboard {

unsigned OctalFlash::dummy_cycles_for(uint8_t opcode)
{
    switch (opcode) {
    case kFastRead:
    case kFastRead4B:
    case kDualRead:
    case kDualRead4B:
    case kQuadRead:
    case kQuadRead4B:
    case kReadConfig:
        return 8;
    case kOctalIoRead:
    case kOctalIoRead4B:
        return 16;
    default:
        return 0;
    }
}

namespace {

// Array size from the density byte of the identification (Micron's codes); 16 MiB for
// an unknown one.
uint32_t capacity_for(const std::vector<uint8_t> &id)
{
    switch (id.size() > 2 ? id[2] : 0) {
    case 0x17: return 8U << 20;
    case 0x18: return 16U << 20;
    case 0x19: return 32U << 20;
    case 0x1A:
    case 0x20: return 64U << 20;
    case 0x1B:
    case 0x21: return 128U << 20;
    case 0x1C:
    case 0x22: return 256U << 20;
    default: return 16U << 20;
    }
}

// Shifts a sampled bit stream by `bits`: positive drops the first bits (the part's data
// came early), negative inserts 1s in front (the part drove nothing yet).
std::vector<uint8_t> shift_stream(const std::vector<uint8_t> &stream, long bits, size_t count)
{
    std::vector<uint8_t> out(count, 0);
    for (size_t i = 0; i < count * 8; ++i) {
        const long src = static_cast<long>(i) + bits;
        const bool bit = src < 0 || static_cast<size_t>(src) >= stream.size() * 8
                             ? true
                             : (stream[static_cast<size_t>(src) / 8] >> (7 - src % 8)) & 1;
        if (bit)
            out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    }
    return out;
}

} // namespace

OctalFlash::OctalFlash(VirtualClock &clock, const OspiConfig &config)
    : clock_(clock), config_in_(config), capacity_(capacity_for(config.flash_id))
{
}

uint8_t OctalFlash::power_on_byte(uint32_t address) const
{
    if (config_in_.fill)
        return *config_in_.fill;
    // A fixed pattern that is neither erased nor the flash test's counting pattern.
    return static_cast<uint8_t>((address * 0x3B) ^ (address >> 8) ^ 0xA5);
}

uint8_t OctalFlash::byte_at(uint32_t address) const
{
    address %= capacity_;
    const auto it = written_.find(address & ~(kSubSectorSize - 1));
    return it != written_.end() ? it->second[address % kSubSectorSize] : power_on_byte(address);
}

OctalFlash::SubSector &OctalFlash::writable(uint32_t address)
{
    const uint32_t base = (address % capacity_) & ~(kSubSectorSize - 1);
    auto it = written_.find(base);
    if (it == written_.end()) {
        SubSector s;
        for (uint32_t i = 0; i < kSubSectorSize; ++i)
            s[i] = power_on_byte(base + i);
        it = written_.emplace(base, s).first;
    }
    return it->second;
}

std::vector<uint8_t> OctalFlash::contents(uint32_t address, size_t count) const { return array_read(address, count); }

std::vector<uint8_t> OctalFlash::power_on_contents(uint32_t address, size_t count) const
{
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = power_on_byte(static_cast<uint32_t>((address + i) % capacity_));
    return out;
}

void OctalFlash::fill(uint32_t address, const std::vector<uint8_t> &bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto a = static_cast<uint32_t>(address + i);
        writable(a)[a % kSubSectorSize] = bytes[i];
    }
}

std::vector<uint8_t> OctalFlash::array_read(uint32_t address, size_t count) const
{
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = byte_at(static_cast<uint32_t>(address + i));
    return out;
}

bool OctalFlash::subsector0_unchanged() const { return contents(0, kSubSectorSize) == power_on_contents(0, kSubSectorSize); }

nlohmann::json OctalFlash::report() const
{
    const std::vector<uint8_t> &id = config_in_.flash_id;
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X%02X%02X", id[0], id[1], id[2]);
    return {{"id", text}, {"programs", programs_}, {"erases", erases_}, {"subsector0_unchanged", subsector0_unchanged()}};
}

// Address bytes the part takes for a command: fixed 4 for the 4-byte forms, else as the
// addressing mode says; none for commands without an address.
std::optional<unsigned> OctalFlash::address_bytes_for(uint8_t opcode) const
{
    switch (opcode) {
    case kFastRead4B:
    case kPageProgram4B:
    case kRead4B:
    case kSubSectorErase4B:
    case kDualRead4B:
    case kQuadRead4B:
    case kOctalProgram4B:
    case kOctalIoRead4B:
    case kSectorErase4B:
        return 4U;
    case kPageProgram:
    case kRead:
    case kFastRead:
    case kSubSectorErase:
    case kDualRead:
    case kQuadRead:
    case kWriteConfig:
    case kReadConfig:
    case kOctalIoRead:
    case kSectorErase:
        return four_byte_ ? 4U : 3U;
    default:
        return std::nullopt;
    }
}

namespace {

// Lines of the address and data phases in extended SPI, by opcode: the dual, quad and
// octal commands move them on more lines, every other command on one.
struct ExtendedLines {
    unsigned address;
    unsigned data;
};

ExtendedLines extended_lines(uint8_t opcode)
{
    switch (opcode) {
    case OctalFlash::kDualRead:
    case OctalFlash::kDualRead4B:
        return {1, 2};
    case OctalFlash::kQuadRead:
    case OctalFlash::kQuadRead4B:
        return {1, 4};
    case OctalFlash::kOctalProgram4B:
        return {1, 8};
    case OctalFlash::kOctalIoRead:
    case OctalFlash::kOctalIoRead4B:
        return {8, 8};
    default:
        return {1, 1};
    }
}

} // namespace

// Whether the command arrives as the current interface expects it: the part samples its
// instruction, address and data on fixed lines and edges, and anything else reads as
// another command or as noise.
bool OctalFlash::understands(const SpiCommand &c) const
{
    const bool has_data = c.read_count != 0 || !c.write_data.empty();
    if (interface_ == Interface::OctalDdr) {
        return c.instruction_lines == 8 && c.ddr && (c.address_bytes == 0 || c.address_lines == 8) &&
               (!has_data || c.data_lines == 8);
    }
    const ExtendedLines lines = extended_lines(c.opcode);
    return c.instruction_lines == 1 && !c.ddr && (c.address_bytes == 0 || c.address_lines == lines.address) &&
           (!has_data || c.data_lines == lines.data);
}

// The data phase of a read as the controller samples it: `data` starts at the part's
// first data clock; a dummy count other than the part's moves the sampling window.
std::vector<uint8_t> OctalFlash::read_phase(const SpiCommand &c, unsigned expected, std::vector<uint8_t> data) const
{
    const long bits_per_cycle = static_cast<long>(c.data_lines) * (c.ddr ? 2 : 1);
    const long shift = (static_cast<long>(c.dummy_cycles) - static_cast<long>(expected)) * bits_per_cycle;
    if (shift == 0) {
        data.resize(c.read_count);
        return data;
    }
    return shift_stream(data, shift, c.read_count);
}

std::vector<uint8_t> OctalFlash::execute(const SpiCommand &c)
{
    // What the controller samples from lines nobody drives; made only when that is the
    // answer, as a driver's status polls are millions of commands.
    const auto nothing = [&c] { return std::vector<uint8_t>(c.read_count, 0xFF); };
    if (in_reset_ || clock_.now() < accepting_from_)
        return nothing();
    if (!understands(c)) {
        ++misunderstood_;
        return nothing();
    }

    const std::optional<unsigned> wanted = address_bytes_for(c.opcode);
    if ((wanted ? *wanted : 0U) != c.address_bytes)
        return nothing(); // the part would take data or dummy clocks for address: not understood
    const uint32_t address = c.address_bytes == 3 ? (c.address & 0xFFFFFF) : c.address;
    // Extra clocks beyond what the part sends: a read of more data than it has repeats
    // its last register byte; array reads simply go on.
    const size_t spare = c.read_count + 1 + (c.dummy_cycles + 1) * c.data_lines;

    // Status reads are the only commands the part answers while busy.
    if (c.opcode == kReadStatus || c.opcode == kReadFlagStatus) {
        const uint8_t value = c.opcode == kReadStatus
                                  ? static_cast<uint8_t>((ready() ? 0 : kSrWip) | (wel_ ? kSrWel : 0))
                                  : static_cast<uint8_t>((ready() ? kFsrReady : 0) | (four_byte_ ? kFsr4ByteAddressing : 0));
        return read_phase(c, 0, std::vector<uint8_t>(spare, value));
    }
    if (!ready())
        return nothing();

    switch (c.opcode) {
    case kWriteEnable:
        wel_ = true;
        break;
    case kWriteDisable:
        wel_ = false;
        break;
    case kReadId:
    case kReadIdMulti: {
        std::vector<uint8_t> id = config_in_.flash_id;
        id.resize(std::max(id.size(), spare), 0x00);
        return read_phase(c, 0, std::move(id));
    }
    case kReadConfig:
        return read_phase(c, dummy_cycles_for(c.opcode), std::vector<uint8_t>(spare, address == 0 ? config_ : 0xFF));
    case kWriteConfig:
        if (wel_ && !c.write_data.empty()) {
            wel_ = false;
            if (address == 0 && !config_in_.has(OspiConfig::Fault::Kind::ConfigRegisterIgnored)) {
                config_ = c.write_data[0];
                interface_ = (config_ == kIoModeOctalDdr || config_ == kIoModeOctalDdrNoStrobe) ? Interface::OctalDdr
                                                                                                 : Interface::ExtendedSpi;
            }
        }
        break;
    case kEnter4Byte:
    case kExit4Byte:
        if (wel_) {
            wel_ = false;
            four_byte_ = c.opcode == kEnter4Byte;
            if (four_byte_)
                count_towards_stuck(OspiConfig::Fault::After::Enter4Byte, ++enters_4byte_);
        }
        break;
    case kRead:
    case kRead4B:
    case kFastRead:
    case kFastRead4B:
    case kDualRead:
    case kDualRead4B:
    case kQuadRead:
    case kQuadRead4B:
    case kOctalIoRead:
    case kOctalIoRead4B:
        return read_phase(c, dummy_cycles_for(c.opcode), array_read(address, spare));
    case kPageProgram:
    case kPageProgram4B:
    case kOctalProgram4B:
        if (wel_) {
            wel_ = false;
            ++programs_;
            if (!config_in_.has(OspiConfig::Fault::Kind::ProgramIgnored))
                program(address, c.write_data);
            start_busy(config_in_.program_us, "busy programming");
            count_towards_stuck(OspiConfig::Fault::After::Program, programs_);
        }
        break;
    case kSubSectorErase:
    case kSubSectorErase4B:
    case kSectorErase:
    case kSectorErase4B:
        if (wel_) {
            wel_ = false;
            ++erases_;
            const bool sub = c.opcode == kSubSectorErase || c.opcode == kSubSectorErase4B;
            erase(address, sub ? kSubSectorSize : kSectorSize);
            start_busy(sub ? config_in_.erase_us : config_in_.erase_us * 8, "busy erasing");
            count_towards_stuck(OspiConfig::Fault::After::Erase, erases_);
        }
        break;
    default:
        break; // not a command of this part: ignored, as the part would
    }
    return nothing();
}

// Page program: the bytes wrap within their 256-byte page; a bit only goes from 1 to 0.
void OctalFlash::program(uint32_t address, const std::vector<uint8_t> &data)
{
    const uint32_t page = address & ~(kPageSize - 1);
    uint32_t offset = address % kPageSize;
    for (uint8_t value : data) {
        const uint32_t a = page + offset;
        uint8_t &cell = writable(a)[a % kSubSectorSize];
        cell &= value;
        offset = (offset + 1) % kPageSize;
    }
}

void OctalFlash::erase(uint32_t address, uint32_t size)
{
    const uint32_t base = (address % capacity_) & ~(size - 1);
    for (uint32_t a = base; a < base + size; a += kSubSectorSize)
        writable(a).fill(0xFF);
}

void OctalFlash::start_busy(double microseconds, const char *what)
{
    busy_ = true;
    if (activity_)
        activity_->span("flash", what, clock_.now(), clock_.now() + VirtualClock::counts_from_us(microseconds));
    const uint64_t generation = generation_;
    clock_.schedule_in(VirtualClock::counts_from_us(microseconds), [this, generation] {
        if (generation == generation_)
            busy_ = false;
    });
}

void OctalFlash::count_towards_stuck(OspiConfig::Fault::After after, unsigned count)
{
    for (const OspiConfig::Fault &f : config_in_.faults) {
        if (f.kind == OspiConfig::Fault::Kind::NeverReady && f.after == after && f.nth == count) {
            stuck_ = true;
            if (activity_)
                activity_->begin("flash", "never ready (fault)");
        }
    }
}

void OctalFlash::power_on_state()
{
    wel_ = false;
    four_byte_ = false;
    config_ = kConfigDefault;
    interface_ = Interface::ExtendedSpi;
    busy_ = false;
    ++generation_;
}

void OctalFlash::set_reset_line(bool high)
{
    if (!high) {
        if (!in_reset_)
            ++resets_;
        in_reset_ = true;
        power_on_state();
        return;
    }
    if (in_reset_) {
        in_reset_ = false;
        accepting_from_ = clock_.now() + VirtualClock::counts_from_us(kResetRecoveryUs);
    }
}

} // namespace vboard
