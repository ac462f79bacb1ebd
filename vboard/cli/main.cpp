// tqb710-sim: runs the firmware on the virtual board as the options and scenario say.
#include "gdb/listener.h"
#include "options.h"
#include "report_json.h"
#include "summary.h"
#include "usage_error.h"

#include <cstdio>
#include <fstream>
#include <iostream>

int main(int argc, char **argv)
{
    using namespace vboard;
    std::optional<cli::Options> options;
    try {
        options = cli::parse_options(argc, argv);
    } catch (const UsageError &error) {
        std::cerr << "tqb710-sim: " << error.what() << "\n";
        return 2;
    }
    if (!options)
        return 0;

    // Open the report file before the run, so a bad path costs no run.
    std::ofstream json_file;
    if (options->json_path) {
        json_file.open(*options->json_path);
        if (!json_file) {
            std::cerr << "tqb710-sim: --json " << *options->json_path << ": cannot be written\n";
            return 2;
        }
    }

    // The run writes the dump from its own process; find out here whether it can.
    if (!options->streams.vcd_path.empty() && !std::ofstream(options->streams.vcd_path)) {
        std::cerr << "tqb710-sim: --vcd " << options->streams.vcd_path << ": cannot be written\n";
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
    std::cout << cli::format_summary(report) << std::flush;
    if (json_file.is_open())
        json_file << report_to_json(report).dump(2) << "\n";
    return report.exit_status();
}
