// tqb710-sim --image: a good image runs like the host build; a bad one is a usage error
// that names it.
#include "cli_run.h"
#include "firmware_image.h"
#include "temp_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace image_cli_test {

TEST(ImageCli, RunsTheImageAndReportsAsTheHostRunDoes)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    const CliResult r = run_cli("--image " + firmware_image_path() + " --run 0x1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\n\rClocks Test PASSED!!\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("result register 0x80000000"), std::string::npos) << r.out;
}

TEST(ImageCli, ImageThatStopsTheCoreExitsThree)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    const std::string scenario = write_temp_file("el1.json", R"({"cpu": {"el": 1}})");
    const CliResult r = run_cli("--quiet --image " + firmware_image_path() + " --scenario " + scenario);
    std::filesystem::remove(scenario);
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("error"), std::string::npos) << r.out;
}

struct BadImage {
    const char *name;
    const char *content; // nullptr: the file does not exist
    const char *complaint;
};

void PrintTo(const BadImage &b, std::ostream *os) { *os << b.name; }

class ImageCliRefuses : public testing::TestWithParam<BadImage> {};

TEST_P(ImageCliRefuses, WithExitTwoNamingTheFile)
{
    const std::string path = temp_path(GetParam().name);
    if (GetParam().content)
        std::ofstream(path) << GetParam().content;
    const CliResult r = run_cli("--image " + path);
    std::filesystem::remove(path);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("--image " + path + ": " + GetParam().complaint), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cli, ImageCliRefuses,
                         testing::Values(BadImage{"missing.elf", nullptr, "cannot be read"},
                                         BadImage{"notes.txt", "just text\n", "not an ELF file"}),
                         [](const auto &param) { return "case" + std::to_string(param.index); });

} // namespace image_cli_test
