// Reading the firmware image: files that are not AArch64 executables are refused with a
// message that names them; the built image gives its segment, sections and symbols.
#include "firmware_image.h"
#include "iss/elf_image.h"
#include "iss/image_runner.h"
#include "temp_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace elf_image_test {

using vboard::iss::ElfError;
using vboard::iss::ElfImage;

// An ELF header alone, with the given class, machine and type.
std::string elf_header(unsigned char elf_class, uint16_t machine, uint16_t type)
{
    // Zeroed first, so the program and section header counts stay 0. With a 64-bit class,
    // EM_AARCH64 and ET_EXEC the header is valid as far as it goes and describes no segment, which
    // the "no_segment" case uses.
    Elf64_Ehdr h{};
    std::memcpy(h.e_ident, ELFMAG, SELFMAG);
    h.e_ident[EI_CLASS] = elf_class;
    h.e_ident[EI_DATA] = ELFDATA2LSB;
    h.e_ident[EI_VERSION] = EV_CURRENT;
    h.e_machine = machine;
    h.e_type = type;
    h.e_version = EV_CURRENT;
    h.e_ehsize = sizeof h;
    h.e_phentsize = sizeof(Elf64_Phdr);
    h.e_shentsize = sizeof(Elf64_Shdr);
    // The length is passed explicitly because the header is full of zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char *>(&h), sizeof h);
}

// File content that must be refused, and a part of the message that has to name the reason.
struct BadFile {
    const char *name;
    std::string bytes;
    const char *complaint;
};

void PrintTo(const BadFile &f, std::ostream *os) { *os << f.name; }

class RefusedImage : public testing::TestWithParam<BadFile> {};

TEST_P(RefusedImage, NamesTheFileAndTheProblem)
{
    const std::string path = write_temp_file(GetParam().name, GetParam().bytes);
    try {
        (void)ElfImage::load(path);
        ADD_FAILURE() << "accepted";
    } catch (const ElfError &error) {
        const std::string message = error.what();
        // The message must begin with the path, while the complaint may stand anywhere after it.
        EXPECT_EQ(message.rfind(path + ": ", 0), 0U) << message;
        EXPECT_NE(message.find(GetParam().complaint), std::string::npos) << message;
    }
    std::filesystem::remove(path);
}

// Each header case departs from an acceptable file in one respect, so the complaint identifies the
// check that refused it. The truncated file keeps 40 of the 64 header bytes: magic, class, type
// and machine are all present, and only the length is wrong.
INSTANTIATE_TEST_SUITE_P(
    Elf, RefusedImage,
    testing::Values(BadFile{"text", "not an image at all\n", "not an ELF file"},
                    BadFile{"empty", "", "not an ELF file"},
                    BadFile{"elf32", elf_header(ELFCLASS32, EM_AARCH64, ET_EXEC), "not a 64-bit little-endian"},
                    BadFile{"x86", elf_header(ELFCLASS64, EM_X86_64, ET_EXEC), "not an AArch64 ELF file"},
                    BadFile{"object", elf_header(ELFCLASS64, EM_AARCH64, ET_REL), "not an executable"},
                    BadFile{"no_segment", elf_header(ELFCLASS64, EM_AARCH64, ET_EXEC), "no loadable segment"},
                    BadFile{"truncated", elf_header(ELFCLASS64, EM_AARCH64, ET_EXEC).substr(0, 40), "truncated"}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(Elf, MissingFileIsNamed)
{
    // The inner handler checks the text and throws again, so EXPECT_THROW still sees the
    // exception. If load() returned normally, the outer check would fail.
    EXPECT_THROW(
        {
            try {
                (void)ElfImage::load("/nonexistent/tqb710_bit.elf");
            } catch (const ElfError &error) {
                EXPECT_STREQ(error.what(), "/nonexistent/tqb710_bit.elf: cannot be read");
                throw;
            }
        },
        ElfError);
}

// An executable of one loadable segment of `memory_size` bytes at `address`, with its
// section names in a string table of type `names_type`, `names_offset` into the file.
std::string one_segment_image(uint64_t address, uint64_t memory_size, uint32_t names_type, uint64_t names_offset)
{
    // The file is laid out as the 64-byte ELF header, one 56-byte program header at offset 64, and
    // two 64-byte section headers at offset 120, 248 bytes in all.
    std::string header = elf_header(ELFCLASS64, EM_AARCH64, ET_EXEC);
    Elf64_Ehdr h;
    std::memcpy(&h, header.data(), sizeof h);
    h.e_entry = address;
    h.e_phoff = sizeof(Elf64_Ehdr);
    h.e_phnum = 1;
    h.e_shoff = sizeof(Elf64_Ehdr) + sizeof(Elf64_Phdr);
    // Section 0 is the empty entry that ELF reserves, so the string table has to be number 1.
    h.e_shnum = 2;
    h.e_shstrndx = 1;
    Elf64_Phdr ph{};
    ph.p_type = PT_LOAD;
    ph.p_paddr = address;
    // The size in the file stays 0, so the segment claims memory without needing any bytes in the
    // file, however large memory_size is.
    ph.p_memsz = memory_size;
    Elf64_Shdr sections[2]{};
    sections[1].sh_type = names_type;
    sections[1].sh_offset = names_offset;
    sections[1].sh_size = 16;
    std::string file(reinterpret_cast<const char *>(&h), sizeof h);
    file.append(reinterpret_cast<const char *>(&ph), sizeof ph);
    file.append(reinterpret_cast<const char *>(sections), sizeof sections);
    return file;
}

TEST(Elf, StringTableWithoutBytesInTheFileGivesNoNames)
{
    // The names are said to lie at 0x100000, far beyond the 248 bytes of the file. A SHT_NOBITS
    // section occupies no file space, so that offset must not be followed, and loading must
    // succeed with empty names.
    const std::string path = write_temp_file("nobits-names", one_segment_image(0xBBF00000, 4, SHT_NOBITS, 0x100000));
    const ElfImage image = ElfImage::load(path);
    // Removed before the first assertion, so a failing one leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_EQ(image.sections().size(), 2U);
    EXPECT_EQ(image.sections()[1].name, "");
}

TEST(Elf, SegmentWhoseSizeWrapsAroundTheAddressSpaceIsNotInOcm)
{
    // The size is chosen so that the end overflows: 0xBBF00000 plus this size is 2^64 + 0x10,
    // which wraps to 0x10. A check that only compared the computed end with the end of OCM would
    // accept the segment.
    const std::string path =
        write_temp_file("wrapping-segment", one_segment_image(0xBBF00000, ~uint64_t{0} - 0xBBF00000 + 0x11, SHT_STRTAB, 0));
    try {
        vboard::iss::ImageRunner::check_image(path);
        ADD_FAILURE() << "accepted";
    } catch (const ElfError &error) {
        EXPECT_NE(std::string(error.what()).find("does not lie in OCM"), std::string::npos) << error.what();
    }
    std::filesystem::remove(path);
}

TEST(Elf, EndlessFileIsRefusedWithoutFillingMemory)
{
    // Reading /dev/zero never reaches an end of file, so the refusal has to come from a limit on
    // the amount read. Without one this call would keep allocating.
    try {
        (void)ElfImage::load("/dev/zero");
        ADD_FAILURE() << "accepted";
    } catch (const ElfError &error) {
        EXPECT_STREQ(error.what(), "/dev/zero: larger than 64 MiB, too large for a firmware image");
    }
}

TEST(Elf, BuiltImageIsOneSegmentEnteredAtItsFirstWord)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    const ElfImage image = ElfImage::load(firmware_image_path());
    // An ASSERT, because segments()[0] is used below.
    ASSERT_EQ(image.segments().size(), 1U);
    EXPECT_EQ(image.segments()[0].address, 0xBBF00000U);
    EXPECT_EQ(image.entry(), 0xBBF00000U);
    EXPECT_EQ(image.symbol("_vector_table"), 0xBBF00000U);
    // The segment must reach exactly to _end, counted by its size in memory.
    EXPECT_EQ(image.segments()[0].address + image.segments()[0].memory_size, image.symbol("_end"));
    // A C++ function is found by address under its readable name.
    const auto handler = image.symbol("_Z20Kel_SyncErrorHandlerPv");
    ASSERT_TRUE(handler);
    // Looking up 4 bytes past the start shows that any address inside a function finds it, not
    // just its first instruction. The readable name leaves out the parameter list.
    EXPECT_EQ(vboard::iss::readable_symbol_name(image.code_symbol_at(*handler + 4)->name), "Kel_SyncErrorHandler");
    EXPECT_EQ(image.code_symbol_at(0x1000), nullptr) << "no code outside the image";
}

} // namespace elf_image_test
