// Common shape of a device made of 32-bit registers: each register has a name, and a read
// and a write behaviour. A register read without a read behaviour reads 0, a write
// without a write behaviour is ignored; an access to an offset with no register, or of a
// width other than 32 bits, stops the run naming the register block and offset, so a
// driver with a wrong offset fails loudly. A 64-bit register takes 64-bit accesses and
// 32-bit accesses to either half.
#pragma once

#include "device.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vboard {

class RegisterBlock : public Device {
public:
    using Reader = std::function<uint32_t()>;
    using Writer = std::function<void(uint32_t)>;
    using Reader64 = std::function<uint64_t()>;
    using Writer64 = std::function<void(uint64_t)>;

    explicit RegisterBlock(std::string name) : name_(std::move(name)) {}

    const std::string &name() const override { return name_; }
    uint64_t read(uint64_t offset, unsigned size) override;
    void write(uint64_t offset, unsigned size, uint64_t value) override;
    std::string describe(uint64_t offset) const override;

protected:
    void define(uint64_t offset, std::string name, Reader reader, Writer writer);
    // A register that holds what was last written to it.
    void define_storage(uint64_t offset, std::string name, uint32_t &cell);
    // A 64-bit register at `offset`; a 32-bit write of one half keeps the other.
    void define64(uint64_t offset, std::string name, Reader64 reader, Writer64 writer);

private:
    enum class Part { Whole32, Low, High }; // a 32-bit register, or a half of a 64-bit one
    struct Register {
        std::string name;
        Reader reader;
        Writer writer;
        Part part = Part::Whole32;
        Reader64 reader64;
        Writer64 writer64;
    };
    uint64_t read64(const Register &r) const { return r.reader64 ? r.reader64() : 0; }
    void place(uint64_t offset, Register r);
    const Register *find(uint64_t offset) const
    {
        const uint64_t slot = offset / 4;
        if (slot < slots_.size())
            return offset % 4 != 0 || slots_[slot] == 0 ? nullptr : &registers_[slots_[slot] - 1];
        const auto it = far_.find(offset);
        return it == far_.end() ? nullptr : &registers_[it->second];
    }
    const Register &at(uint64_t offset, unsigned size, bool is_write) const;

    std::string name_;
    std::vector<Register> registers_;
    // By offset / 4 below kFlatBytes, the register's index in registers_ plus one, or 0: a
    // flat table, as a poll reads a register millions of times. The few registers further
    // out (the redistributor's later frames) are looked up by offset.
    static constexpr uint64_t kFlatBytes = 0x10000;
    std::vector<uint16_t> slots_; // as far as the last register below kFlatBytes
    std::map<uint64_t, size_t> far_;
};

} // namespace vboard
