// Register dispatch shared by the device models.
#include "register_block.h"

#include "run_control.h"

#include <cstdio>
#include <stdexcept>

namespace vboard {

void RegisterBlock::place(uint64_t offset, Register r)
{
    if (offset % 4 != 0)
        throw std::logic_error(name_ + ": no register can be defined at offset " + std::to_string(offset));
    // Defining an offset again replaces the register in place, so its index and the tables
    // pointing to it stay right.
    if (const Register *defined = find(offset)) {
        registers_[static_cast<size_t>(defined - registers_.data())] = std::move(r);
        return;
    }
    const uint64_t slot = offset / 4;
    if (slot < kFlatBytes / 4) {
        if (slot >= slots_.size())
            slots_.resize(slot + 1, 0);
        // Slots are 16 bits wide and hold the index plus one, so the last index that fits is
        // 65,534.
        if (registers_.size() >= UINT16_MAX)
            throw std::logic_error(name_ + ": too many registers");
        // Stored as index plus one because 0 marks a slot with no register. Offset 0x10 uses slot
        // 4.
        slots_[slot] = static_cast<uint16_t>(registers_.size() + 1);
    } else {
        far_[offset] = registers_.size();
    }
    registers_.push_back(std::move(r));
}

void RegisterBlock::define(uint64_t offset, std::string name, Reader reader, Writer writer)
{
    place(offset, Register{std::move(name), std::move(reader), std::move(writer), Part::Whole32, nullptr, nullptr});
}

// The lambdas keep a reference to `cell`, so it must outlive this block.
void RegisterBlock::define_storage(uint64_t offset, std::string name, uint32_t &cell)
{
    define(offset, std::move(name), [&cell] { return cell; }, [&cell](uint32_t v) { cell = v; });
}

void RegisterBlock::define64(uint64_t offset, std::string name, Reader64 reader, Writer64 writer)
{
    // Both halves carry the full 64-bit reader and writer, so either can reach the whole value.
    // This half takes copies, because the next line moves the originals away.
    place(offset, Register{name, nullptr, nullptr, Part::Low, reader, writer});
    place(offset + 4, Register{name + "[63:32]", nullptr, nullptr, Part::High, std::move(reader), std::move(writer)});
}

const RegisterBlock::Register &RegisterBlock::at(uint64_t offset, unsigned size, bool is_write) const
{
    const Register *r = find(offset);
    char where[96];
    if (!r) {
        std::snprintf(where, sizeof where, "%s+0x%llX", name_.c_str(), static_cast<unsigned long long>(offset));
        throw CoreStopped{std::string("access to unmodelled register ") + where, is_write ? "write" : "read"};
    }
    // An 8-byte access is accepted only at the low half of a 64-bit register; any other width but
    // 4 stops the run.
    if (size != 4 && !(size == 8 && r->part == Part::Low)) {
        std::snprintf(where, sizeof where, "%u-bit %s of %s.%s", size * 8, is_write ? "write" : "read",
                      name_.c_str(), r->name.c_str());
        throw CoreStopped{"bad access width", where};
    }
    return *r;
}

uint64_t RegisterBlock::read(uint64_t offset, unsigned size)
{
    const Register &r = at(offset, size, false);
    switch (r.part) {
    case Part::Low:
        return size == 8 ? read64(r) : static_cast<uint32_t>(read64(r));
    case Part::High:
        return read64(r) >> 32;
    case Part::Whole32:
        break;
    }
    // A register without a reader reads as 0, and one without a writer ignores writes.
    return r.reader ? r.reader() : 0;
}

void RegisterBlock::write(uint64_t offset, unsigned size, uint64_t value)
{
    const Register &r = at(offset, size, true);
    if (r.part == Part::Whole32) {
        if (r.writer)
            r.writer(static_cast<uint32_t>(value));
        return;
    }
    if (!r.writer64)
        return;
    // A 4-byte write to one half reads the register first to keep the other half, so the reader
    // runs as well, with whatever side effects it has. Writing 1 to the high half of a register
    // holding 5 passes 0x100000005 to the writer.
    if (size == 8)
        r.writer64(value);
    else if (r.part == Part::Low)
        r.writer64((read64(r) & 0xFFFFFFFF00000000ULL) | static_cast<uint32_t>(value));
    else
        r.writer64((read64(r) & 0xFFFFFFFFULL) | (value << 32));
}

std::string RegisterBlock::describe(uint64_t offset) const
{
    const Register *r = find(offset);
    // Unlike at, an undefined offset is no error here and gives an empty name.
    return r ? r->name : std::string();
}

} // namespace vboard
