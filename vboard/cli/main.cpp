// tqb710-sim: runs the firmware on the virtual board as the options and scenario say.
#include "gdb/listener.h"
#include "junit_report.h"
#include "options.h"
#include "report_json.h"
#include "summary.h"
#include "transcript.h"
#include "usage_error.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

// Opens a file that an option names for the run's outcome, before the run, so that a bad
// path costs no run. Throws UsageError naming the option.
std::ofstream open_output(const char *option, const std::string &path)
{
    std::ofstream file(path, std::ios::binary);
    if (!file)
        throw vboard::UsageError(std::string(option) + " " + path + ": cannot be written");
    return file;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace vboard;
    std::optional<cli::Options> options;
    std::ofstream json_file;
    std::ofstream transcript_file;
    std::ofstream junit_file;
    try {
        options = cli::parse_options(argc, argv);
        if (!options)
            return 0;
        if (options->json_path)
            json_file = open_output("--json", *options->json_path);
        if (options->transcript_path)
            transcript_file = open_output("--transcript", *options->transcript_path);
        if (options->junit_path)
            junit_file = open_output("--junit", *options->junit_path);
        // The run writes the dump from its own process; find out here whether it can.
        if (!options->streams.vcd_path.empty())
            open_output("--vcd", options->streams.vcd_path);
    } catch (const UsageError &error) {
        std::cerr << "tqb710-sim: " << error.what() << "\n";
        return 2;
    }

    if (options->gdb_port) {
        try {
            const gdb::Listener listener = gdb::listen_on_loopback(*options->gdb_port);
            options->streams.gdb_listener = listener.fd;
            std::cerr << "tqb710-sim: waiting for GDB on 127.0.0.1:" << listener.port << std::endl;
        } catch (const std::runtime_error &error) {
            std::cerr << "tqb710-sim: --gdb " << *options->gdb_port << ": " << error.what() << "\n";
            return 2;
        }
    }

    const RunReport report = run_isolated(options->scenario, options->streams);
    std::cout << cli::format_summary(report, options->scenario.description) << std::flush;
    if (json_file.is_open())
        json_file << report_to_json(report).dump(2) << "\n";
    if (transcript_file.is_open())
        transcript_file << cli::format_transcript(report);
    if (junit_file.is_open())
        junit_file << cli::format_junit(report, options->scenario);
    return report.exit_status();
}
