// tqb710-sim: runs the firmware on the virtual board as the options and scenario say.
#include "campaign/campaign_report.h"
#include "gdb/listener.h"
#include "junit_report.h"
#include "options.h"
#include "provenance.h"
#include "run_json.h"
#include "run_page.h"
#include "trace_events.h"
#include "summary.h"
#include "transcript.h"
#include "usage_error.h"
#include "verdict.h"
#include "whole_file.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// A report file an option asks for: checked before the run, so that a bad path costs no
// run, and written whole once the run is over.
struct ReportFile {
    const char *option;
    std::string path;
    std::function<std::string(const vboard::RunReport &)> content; // none: the run writes it
};

// A campaign's runs, or the merge of its shards' folders, into --out.
int run_campaign_or_merge(vboard::cli::CampaignOptions &c)
{
    using namespace vboard;
    try {
        if (!c.campaign) {
            campaign::merge_campaign_folders(c.merge, c.out);
            std::cout << "merged " << c.merge.size() << " folders into " << c.out << "\n";
            return 0;
        }
        c.campaign->definition["provenance"] =
            provenance_of(c.campaign->image.empty() ? std::nullopt : std::optional<std::string>(c.campaign->image)).to_json();
        const auto records = campaign::run_campaign(*c.campaign, c.run);
        campaign::write_campaign_folder(c.out, c.campaign->definition, records);
        size_t failed = 0;
        for (const auto &r : records)
            failed += r.at("exit_status").get<int>() != 0 ? 1 : 0;
        std::cout << "campaign: " << records.size() << " runs";
        if (c.run.shard.count > 1)
            std::cout << " (shard " << c.run.shard.index << "/" << c.run.shard.count << " of " << c.campaign->run_count()
                      << ")";
        std::cout << ", " << failed << " with a failure; " << c.out << "/report.html\n";
        return 0;
    } catch (const UsageError &error) {
        std::cerr << "tqb710-sim: " << error.what() << "\n";
        return 2;
    } catch (const std::runtime_error &error) {
        std::cerr << "tqb710-sim: --out " << c.out << ": " << error.what() << "\n";
        return 2;
    }
}

} // namespace

int main(int argc, char **argv)
{
    using namespace vboard;
    std::optional<cli::Options> options;
    std::vector<ReportFile> files;
    std::optional<Provenance> provenance;
    try {
        options = cli::parse_options(argc, argv);
        if (!options)
            return 0;
        if (options->campaign)
            return run_campaign_or_merge(*options->campaign);
        if (const auto why = why_no_test_would_run(options->scenario))
            throw UsageError(*why);
        const Scenario &scenario = options->scenario;
        provenance = provenance_of(scenario.image.empty() ? std::nullopt : std::optional<std::string>(scenario.image));
        const Provenance &p = *provenance;
        if (options->json_path)
            files.push_back({"--json", *options->json_path, [&p](const RunReport &r) { return run_json(r, p).dump(2) + "\n"; }});
        if (options->transcript_path)
            files.push_back({"--transcript", *options->transcript_path,
                             [&p](const RunReport &r) { return cli::transcript_header(p) + cli::format_transcript(r); }});
        if (options->junit_path)
            files.push_back({"--junit", *options->junit_path,
                             [&scenario, &p](const RunReport &r) { return format_junit(r, scenario, p); }});
        if (options->trace_events_path)
            files.push_back({"--trace-events", *options->trace_events_path,
                             [&p](const RunReport &r) { return trace_events(r, p).dump() + "\n"; }});
        if (options->html_path)
            files.push_back({"--html", *options->html_path,
                             [&scenario, &p](const RunReport &r) { return run_page(r, scenario.description, p); }});
        if (!options->streams.vcd_path.empty())
            files.push_back({"--vcd", options->streams.vcd_path, nullptr});
        for (const ReportFile &file : files) {
            if (const auto why = why_unwritable(file.path))
                throw UsageError(std::string(file.option) + " " + file.path + ": " + *why);
        }
    } catch (const UsageError &error) {
        std::cerr << "tqb710-sim: " << error.what() << "\n";
        return 2;
    }

    // From here on a Ctrl-C or a kill ends the run with its reports, not the process.
    const InterruptsToRun interrupts;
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
    const auto nothing_tested = why_nothing_was_tested(report, options->scenario);
    std::cout << cli::format_summary(report, cli::SummaryContext{options->scenario.description, options->batches_replaced,
                                                                 nothing_tested.value_or("")})
              << std::flush;
    int status = exit_status(report, options->scenario);
    for (const ReportFile &file : files) {
        if (!file.content)
            continue;
        try {
            write_whole_file(file.path, file.content(report));
        } catch (const std::runtime_error &error) {
            std::cerr << "tqb710-sim: " << file.option << " " << file.path << ": " << error.what() << "\n";
            // A job must not pass without the report it asked for.
            if (status == 0)
                status = 2;
        }
    }
    return status;
}
