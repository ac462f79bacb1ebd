// The boot path under a real MMU: QEMU's `virt` machine (secure and virtualization
// extensions on, a Cortex-A72, 4 GiB) runs the image from reset at EL3 with translation
// and caches on, which the core model never does. gdb-multiarch drives it through
// QEMU's GDB stub over a pipe, so no port is needed. Only what needs no board device is
// checked: below 0x140000000 that machine has plain RAM where the board has its PMC, so
// the script plays the SC's name handshake by writing that memory.
#include "cli_run.h"
#include "firmware_image.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace qemu_boot_test {

// The vector table's entries for exceptions taken at the current level (offsets 0x000 to
// 0x380), the only ones an EL3-only core can take: a stop at one of them is an exception.
constexpr unsigned kVectorEntries = 8;

std::string vector_breakpoints()
{
    std::string commands;
    for (unsigned offset = 0; offset < kVectorEntries * 0x80; offset += 0x80)
        commands += "-ex 'break *(_vector_table + " + std::to_string(offset) + ")' ";
    return commands;
}

CliResult boot_under_qemu()
{
    const std::string image = firmware_image_path();
    const std::string qemu = "qemu-system-aarch64 -M virt,secure=on,virtualization=on -cpu cortex-a72 -m 4G "
                             "-nodefaults -display none -serial null -monitor none -device loader,file=" +
                             image + ",cpu-num=0 -S -gdb stdio";
    // GGS_REG_CTRL and GGS_REG_DATA of the board's PMC; the handshake's data state is 1.
    const std::string play_sc = "-ex 'set {unsigned int}0xF1110040 = 0x00425154' "
                                "-ex 'set {unsigned int}0xF111003C = 1' ";
    return run_command(
        "timeout 300 gdb-multiarch -batch -nx -ex 'set pagination off' -ex 'target remote | " + qemu + "' " +
        "-ex 'printf \"RESET pc=0x%lx el=%d\\n\", $pc, ($cpsr >> 2) & 3' -ex stepi " + vector_breakpoints() +
        "-ex 'break main' -ex continue -ex 'printf \"MAIN sctlr=0x%lx\\n\", $SCTLR_EL3' "
        // The executive has acknowledged and polls for the first word of the name.
        "-ex 'tbreak usleep' -ex continue " +
        play_sc +
        // The banner's first kel_printf runs the first floating-point instruction.
        "-ex continue -ex 'printf \"TRAP ec=0x%lx\\n\", $ESR_EL3 >> 26' -ex 'info symbol $ELR_EL3' "
        "-ex 'set $trap = $ELR_EL3' -ex 'tbreak *($trap + 4)' -ex continue "
        "-ex 'printf \"RETURNED pc=0x%lx\\n\", $pc - $trap' "
        // QEMU goes on running the guest once GDB has gone (on some machines, whatever
        // became of its standard input), so GDB ends it.
        "-ex kill " +
        image);
}

TEST(QemuBoot, ResetAtEl3ReachesMainWithTheMmuOnAndTakesTheFloatingPointTrapOnce)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    ASSERT_EQ(run_command("qemu-system-aarch64 --version").status, 0)
        << "qemu-system-aarch64 is missing: scripts/bootstrap installs it";
    const CliResult r = boot_under_qemu();

    EXPECT_NE(r.out.find("RESET pc=0xbbf00000 el=3\n"), std::string::npos) << r.out;
    // M, C and I set, with the reserved-one bits and the rest as the boot code writes them.
    EXPECT_NE(r.out.find("MAIN sctlr=0x30c5183d\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("TRAP ec=0x7\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("kel_printf(char const*, ...) + "), std::string::npos) << r.out;
    // Back from the handler, the trapped instruction ran and the next one was reached.
    EXPECT_NE(r.out.find("RETURNED pc=0x4\n"), std::string::npos) << r.out;
    // The first breakpoints are the vectors: exactly one stop there, the trap's.
    const std::regex vector_stop("\nBreakpoint ([0-9]+), ");
    unsigned vector_stops = 0;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), vector_stop); it != std::sregex_iterator(); ++it) {
        if (std::stoul((*it)[1]) <= kVectorEntries)
            ++vector_stops;
    }
    EXPECT_EQ(vector_stops, 1U) << r.out;
}

} // namespace qemu_boot_test
