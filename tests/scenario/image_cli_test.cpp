// tqb710-sim --image: a good image runs like the host build; a bad one is a usage error
// that names it.
#include "cli_run.h"
#include "firmware_image.h"
#include "temp_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace image_cli_test {

// The console text is matched with the firmware's own line ends, \n\r before and \r\n after, so
// the program must pass those bytes through unchanged.
TEST(ImageCli, RunsTheImageAndReportsAsTheHostRunDoes)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    const CliResult r = run_cli("--image " + firmware_image_path() + " --run 0x1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\n\rClocks Test PASSED!!\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("result register 0x80000000"), std::string::npos) << r.out;
}

TEST(ImageCli, ReportsSayWhichImageProducedThem)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    const std::string json = temp_path("image-report.json");
    const CliResult r = run_cli("--quiet --image " + firmware_image_path() + " --run 0x1 --json " + json);
    EXPECT_EQ(r.status, 0) << r.out;
    std::ifstream in(json);
    // The provenance object is copied out because the parsed document is a temporary that ends
    // with this statement. at() throws on an absent key, so a report without one fails the test
    // here.
    const nlohmann::json made_by = nlohmann::json::parse(in).at("provenance");
    std::filesystem::remove(json);
    EXPECT_EQ(made_by.at("build"), "image");
    const nlohmann::json &image = made_by.at("image");
    EXPECT_EQ(image.at("path"), firmware_image_path());
    EXPECT_EQ(image.at("size"), std::filesystem::file_size(firmware_image_path()));
    // Held against coreutils' own hash of the file.
    const CliResult sum = run_command("sha256sum " + firmware_image_path());
    // sha256sum prints 64 hex digits and then the file name, so the first 64 characters are the
    // digest.
    EXPECT_EQ(image.at("sha256"), sum.out.substr(0, 64));
    EXPECT_EQ(image.at("entry"), 0xBBF00000U);

    const CliResult version = run_cli("--version --image " + firmware_image_path());
    EXPECT_EQ(version.status, 0) << version.out;
    // The line breaks on both sides make this match a whole line, so a digest with extra
    // characters at its end does not pass.
    EXPECT_NE(version.out.find("\nsha256: " + sum.out.substr(0, 64) + "\n"), std::string::npos) << version.out;
}

TEST(ImageCli, ImageThatStopsTheCoreExitsThree)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    // Starting at EL1 makes the boot code stop before main. The image itself is good, so the
    // status is 3 and not the 2 of a usage error.
    const std::string scenario = write_temp_file("el1.json", R"({"cpu": {"el": 1}})");
    const CliResult r = run_cli("--quiet --image " + firmware_image_path() + " --scenario " + scenario);
    std::filesystem::remove(scenario);
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("error"), std::string::npos) << r.out;
}

// One unusable image: name goes into the temporary path, and complaint is the text expected right
// after that path in the message.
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
    // The unnamed stream closes at the end of the statement, so the text is written out before the
    // simulator starts. With null content no file is made.
    if (GetParam().content)
        std::ofstream(path) << GetParam().content;
    const CliResult r = run_cli("--image " + path);
    // Removing a path that does not exist returns false without throwing, so both cases can share
    // this line.
    std::filesystem::remove(path);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("--image " + path + ": " + GetParam().complaint), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cli, ImageCliRefuses,
                         testing::Values(BadImage{"missing.elf", nullptr, "cannot be read"},
                                         BadImage{"notes.txt", "just text\n", "not an ELF file"}),
                         [](const auto &param) { return "case" + std::to_string(param.index); });

// The core model's library is loaded for image runs alone: one that cannot be loaded (here
// an empty file found first on the library path) is a usage error naming it, and a run of
// the firmware built into the simulator never looks for it.
TEST(ImageCli, CoreModelLibraryThatCannotBeLoadedIsNamedAndHostRunsGoOn)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    const std::string folder = temp_path("no-core-model");
    std::filesystem::create_directory(folder);
    // Opening the stream is enough to create the empty file, but the folder has to exist first
    // because a stream does not create it.
    std::ofstream(folder + "/libdynarmic.so.6").flush();
    // Put in front of a command, the assignment applies to that one process, so the test's own
    // environment stays as it is.
    const std::string environment = "LD_LIBRARY_PATH=" + folder + " ";
    const CliResult image = run_command(environment + TQB710_SIM + " --image " + firmware_image_path() + " --run 0x1");
    const CliResult host = run_command(environment + TQB710_SIM + " --quiet --run 0x1");
    std::filesystem::remove_all(folder);
    EXPECT_EQ(image.status, 2) << image.out;
    EXPECT_NE(image.out.find("--image " + firmware_image_path() +
                             ": image runs need the core model library libdynarmic.so.6 (dynarmic), which cannot be loaded"),
              std::string::npos)
        << image.out;
    EXPECT_EQ(image.out.find("summary"), std::string::npos) << image.out;
    EXPECT_EQ(host.status, 0) << host.out;
}

} // namespace image_cli_test
