// Register dispatch shared by the device models.
#include "register_block.h"

#include "run_control.h"

#include <cstdio>

namespace vboard {

void RegisterBlock::define(uint64_t offset, std::string name, Reader reader, Writer writer)
{
    registers_[offset] = Register{std::move(name), std::move(reader), std::move(writer), Part::Whole32, nullptr, nullptr};
}

void RegisterBlock::define_storage(uint64_t offset, std::string name, uint32_t &cell)
{
    define(offset, std::move(name), [&cell] { return cell; }, [&cell](uint32_t v) { cell = v; });
}

void RegisterBlock::define64(uint64_t offset, std::string name, Reader64 reader, Writer64 writer)
{
    registers_[offset] = Register{name, nullptr, nullptr, Part::Low, reader, writer};
    registers_[offset + 4] = Register{name + "[63:32]", nullptr, nullptr, Part::High, std::move(reader), std::move(writer)};
}

const RegisterBlock::Register &RegisterBlock::at(uint64_t offset, unsigned size, bool is_write) const
{
    const auto it = registers_.find(offset);
    char where[96];
    if (it == registers_.end()) {
        std::snprintf(where, sizeof where, "%s+0x%llX", name_.c_str(), static_cast<unsigned long long>(offset));
        throw CoreStopped{std::string("access to unmodelled register ") + where, is_write ? "write" : "read"};
    }
    if (size != 4 && !(size == 8 && it->second.part == Part::Low)) {
        std::snprintf(where, sizeof where, "%u-bit %s of %s.%s", size * 8, is_write ? "write" : "read",
                      name_.c_str(), it->second.name.c_str());
        throw CoreStopped{"bad access width", where};
    }
    return it->second;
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
    if (size == 8)
        r.writer64(value);
    else if (r.part == Part::Low)
        r.writer64((read64(r) & 0xFFFFFFFF00000000ULL) | static_cast<uint32_t>(value));
    else
        r.writer64((read64(r) & 0xFFFFFFFFULL) | (value << 32));
}

std::string RegisterBlock::describe(uint64_t offset) const
{
    const auto it = registers_.find(offset);
    return it == registers_.end() ? std::string() : it->second.name;
}

} // namespace vboard
