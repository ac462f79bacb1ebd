// Common shape of a device made of 32-bit registers: each register has a name, and a read
// and a write behaviour. A register read without a read behaviour reads 0, a write
// without a write behaviour is ignored; an access to an offset with no register, or of a
// width other than 32 bits, stops the run naming the register block and offset, so a
// driver with a wrong offset fails loudly.
#pragma once

#include "device.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace vboard {

class RegisterBlock : public Device {
public:
    using Reader = std::function<uint32_t()>;
    using Writer = std::function<void(uint32_t)>;

    explicit RegisterBlock(std::string name) : name_(std::move(name)) {}

    const std::string &name() const override { return name_; }
    uint64_t read(uint64_t offset, unsigned size) override;
    void write(uint64_t offset, unsigned size, uint64_t value) override;
    std::string describe(uint64_t offset) const override;

protected:
    void define(uint64_t offset, std::string name, Reader reader, Writer writer);
    // A register that holds what was last written to it.
    void define_storage(uint64_t offset, std::string name, uint32_t &cell);

private:
    struct Register {
        std::string name;
        Reader reader;
        Writer writer;
    };
    const Register &at(uint64_t offset, unsigned size, bool is_write) const;

    std::string name_;
    std::map<uint64_t, Register> registers_;
};

} // namespace vboard
