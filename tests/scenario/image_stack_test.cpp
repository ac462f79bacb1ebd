// The build's stack bound against a measurement: every catalogue scenario runs on the image
// with the EL3 stack painted, and the deepest use any of them leaves must stay within the
// bound the build proved (tqb710_bit.stack.json beside the image).
#include "catalogue_names.h"
#include "cli_run.h"
#include "firmware_image.h"
#include "temp_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace image_stack_test {

nlohmann::json read_json(const std::string &path)
{
    std::ifstream file(path);
    return nlohmann::json::parse(file, nullptr, false);
}

class PaintedStack : public testing::TestWithParam<std::string> {};

TEST_P(PaintedStack, DeepestUseStaysWithinTheBuildsBound)
{
    SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
    std::filesystem::path bound_file = firmware_image_path();
    bound_file.replace_extension(".stack.json");
    const nlohmann::json bound = read_json(bound_file.string());
    ASSERT_TRUE(bound.is_object()) << bound_file << " is missing: the aarch64 build writes it";

    const std::string json = temp_path("run.json");
    const CliResult r = run_cli("--quiet --image " + firmware_image_path() + " --json " + json + " " +
                                TQB710_CATALOGUE_DIR + "/" + GetParam() + ".json");
    const nlohmann::json report = read_json(json);
    std::filesystem::remove(json);
    ASSERT_TRUE(report.is_object()) << r.out;
    const nlohmann::json &stack = report["el3_stack"];
    ASSERT_TRUE(stack.is_object()) << "an image run reports the EL3 stack it used";
    EXPECT_EQ(stack["size_bytes"], bound["stack_bytes"]);
    // A run that reached main has used some of its stack, so the paint was there to see.
    EXPECT_GT(stack["used_bytes"].get<uint64_t>(), 0U);
    EXPECT_LE(stack["used_bytes"].get<uint64_t>(), bound["bound_bytes"].get<uint64_t>())
        << GetParam() << " used more of the stack than the build's bound";
    RecordProperty("el3_stack_used_bytes", std::to_string(stack["used_bytes"].get<uint64_t>()));
}

INSTANTIATE_TEST_SUITE_P(Catalogue, PaintedStack, testing::ValuesIn(catalogue_scenarios()), catalogue_test_name);

} // namespace image_stack_test
