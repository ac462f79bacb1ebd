// A broken memory prints a line per bad word: the CLI streams every byte as it comes, and
// the JSON report keeps only the first and last 4 MiB around a marker with the count of
// bytes left out.
#include "cli_run.h"
#include "temp_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace console_volume_test {

constexpr size_t kKept = 4 << 20; // each of the report's head and tail

// The CLI's output, counted as it streams: its first kKept bytes and its last ones.
struct Streamed {
    int status = -1;
    uint64_t bytes = 0;
    uint64_t lines = 0;
    std::string head;
    std::string tail;
};

Streamed stream_cli(const std::string &args)
{
    Streamed s;
    FILE *pipe = popen((std::string(TQB710_SIM) + " " + args + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return s;
    std::string chunk(1 << 16, '\0');
    for (size_t n; (n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) {
        s.bytes += n;
        s.lines += static_cast<uint64_t>(std::count(chunk.begin(), chunk.begin() + static_cast<long>(n), '\n'));
        if (s.head.size() < kKept)
            s.head.append(chunk, 0, std::min(n, kKept - s.head.size()));
        s.tail.append(chunk, 0, n);
        if (s.tail.size() > 2 * (kKept + (1 << 16)))
            s.tail.erase(0, s.tail.size() - (kKept + (1 << 16)));
    }
    const int status = pclose(pipe);
    s.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return s;
}

TEST(ConsoleVolume, CliStreamsAMillionLinesAndTheReportKeepsHeadAndTail)
{
    // 0x17000 dead words: a line each in TEST0 and TEST1 and three in TEST4 in both passes,
    // and one in TEST3 in pass B (pass A reads its blocks back from the data cache).
    // Some 80 MB at 115200 baud take about two hours of virtual time: past the default watchdog.
    const std::string scenario = write_temp_file(
        "dead.json",
        R"({"batches": [8], "watchdog_s": 10000, "ddr": {"faults": [{"kind": "dead", "from": "0x800000000", "to": "0x80005BFFC"}]}})");
    const std::string report_path = temp_path("volume.json");
    const Streamed out = stream_cli("--scenario " + scenario + " --json " + report_path);
    const auto report = nlohmann::json::parse(std::ifstream(report_path));
    std::filesystem::remove(scenario);
    std::filesystem::remove(report_path);

    EXPECT_EQ(out.status, 1);
    EXPECT_GE(out.lines, 1'000'000U);
    const uint64_t left_out = report.at("console_left_out").get<uint64_t>();
    const std::string marker = "\r\n[... " + std::to_string(left_out) + " bytes left out ...]\r\n";
    // The report holds console bytes as code points; this console is plain ASCII.
    const std::string console = report.at("console").get<std::string>();
    ASSERT_EQ(console.size(), 2 * kKept + marker.size());
    EXPECT_EQ(console.substr(0, kKept), out.head) << "the first 4 MiB as streamed";
    EXPECT_EQ(console.substr(kKept, marker.size()), marker);
    const std::string last = console.substr(kKept + marker.size());
    const size_t at = out.tail.rfind(last);
    ASSERT_NE(at, std::string::npos) << "the last 4 MiB as streamed";
    const uint64_t console_bytes = out.bytes - (out.tail.size() - at - last.size());
    EXPECT_EQ(console_bytes, 2 * kKept + left_out) << "every byte streamed, the ones left out counted";
    EXPECT_NE(last.find("\r\nTotal number of errors for all iterations = "), std::string::npos);
}

} // namespace console_volume_test
