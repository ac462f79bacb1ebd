// Plain memory on the board's bus that accepts every access width, at an address the
// TQB710 leaves empty: the bus trace then shows each access a routine makes, with its
// width, which host buffers (reached directly) would not.
#pragma once

#include "board/board.h"
#include "core/device.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

class ScratchMemory : public vboard::Device {
public:
    // Below the 4 TiB line that separates the board's addresses from host memory, far
    // above every block of the SoC.
    static constexpr uint64_t kBase = 0x30000000000;

    explicit ScratchMemory(vboard::Board &board, size_t size = 0x1000) : bytes_(size)
    {
        board.bus().map(kBase, size, *this);
    }

    const std::string &name() const override { return name_; }

    uint64_t read(uint64_t offset, unsigned size) override
    {
        if (before_read)
            before_read(offset);
        uint64_t value = 0;
        std::memcpy(&value, &bytes_.at(offset), size);
        return value;
    }

    void write(uint64_t offset, unsigned size, uint64_t value) override
    {
        std::memcpy(&bytes_.at(offset), &value, size);
    }

    uint8_t *at(uint64_t offset) { return &bytes_.at(offset); }
    void set32(uint64_t offset, uint32_t value) { std::memcpy(at(offset), &value, 4); }
    uint32_t get32(uint64_t offset) { uint32_t v; std::memcpy(&v, at(offset), 4); return v; }

    // Runs before each read with its offset; may change the contents the read returns.
    std::function<void(uint64_t)> before_read;

private:
    std::string name_ = "scratch";
    std::vector<uint8_t> bytes_;
};
