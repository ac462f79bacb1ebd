// Register dispatch shared by the device models.
#include "register_block.h"

#include "run_control.h"

#include <cstdio>

namespace vboard {

void RegisterBlock::define(uint64_t offset, std::string name, Reader reader, Writer writer)
{
    registers_[offset] = Register{std::move(name), std::move(reader), std::move(writer)};
}

void RegisterBlock::define_storage(uint64_t offset, std::string name, uint32_t &cell)
{
    define(offset, std::move(name), [&cell] { return cell; }, [&cell](uint32_t v) { cell = v; });
}

const RegisterBlock::Register &RegisterBlock::at(uint64_t offset, unsigned size, bool is_write) const
{
    const auto it = registers_.find(offset);
    char where[96];
    if (it == registers_.end()) {
        std::snprintf(where, sizeof where, "%s+0x%llX", name_.c_str(), static_cast<unsigned long long>(offset));
        throw CoreStopped{std::string("access to unmodelled register ") + where, is_write ? "write" : "read"};
    }
    if (size != 4) {
        std::snprintf(where, sizeof where, "%u-bit %s of %s.%s", size * 8, is_write ? "write" : "read",
                      name_.c_str(), it->second.name.c_str());
        throw CoreStopped{"bad access width", where};
    }
    return it->second;
}

uint64_t RegisterBlock::read(uint64_t offset, unsigned size)
{
    const Register &r = at(offset, size, false);
    return r.reader ? r.reader() : 0;
}

void RegisterBlock::write(uint64_t offset, unsigned size, uint64_t value)
{
    const Register &r = at(offset, size, true);
    if (r.writer)
        r.writer(static_cast<uint32_t>(value));
}

std::string RegisterBlock::describe(uint64_t offset) const
{
    const auto it = registers_.find(offset);
    return it == registers_.end() ? std::string() : it->second.name;
}

} // namespace vboard
