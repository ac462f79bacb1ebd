// ELF64 reader for the firmware image (System V ABI, ELF for the Arm 64-bit architecture).
#include "iss/elf_image.h"

#include <algorithm>
#include <cstring>
#include <cxxabi.h>
#include <elf.h>
#include <fstream>
#include <memory>

namespace vboard::iss {

namespace {

// Copies the struct out with memcpy because `offset` comes from the file and need not be aligned
// for T. The fields are used as they lie, without byte swapping, so the host must be little-endian
// like the image.
template <typename T>
T read_struct(const std::vector<uint8_t> &file, uint64_t offset, const std::string &path, const char *what)
{
    // Testing the offset first keeps the subtraction from wrapping. In a 100-byte file a 64-byte
    // struct fits at offset 36, while at 37 only 63 bytes remain and the read throws.
    if (offset > file.size() || file.size() - offset < sizeof(T))
        throw ElfError(path + ": truncated ELF file (" + what + " lies beyond its end)");
    T value;
    std::memcpy(&value, file.data() + offset, sizeof(T));
    return value;
}

// The zero-terminated string at `index` of the string table at file offset `table`; empty
// when the index or the table lies outside the file (a table of type NOBITS has an offset
// but no bytes there).
std::string string_at(const std::vector<uint8_t> &file, uint64_t table, uint64_t table_size, uint32_t index)
{
    if (table > file.size() || file.size() - table < table_size || index >= table_size)
        return {};
    const char *start = reinterpret_cast<const char *>(file.data() + table + index);
    // The check above leaves at least one byte to look at; strnlen then ends a name that lacks its
    // terminator at the end of the table.
    return std::string(start, strnlen(start, table_size - index));
}

} // namespace

ElfImage ElfImage::load(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ElfError(path + ": cannot be read");
    // Read no more than an image may hold, so that a device file (/dev/zero) or a huge
    // file is refused instead of filling memory.
    std::vector<uint8_t> file;
    char chunk[65536];
    // A short last read puts the stream in a failed state but still delivers bytes, so the loop
    // goes by gcount. A file of 100000 bytes arrives as 65536, then 34464, then 0, which ends it.
    // The size may pass the limit by up to one chunk, which the check below catches.
    while (file.size() <= kMaxFileSize && in.read(chunk, sizeof chunk).gcount() > 0)
        file.insert(file.end(), chunk, chunk + in.gcount());
    if (file.size() > kMaxFileSize)
        throw ElfError(path + ": larger than " + std::to_string(kMaxFileSize >> 20) + " MiB, too large for a firmware image");

    if (file.size() < EI_NIDENT || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0)
        throw ElfError(path + ": not an ELF file");
    if (file[EI_CLASS] != ELFCLASS64 || file[EI_DATA] != ELFDATA2LSB)
        throw ElfError(path + ": not a 64-bit little-endian ELF file");
    const auto header = read_struct<Elf64_Ehdr>(file, 0, path, "the header");
    if (header.e_machine != EM_AARCH64)
        throw ElfError(path + ": not an AArch64 ELF file (machine " + std::to_string(header.e_machine) + ")");
    if (header.e_type != ET_EXEC)
        throw ElfError(path + ": not an executable ELF file");
    // The loops below step through both tables by the size of our own structs, so any other entry
    // size would misread every entry after the first. With no sections, the section entry size
    // does not matter.
    if (header.e_phentsize != sizeof(Elf64_Phdr) || (header.e_shnum != 0 && header.e_shentsize != sizeof(Elf64_Shdr)))
        throw ElfError(path + ": malformed ELF header");

    ElfImage image;
    image.entry_ = header.e_entry;

    for (unsigned i = 0; i < header.e_phnum; ++i) {
        const auto ph = read_struct<Elf64_Phdr>(file, header.e_phoff + i * sizeof(Elf64_Phdr), path, "a program header");
        if (ph.p_type != PT_LOAD || ph.p_memsz == 0)
            continue;
        // Keeps `bytes` exactly file_size long and no longer than memory_size, which read() relies
        // on when it copies. A segment with no file bytes at all is kept, since it still occupies
        // memory.
        if (ph.p_filesz > ph.p_memsz || ph.p_offset > file.size() || file.size() - ph.p_offset < ph.p_filesz)
            throw ElfError(path + ": a loadable segment lies beyond the end of the file");
        ElfSegment segment;
        segment.address = ph.p_paddr;
        segment.file_size = ph.p_filesz;
        segment.memory_size = ph.p_memsz;
        segment.bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(ph.p_offset),
                             file.begin() + static_cast<std::ptrdiff_t>(ph.p_offset + ph.p_filesz));
        image.segments_.push_back(std::move(segment));
    }
    if (image.segments_.empty())
        throw ElfError(path + ": has no loadable segment");

    std::vector<Elf64_Shdr> headers;
    // Every header is kept, in file order, because e_shstrndx, sh_link and st_shndx are all
    // indices into this table.
    for (unsigned i = 0; i < header.e_shnum; ++i)
        headers.push_back(read_struct<Elf64_Shdr>(file, header.e_shoff + i * sizeof(Elf64_Shdr), path, "a section header"));
    const auto section_bounds_ok = [&](const Elf64_Shdr &sh) {
        // A NOBITS section gives its run-time size but occupies no file bytes, so its extent says
        // nothing about the file.
        return sh.sh_type == SHT_NOBITS || (sh.sh_offset <= file.size() && file.size() - sh.sh_offset >= sh.sh_size);
    };
    for (const Elf64_Shdr &sh : headers) {
        if (!section_bounds_ok(sh))
            throw ElfError(path + ": a section lies beyond the end of the file");
    }
    // sections_ gets one entry per header, unusable ones included, so that st_shndx can index it
    // below. If the name table's index is out of range it stays empty; then no symbol counts as
    // code and code_symbol_at() finds nothing.
    if (header.e_shstrndx < headers.size()) {
        const Elf64_Shdr &names = headers[header.e_shstrndx];
        for (const Elf64_Shdr &sh : headers) {
            ElfSection section;
            section.name = string_at(file, names.sh_offset, names.sh_size, sh.sh_name);
            section.address = sh.sh_addr;
            section.size = sh.sh_size;
            section.allocated = (sh.sh_flags & SHF_ALLOC) != 0;
            section.executable = (sh.sh_flags & SHF_EXECINSTR) != 0;
            section.has_bytes = sh.sh_type != SHT_NOBITS;
            image.sections_.push_back(std::move(section));
        }
    }

    for (const Elf64_Shdr &sh : headers) {
        if (sh.sh_type != SHT_SYMTAB || sh.sh_link >= headers.size() || sh.sh_entsize != sizeof(Elf64_Sym))
            continue;
        const Elf64_Shdr &strings = headers[sh.sh_link];
        // A partial entry at the end is dropped: with 24-byte symbols, a table of 50 bytes yields
        // two.
        for (uint64_t at = 0; at + sizeof(Elf64_Sym) <= sh.sh_size; at += sizeof(Elf64_Sym)) {
            const auto sym = read_struct<Elf64_Sym>(file, sh.sh_offset + at, path, "a symbol");
            const unsigned type = ELF64_ST_TYPE(sym.st_info);
            if (sym.st_name == 0 || type == STT_SECTION || type == STT_FILE)
                continue;
            ElfSymbol symbol;
            symbol.name = string_at(file, strings.sh_offset, strings.sh_size, sym.st_name);
            symbol.value = sym.st_value;
            symbol.size = sym.st_size;
            // Reserved indices such as SHN_ABS (0xFFF1) normally lie past the end of the section
            // list, and so count as not in code.
            const bool in_code = sym.st_shndx < image.sections_.size() && image.sections_[sym.st_shndx].executable;
            // Mapping symbols ($x, $d) mark instruction and data runs, not places.
            symbol.is_code = in_code && (type == STT_FUNC || type == STT_NOTYPE) && symbol.name[0] != '$';
            image.symbols_.push_back(std::move(symbol));
        }
    }
    // code_symbol_at() stops at the first value above its address and so needs this order. The
    // stable sort keeps symbols of equal value in file order.
    std::stable_sort(image.symbols_.begin(), image.symbols_.end(),
                     [](const ElfSymbol &a, const ElfSymbol &b) { return a.value < b.value; });
    return image;
}

std::optional<uint64_t> ElfImage::symbol(std::string_view name) const
{
    // Names may repeat, as those of static functions do; the one with the lowest value is
    // returned.
    for (const ElfSymbol &s : symbols_) {
        if (s.name == name)
            return s.value;
    }
    return std::nullopt;
}

// The pointer refers into sections_, so it is valid only while this image exists and is not
// assigned to.
const ElfSection *ElfImage::section(std::string_view name) const
{
    for (const ElfSection &s : sections_) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

const ElfSymbol *ElfImage::code_symbol_at(uint64_t address) const
{
    // Without this test an address in data would be credited to the last function before it. A
    // symbol's size is not tested, so padding after a function still belongs to that function.
    const auto in_code = std::any_of(sections_.begin(), sections_.end(), [&](const ElfSection &s) {
        return s.executable && address >= s.address && address - s.address < s.size;
    });
    if (!in_code)
        return nullptr;
    const ElfSymbol *best = nullptr;
    for (const ElfSymbol &s : symbols_) {
        if (s.value > address)
            break;
        // Of several symbols at one place, a function's own name beats a label.
        if (s.is_code && (!best || s.value > best->value || s.size > 0))
            best = &s;
    }
    return best;
}

std::vector<uint8_t> ElfImage::read(uint64_t address, uint64_t size) const
{
    for (const ElfSegment &segment : segments_) {
        // The whole range must fit in one segment; one that runs from a segment into its neighbour
        // throws. Comparing differences avoids overflow in address + size.
        if (address < segment.address || address - segment.address > segment.memory_size ||
            segment.memory_size - (address - segment.address) < size)
            continue;
        std::vector<uint8_t> bytes(size, 0);
        const uint64_t offset = address - segment.address;
        if (offset < segment.file_size) {
            // For a segment with 0x100 file bytes and 0x180 in memory, reading 16 bytes at offset
            // 0xF8 copies 8 and leaves the other 8 zero.
            const uint64_t n = std::min(size, segment.file_size - offset);
            std::memcpy(bytes.data(), segment.bytes.data() + offset, n);
        }
        return bytes;
    }
    char text[64];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(address));
    throw ElfError(std::string("the image holds nothing at ") + text);
}

uint64_t ElfImage::read64(uint64_t address) const
{
    const std::vector<uint8_t> bytes = read(address, 8);
    uint64_t value;
    std::memcpy(&value, bytes.data(), 8);
    return value;
}

std::string readable_symbol_name(const std::string &name)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. Names that
    // are not mangled C++ give a nonzero status and are returned unchanged.
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                      std::free);
    if (status != 0 || !demangled)
        return name;
    std::string text = demangled.get();
    const size_t paren = text.find('(');
    return paren == std::string::npos ? text : text.substr(0, paren);
}

} // namespace vboard::iss
