// tqb710-sim's command: runs the firmware on the virtual board as the options and scenario
// say, or a campaign, or judges a real board's console.
#include "sim_command.h"

#include "bench/console_pty.h"
#include "bench/terminal_keys_mode.h"
#include "campaign_command.h"
#include "core/run_control.h"
#include "gdb/listener.h"
#include "input/usage_error.h"
#include "judge_command.h"
#include "options.h"
#include "report/provenance.h"
#include "report_files.h"
#include "run/verdict.h"
#include "summary.h"

#include <iostream>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vboard::cli {

int sim_command(int argc, char **argv)
{
    std::optional<Options> options;
    std::vector<ReportFile> files;
    std::optional<Provenance> provenance;
    try {
        options = parse_options(argc, argv);
        if (!options)
            return 0;
        if (options->campaign)
            return run_campaign_command(*options->campaign);
        if (options->judge)
            return judge_console_command(*options);
        if (const auto why = why_no_test_would_run(options->scenario))
            throw UsageError(*why);
        const Scenario &scenario = options->scenario;
        provenance = provenance_of(scenario.image.empty() ? std::nullopt : std::optional<std::string>(scenario.image));
        files = report_files(*options, scenario, *provenance);
    } catch (const UsageError &error) {
        std::cerr << "tqb710-sim: " << error.what() << "\n";
        return 2;
    }

    std::optional<ConsolePty> console_pty;
    if (options->console_pty) {
        try {
            console_pty = open_console_pty();
        } catch (const std::runtime_error &error) {
            std::cerr << "tqb710-sim: --console-pty: " << error.what() << "\n";
            return 2;
        }
        std::cerr << "tqb710-sim: console on " << console_pty->path << "; the run starts once a program opens it"
                  << std::endl;
        wait_for_console_client(*console_pty);
        options->streams.console_pty = console_pty->master;
    }

    // From here on a Ctrl-C or a kill ends the run with its reports, not the process.
    const InterruptsToRun interrupts;
    // The operator's keys one at a time; the terminal put back however the run ends (a
    // crash of the run included), before the summary.
    struct KeysMode {
        explicit KeysMode(bool wanted) : on(wanted && terminal::enter_key_mode()) {}
        ~KeysMode()
        {
            if (on)
                terminal::restore();
        }
        bool on;
    } keys_mode(options->streams.interactive_speed.has_value());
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
    if (keys_mode.on) {
        terminal::restore();
        keys_mode.on = false;
    }
    const auto nothing_tested = why_nothing_was_tested(report, options->scenario);
    std::cout << format_summary(report, SummaryContext{options->scenario.description, options->batches_replaced,
                                                                 nothing_tested.value_or("")})
              << std::flush;
    return write_report_files(files, report, exit_status(report, options->scenario));
}

} // namespace vboard::cli
