// A firmware image as its ELF file describes it: the loadable segments with their bytes,
// the sections and the symbols. Only little-endian AArch64 executables are accepted.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vboard::iss {

// The file is missing, unreadable or not an AArch64 executable; the message names it.
struct ElfError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ElfSegment {
    uint64_t address = 0; // physical address: where the loader places it
    uint64_t file_size = 0;
    uint64_t memory_size = 0;
    std::vector<uint8_t> bytes; // file_size bytes; the rest of memory_size reads as zero
};

struct ElfSection {
    std::string name;
    uint64_t address = 0;
    uint64_t size = 0;
    bool allocated = false;  // occupies memory at run time
    bool executable = false;
    bool has_bytes = false;  // false for zero-initialised sections
};

struct ElfSymbol {
    std::string name;
    uint64_t value = 0;
    uint64_t size = 0;
    bool is_code = false; // a function or a label in an executable section
};

class ElfImage {
public:
    // Far more than an image for the 2 MiB OCM with its symbols and debug information.
    static constexpr size_t kMaxFileSize = size_t{64} << 20;

    // Reads and checks `path`; throws ElfError naming the file and what is wrong.
    static ElfImage load(const std::string &path);

    uint64_t entry() const { return entry_; }
    const std::vector<ElfSegment> &segments() const { return segments_; }
    const std::vector<ElfSection> &sections() const { return sections_; }
    const std::vector<ElfSymbol> &symbols() const { return symbols_; }

    std::optional<uint64_t> symbol(std::string_view name) const;
    const ElfSection *section(std::string_view name) const;
    // The code symbol at or below `address` within an executable section, if any.
    const ElfSymbol *code_symbol_at(uint64_t address) const;

    // Bytes of the loadable image at [address, address + size): zero where the segment
    // has no file bytes; throws ElfError outside every segment.
    std::vector<uint8_t> read(uint64_t address, uint64_t size) const;
    uint64_t read64(uint64_t address) const;

private:
    uint64_t entry_ = 0;
    std::vector<ElfSegment> segments_;
    std::vector<ElfSection> sections_;
    std::vector<ElfSymbol> symbols_;      // sorted by value
};

// A symbol name for people: C++ names demangled, without their parameter list.
std::string readable_symbol_name(const std::string &name);

} // namespace vboard::iss
