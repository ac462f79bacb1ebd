// Remote-protocol commands against the core's debug access.
#include "gdb/rsp_commands.h"

#include "gdb/rsp_framing.h"
#include "gdb/rsp_hex.h"
#include "gdb/target_description.h"

#include <algorithm>
#include <cstring>

namespace vboard::gdb {

namespace {

using StopCause = iss::Debugger::StopCause;

// Signal numbers of GDB's stop replies.
constexpr std::string_view kStopTrap = "S05";
// as SIGINT: the debugger's own interrupt
constexpr std::string_view kStopInterrupt = "S02";
constexpr std::string_view kStopHalted = "S06"; // as SIGABRT: the core stopped for good

// Bytes a memory reply may carry: two digits each, inside the advertised packet size.
constexpr size_t kMaxMemoryChunk = kMaxPacketSize / 2;

constexpr size_t kXSize = 8;
constexpr size_t kStatusSize = 4; // cpsr, fpsr, fpcr
constexpr size_t kVSize = 16;

// The lengths of the registers on the wire. write_registers() cuts a 'G' packet by them, so they
// must agree with what register_bytes() produces. Numbers below kRegCpsr are the 64-bit registers;
// whatever is not a status register counts as a vector register, with no check of `n`.
size_t register_size(unsigned n)
{
    if (n < kRegCpsr)
        return kXSize;
    if (n == kRegCpsr || n == kRegFpsr || n == kRegFpcr)
        return kStatusSize;
    return kVSize;
}

// Register `n` of `r` as its target-order bytes.
std::vector<uint8_t> register_bytes(const iss::CoreRegisters &r, unsigned n)
{
    // Least significant byte first: le(0x1234, 4) gives 34 12 00 00.
    auto le = [](uint64_t value, size_t size) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(value >> (8 * i));
        return bytes;
    };
    // The numbers below kRegSp index r.x directly.
    if (n < kRegSp)
        return le(r.x[n], kXSize);
    switch (n) {
    case kRegSp:
        return le(r.sp, kXSize);
    case kRegPc:
        return le(r.pc, kXSize);
    case kRegCpsr:
        return le(r.cpsr, kStatusSize);
    case kRegFpsr:
        return le(r.fpsr, kStatusSize);
    case kRegFpcr:
        return le(r.fpcr, kStatusSize);
    // The vector registers are held as bytes already and go out unchanged. Callers keep `n` below
    // kRegCount, or the index would run past r.v.
    default:
        return {r.v[n - kRegV0].begin(), r.v[n - kRegV0].end()};
    }
}

// The inverse of register_bytes(). It reads register_size(n) bytes without a length check, so
// callers compare the sizes first.
void set_register_bytes(iss::CoreRegisters &r, unsigned n, const uint8_t *bytes)
{
    uint64_t value = 0;
    // From the last byte to the first, so that the first ends up lowest: 34 12 00 00 gives 0x1234.
    // For a vector register the upper half is shifted out again, and `value` goes unused.
    for (size_t i = register_size(n); i-- > 0;)
        value = (value << 8) | bytes[i];
    if (n < kRegSp) {
        r.x[n] = value;
        return;
    }
    switch (n) {
    case kRegSp:
        r.sp = value;
        break;
    case kRegPc:
        r.pc = value;
        break;
    case kRegCpsr:
        r.cpsr = static_cast<uint32_t>(value);
        break;
    case kRegFpsr:
        r.fpsr = static_cast<uint32_t>(value);
        break;
    case kRegFpcr:
        r.fpcr = static_cast<uint32_t>(value);
        break;
    default:
        // Copied from the input, since `value` has room for only 8 of the 16 bytes.
        std::memcpy(r.v[n - kRegV0].data(), bytes, kVSize);
        break;
    }
}

// "addr,length" (and what follows `end`, if given) as numbers.
struct Span {
    uint64_t address;
    // a byte count for memory and qXfer; for a breakpoint its kind, which is not used
    uint64_t length;
};
// "1000,40" gives address 0x1000 and length 0x40. A missing number or a second comma fails,
// because parse_hex_number() refuses empty text and anything but digits.
std::optional<Span> parse_span(std::string_view text)
{
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const auto address = parse_hex_number(text.substr(0, comma));
    const auto length = parse_hex_number(text.substr(comma + 1));
    if (!address || !length)
        return std::nullopt;
    return Span{*address, *length};
}

// substr() clamps to the text, so a text shorter than the prefix compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

} // namespace

// Causes other than Interrupt and Halted are reported as a trap. The reply is kept because '?' may
// ask for it again at any time during the stop.
std::string CommandHandler::stopped(StopCause cause)
{
    last_stop_ = std::string(cause == StopCause::Interrupt ? kStopInterrupt
                             : cause == StopCause::Halted  ? kStopHalted
                                                           : kStopTrap);
    return last_stop_;
}

// The first character selects the command. An empty reply is the protocol's way of saying "not
// supported", which is different from an error reply. Continue and Step carry no reply, since GDB
// takes the next one as the stop reply.
CommandHandler::Outcome CommandHandler::handle(std::string_view packet)
{
    // Must come first: substr(1) throws on an empty packet.
    if (packet.empty())
        return {Action::Reply, std::string()};
    const std::string_view args = packet.substr(1);
    switch (packet[0]) {
    case '?':
        return {Action::Reply, last_stop_};
    case 'g':
        return {Action::Reply, args.empty() ? read_registers() : std::string(kErrorMalformed)};
    case 'G':
        return {Action::Reply, write_registers(args)};
    case 'p':
        return {Action::Reply, read_register(args)};
    case 'P':
        return {Action::Reply, write_register(args)};
    case 'm':
        return {Action::Reply, read_memory(args)};
    case 'M':
        return {Action::Reply, write_memory(args)};
    case 'Z':
    case 'z':
        return {Action::Reply, breakpoint(args, packet[0] == 'Z')};
    case 'c':
        return resume(args, Action::Continue, false);
    case 's':
        return resume(args, Action::Step, false);
    case 'C':
        return resume(args, Action::Continue, true);
    case 'S':
        return resume(args, Action::Step, true);
    case 'D':
        return {Action::Detach, "OK"};
    // GDB expects no answer to 'k', but does expect one to vKill.
    case 'k':
        return {Action::Kill, std::nullopt};
    case 'H': // one core, one thread: every thread selection is the same
    case 'T':
        return {Action::Reply, "OK"};
    case 'q':
        return {Action::Reply, query(packet)};
    // This includes "vCont?": the empty reply makes GDB resume with the plain 'c' and 's' packets.
    case 'v':
        if (starts_with(packet, "vKill"))
            return {Action::Kill, "OK"};
        return {Action::Reply, std::string()};
    default:
        return {Action::Reply, std::string()}; // not supported: GDB does without
    }
}

// All registers come from one snapshot, joined in the order of their numbers without separators.
std::string CommandHandler::read_registers() const
{
    const iss::CoreRegisters r = core_.registers();
    std::string text;
    for (unsigned n = 0; n < kRegCount; ++n)
        text += hex_bytes(register_bytes(r, n));
    return text;
}

// All or nothing: the length of the whole packet is checked before the first register is changed.
std::string CommandHandler::write_registers(std::string_view hex)
{
    const auto bytes = parse_hex_bytes(hex);
    size_t total = 0;
    for (unsigned n = 0; n < kRegCount; ++n)
        total += register_size(n);
    if (!bytes || bytes->size() != total)
        return std::string(kErrorMalformed);
    iss::CoreRegisters r = core_.registers();
    size_t at = 0;
    for (unsigned n = 0; n < kRegCount; ++n) {
        set_register_bytes(r, n, bytes->data() + at);
        at += register_size(n);
    }
    core_.set_registers(r);
    return "OK";
}

// The range is checked on the 64-bit number, before the cast: 100000000 is refused instead of
// wrapping to register 0.
std::string CommandHandler::read_register(std::string_view args) const
{
    const auto n = parse_hex_number(args);
    if (!n || *n >= kRegCount)
        return std::string(kErrorMalformed);
    return hex_bytes(register_bytes(core_.registers(), static_cast<unsigned>(*n)));
}

// "0=3412000000000000" sets register 0 to 0x1234. The number has to pass the range check before
// register_size() is asked for the length expected.
std::string CommandHandler::write_register(std::string_view args)
{
    const size_t equals = args.find('=');
    if (equals == std::string_view::npos)
        return std::string(kErrorMalformed);
    const auto n = parse_hex_number(args.substr(0, equals));
    const auto bytes = parse_hex_bytes(args.substr(equals + 1));
    if (!n || *n >= kRegCount || !bytes || bytes->size() != register_size(static_cast<unsigned>(*n)))
        return std::string(kErrorMalformed);
    // The core takes the registers as a set, so the current ones are read first and the others
    // keep their values.
    iss::CoreRegisters r = core_.registers();
    set_register_bytes(r, static_cast<unsigned>(*n), bytes->data());
    core_.set_registers(r);
    return "OK";
}

std::string CommandHandler::read_memory(std::string_view args) const
{
    const auto span = parse_span(args);
    // At most 2048 bytes, which make 4096 digits. A longer request is refused, not cut short.
    if (!span || span->length > kMaxMemoryChunk)
        return std::string(kErrorMalformed);
    const auto bytes = core_.read_memory(span->address, span->length);
    return bytes ? hex_bytes(*bytes) : std::string(kErrorNoAccess);
}

// "1000,2:abcd" writes ab and cd from 0x1000. The stated length must match the bytes that follow,
// so a truncated packet writes nothing.
std::string CommandHandler::write_memory(std::string_view args)
{
    const size_t colon = args.find(':');
    if (colon == std::string_view::npos)
        return std::string(kErrorMalformed);
    const auto span = parse_span(args.substr(0, colon));
    const auto bytes = parse_hex_bytes(args.substr(colon + 1));
    if (!span || !bytes || bytes->size() != span->length)
        return std::string(kErrorMalformed);
    return core_.write_memory(span->address, *bytes) ? "OK" : std::string(kErrorNoAccess);
}

// Z0/z0 (software) and Z1/z1 (hardware) breakpoints are kept alike, outside the code;
// watchpoints are not offered.
std::string CommandHandler::breakpoint(std::string_view args, bool insert)
{
    // The arguments are "type,address,kind"; the type is a single digit, so the comma must be the
    // second character.
    if (args.empty() || args.size() < 2 || args[1] != ',')
        return std::string(kErrorMalformed);
    if (args[0] != '0' && args[0] != '1')
        return std::string();
    // Drops the conditions or commands GDB may append: "1000,4;X..." becomes "1000,4". Without a
    // ';', find() gives npos and substr() keeps everything.
    const auto span = parse_span(args.substr(2).substr(0, args.substr(2).find(';')));
    if (!span)
        return std::string(kErrorMalformed);
    if (!insert) {
        core_.remove_breakpoint(span->address);
        return "OK";
    }
    return core_.insert_breakpoint(span->address) ? "OK" : std::string(kErrorNoAccess);
}

// c [addr], s [addr], C sig[;addr], S sig[;addr]: the signal means nothing to a bare core.
CommandHandler::Outcome CommandHandler::resume(std::string_view args, Action action, bool with_signal)
{
    std::string_view address = args;
    if (with_signal) {
        const size_t semicolon = args.find(';');
        if (!parse_hex_number(args.substr(0, semicolon)))
            return {Action::Reply, std::string(kErrorMalformed)};
        address = semicolon == std::string_view::npos ? std::string_view() : args.substr(semicolon + 1);
    }
    // Without an address the core goes on from its current pc.
    if (!address.empty()) {
        const auto pc = parse_hex_number(address);
        if (!pc)
            return {Action::Reply, std::string(kErrorMalformed)};
        iss::CoreRegisters r = core_.registers();
        r.pc = *pc;
        core_.set_registers(r);
    }
    return {action, std::nullopt};
}

std::string CommandHandler::query(std::string_view packet) const
{
    // Matched by prefix, because GDB appends its own features to the query.
    if (starts_with(packet, "qSupported"))
        return "PacketSize=" + hex_number(kMaxPacketSize) + ";qXfer:features:read+";
    // "1" means attached to something that already existed, so GDB detaches on quitting instead of
    // killing it.
    if (packet == "qAttached")
        return "1";
    if (packet == "qC")
        return "QC1";
    // The thread list is the single id 1, the same as in the qC reply; "l" to the follow-up query
    // ends it.
    if (packet == "qfThreadInfo")
        return "m1";
    if (packet == "qsThreadInfo")
        return "l";
    // No symbol addresses are wanted from GDB.
    if (packet == "qSymbol::")
        return "OK";
    constexpr std::string_view kFeatures = "qXfer:features:read:target.xml:";
    if (starts_with(packet, kFeatures)) {
        const auto span = parse_span(packet.substr(kFeatures.size()));
        if (!span)
            return std::string(kErrorMalformed);
        const std::string_view xml = target_xml();
        // Must precede the substr() below, which throws for an offset beyond the end.
        if (span->address >= xml.size())
            return "l";
        // Unlike a memory read, a longer request is shortened: GDB asks again from where the chunk
        // ended. The minimum is taken in 64 bits, before the cast.
        const size_t length = static_cast<size_t>(std::min<uint64_t>(span->length, kMaxMemoryChunk));
        const std::string_view chunk = xml.substr(static_cast<size_t>(span->address), length);
        // 'm' means more follows, 'l' the last part. A 5000-byte description read in full chunks
        // comes as 'm' with 2048 bytes, 'm' with 2048 and 'l' with 904.
        return (span->address + chunk.size() >= xml.size() ? "l" : "m") + std::string(chunk);
    }
    if (starts_with(packet, "qXfer:"))
        return std::string(kErrorMalformed);
    return std::string();
}

} // namespace vboard::gdb
