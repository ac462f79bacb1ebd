// A core spinning on `b .` in an image run: the no-progress guard ends the run with exit 3
// and says where the core spins.
#include "cli_run.h"
#include "temp_files.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace stall_test {

constexpr uint64_t kOcm = 0xBBF00000;

// An AArch64 executable whose one instruction, at the OCM base where it is entered,
// branches to itself.
std::string spinning_image()
{
    const uint32_t branch_to_self = 0x14000000;
    Elf64_Ehdr h{};
    std::memcpy(h.e_ident, ELFMAG, SELFMAG);
    h.e_ident[EI_CLASS] = ELFCLASS64;
    h.e_ident[EI_DATA] = ELFDATA2LSB;
    h.e_ident[EI_VERSION] = EV_CURRENT;
    h.e_type = ET_EXEC;
    h.e_machine = EM_AARCH64;
    h.e_version = EV_CURRENT;
    h.e_entry = kOcm;
    h.e_phoff = sizeof(Elf64_Ehdr);
    h.e_ehsize = sizeof(Elf64_Ehdr);
    h.e_phentsize = sizeof(Elf64_Phdr);
    h.e_phnum = 1;
    Elf64_Phdr p{};
    p.p_type = PT_LOAD;
    p.p_flags = PF_R | PF_X;
    p.p_offset = sizeof(Elf64_Ehdr) + sizeof(Elf64_Phdr);
    p.p_vaddr = p.p_paddr = kOcm;
    p.p_filesz = p.p_memsz = sizeof branch_to_self;
    p.p_align = 4;
    std::string bytes(reinterpret_cast<const char *>(&h), sizeof h);
    bytes.append(reinterpret_cast<const char *>(&p), sizeof p);
    bytes.append(reinterpret_cast<const char *>(&branch_to_self), sizeof branch_to_self);
    return bytes;
}

TEST(Stall, ACoreSpinningOnItselfStopsTheImageRunWithItsPc)
{
    const std::string path = write_temp_file("spin.elf", spinning_image());
    const CliResult r = run_cli("--quiet --stall-s 0.5 --image " + path);
    std::filesystem::remove(path);
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("core stopped: no progress for 0.5 s of wall time: virtual time stood still and nothing "
                         "reached the bus (PC 0xBBF00000)"),
              std::string::npos)
        << r.out;
}

} // namespace stall_test
