// Each test's healthy run makes the same device accesses on the image as in the host
// build, access for access: same order, kind, width, address and value. DDR is plain
// memory in both and left out (a healthy image run keeps it in the core model); a DDR fault
// puts it on the bus in both, where the region checks' 32-, 16- and 8-bit accesses are
// compared too. Left out as well: the boot code's reads of its boot-status word, which the
// host build, starting at main, lacks. The one value that differs by nature is a DMA
// destination: the address of a firmware buffer, in OCM on the board and in the PC's
// memory in the host build.
#include "fresh_process.h"
#include "image_run.h"
#include "temp_files.h"

#include "board/board.h"
#include "input/numbers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace image_bus_trace_test {

using vboard::Board;
using vboard::Scenario;
using vboard::TraceEntry;

struct TestRun {
    const char *name;
    uint32_t request;
};

void PrintTo(const TestRun &t, std::ostream *os) { *os << t.name; }

bool in_ddr(uint64_t address)
{
    for (const vboard::Ddr::Range &r : vboard::Ddr::kRegions) {
        if (address - r.base < r.size)
            return true;
    }
    return false;
}

bool device(uint64_t address) { return !in_ddr(address); }

// The DRAM test's region checks: the first 4 KiB of each region.
bool device_or_region_check(uint64_t address)
{
    for (const vboard::Ddr::Range &r : vboard::Ddr::kRegions) {
        if (address - r.base < 0x1000)
            return true;
    }
    return device(address);
}

// "R64 0xE2060008 0x0 gicr.GICR_TYPER.0": every access of one run that `kept` keeps, in order.
std::vector<std::string> bus_accesses(const Scenario &scenario, const std::string &file, bool (*kept)(uint64_t))
{
    const std::string path = temp_path(file);
    in_fresh_process([&] {
        Board board(scenario);
        std::ofstream out(path);
        board.trace().set_sink([&out, kept](const TraceEntry &e) {
            if (!kept(e.address))
                return;
            const bool buffer_address = e.what.find("OSPIDMA_DST_ADDR") != std::string::npos;
            char text[96];
            std::snprintf(text, sizeof text, "%c%u 0x%llX %s ", e.kind == TraceEntry::Kind::Write ? 'W' : 'R', e.size * 8,
                          static_cast<unsigned long long>(e.address),
                          buffer_address ? "(buffer address)" : vboard::hex(e.value).c_str());
            out << text << e.what << '\n';
        });
        board.power_on();
    });
    std::vector<std::string> accesses;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        accesses.push_back(line);
    std::remove(path.c_str());
    // The boot code's reads come before main's first access.
    size_t boot = 0;
    while (boot < accesses.size() && accesses[boot].find(" boot_status.") != std::string::npos)
        ++boot;
    accesses.erase(accesses.begin(), accesses.begin() + static_cast<std::ptrdiff_t>(boot));
    return accesses;
}

void expect_same_accesses(const Scenario &s, bool (*kept)(uint64_t))
{
    const std::vector<std::string> host = bus_accesses(s, "host-bus-trace", kept);
    const std::vector<std::string> image = bus_accesses(on_image(s), "image-bus-trace", kept);
    ASSERT_FALSE(host.empty());
    size_t same = 0;
    while (same < host.size() && same < image.size() && host[same] == image[same])
        ++same;
    if (same < host.size() || same < image.size()) {
        const auto at = [same](const std::vector<std::string> &a) { return same < a.size() ? a[same] : "(the end)"; };
        FAIL() << "after " << same << " equal accesses, the host makes " << at(host) << ", the image " << at(image)
               << " (" << host.size() << " and " << image.size() << " accesses)";
    }
}

class ImageBusTrace : public testing::TestWithParam<TestRun> {};

TEST_P(ImageBusTrace, MatchesTheHostBuildAccessForAccess)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    Scenario s;
    s.batches = {GetParam().request};
    expect_same_accesses(s, device);
}

// A dead word far from everything the DRAM test touches puts DDR on the bus in both builds.
TEST(ImageBusTraceOfDdr, RegionChecksMatchTheHostBuildWidthForWidth)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    Scenario s;
    s.batches = {0x8};
    s.ddr.faults = {vboard::DdrFault{vboard::DdrFault::Kind::Dead, 0x900000000, 0x900000000, 0, 0, {}, 0}};
    expect_same_accesses(s, device_or_region_check);
}

INSTANTIATE_TEST_SUITE_P(Image, ImageBusTrace,
                         testing::Values(TestRun{"clocks", 0x1}, TestRun{"rtc", 0x2}, TestRun{"solnara", 0x4},
                                         TestRun{"dram", 0x8}, TestRun{"ospi", 0x10}, TestRun{"pl_uart", 0x20},
                                         TestRun{"leds", 0x40}, TestRun{"buttons", 0x80}, TestRun{"dip_switches", 0x100}),
                         [](const auto &param) { return std::string(param.param.name); });

} // namespace image_bus_trace_test
