// tqb710-sim: runs the firmware on the virtual board as the options and scenario say.
#include "campaign/campaign_expect.h"
#include "campaign/campaign_folder.h"
#include "console_pty.h"
#include "core/run_control.h"
#include "gdb/listener.h"
#include "judge_command.h"
#include "options.h"
#include "provenance.h"
#include "report_files.h"
#include "summary.h"
#include "terminal_keys_mode.h"
#include "usage_error.h"
#include "verdict.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// What a campaign's expectations came to, as the summary prints it: each broken one with
// the runs that broke it and what each did instead. True when all hold.
bool print_expectations(const nlohmann::ordered_json &definition, const std::vector<nlohmann::ordered_json> &records,
                        const std::string &folder, bool so_far)
{
    using namespace vboard::campaign;
    const std::vector<ExpectationCheck> checks = check_expectations(definition, records);
    if (checks.empty())
        return true;
    const size_t broken = static_cast<size_t>(std::count_if(checks.begin(), checks.end(), [](const auto &c) { return !c.holds(); }));
    const size_t unchecked = static_cast<size_t>(std::count_if(checks.begin(), checks.end(), [](const auto &c) { return c.checked == 0; }));
    const std::string prefix = so_far ? "expectations so far: " : "expectations: ";
    const std::string not_checked = unchecked == 0 ? ""
                                    : ", " + std::to_string(unchecked) + " not checked (none of " +
                                          (unchecked == 1 ? "its" : "their") + " runs done)";
    if (broken == 0) {
        if (unchecked == 0)
            std::cout << prefix << (checks.size() == 1 ? "the one holds" : "all " + std::to_string(checks.size()) + " hold") << "\n";
        else
            std::cout << prefix << checks.size() - unchecked << " of " << checks.size() << " hold" << not_checked << "\n";
        return true;
    }
    std::cout << prefix << broken << " of " << checks.size() << " broken" << not_checked << "\n";
    constexpr size_t kShown = 10;
    for (size_t i = 0; i < checks.size(); ++i) {
        const ExpectationCheck &c = checks[i];
        if (c.holds())
            continue;
        std::cout << "  " << c.name(i) << ": broken by " << c.breaches.size() << (c.breaches.size() == 1 ? " run" : " runs")
                  << " of " << c.checked << "\n";
        if (!c.expectation.finding.empty())
            std::cout << "    it states: " << c.expectation.statement() << "\n";
        for (size_t b = 0; b < c.breaches.size() && b < kShown; ++b)
            std::cout << "    run " << c.breaches[b].run << " (" << c.breaches[b].label << "): " << c.breaches[b].instead << "\n";
        if (c.breaches.size() > kShown)
            std::cout << "    and " << c.breaches.size() - kShown << " more: " << folder << "/report.html lists them\n";
    }
    return false;
}

size_t failed_runs(const std::vector<nlohmann::ordered_json> &records)
{
    size_t failed = 0;
    for (const auto &r : records)
        failed += r.at("exit_status").get<int>() != 0 ? 1 : 0;
    return failed;
}

// A campaign's runs (all of them, or a resumed folder's missing ones) into its folder.
int run_campaign_into_folder(vboard::cli::CampaignOptions &c)
{
    using namespace vboard;
    using namespace vboard::campaign;
    Campaign &campaign = *c.campaign;
    campaign.definition["provenance"] =
        provenance_of(campaign.image.empty() ? std::nullopt : std::optional<std::string>(campaign.image)).to_json();
    std::vector<nlohmann::ordered_json> records;
    if (c.resumed) {
        // The folder's campaign, as it was: the same file, sample and build.
        if (const auto difference = definition_difference(c.resumed->definition, campaign.definition))
            throw UsageError("--resume " + c.out + ": the campaign file " + c.campaign_file + " has changed since the folder's " +
                             "campaign started (" + *difference + "); run it afresh with --campaign " + c.campaign_file +
                             " --out DIR");
        const auto made_by = c.resumed->definition.value("provenance", nlohmann::ordered_json(nullptr));
        if (made_by != campaign.definition["provenance"])
            throw UsageError("--resume " + c.out + ": was started by another simulator or firmware (" +
                             provenance_difference(made_by, campaign.definition["provenance"]) +
                             "); resume it with the build that started it, or run it afresh");
        records = c.resumed->records;
    }
    const std::vector<size_t> share = share_of(campaign.selected_runs(), c.run.shard);
    std::vector<size_t> to_run;
    {
        std::set<size_t> done;
        for (const auto &r : records)
            done.insert(r.at("run").get<size_t>());
        for (const size_t run : share) {
            if (!done.count(run))
                to_run.push_back(run);
        }
    }
    if (c.resumed) {
        std::cerr << "tqb710-sim: resuming " << c.out << ": " << records.size() << " of " << share.size() << " runs done, "
                  << to_run.size() << " to run";
        if (c.resumed->lines_left_out > 0)
            std::cerr << " (" << c.resumed->lines_left_out << " line" << (c.resumed->lines_left_out == 1 ? "" : "s")
                      << " of runs.jsonl left out: cut short, or not this campaign's)";
        std::cerr << "\n";
    }
    Incomplete incomplete{"under way", c.campaign_file, c.run.shard, {}, {}};
    RunsDone done;
    {
        LiveFolder folder(c.out, campaign.definition, incomplete, records);
        done = run_campaign(campaign, to_run, c.run, [&folder](const nlohmann::ordered_json &r) { folder.append(r); },
                            records.size(), share.size());
    }
    records.insert(records.end(), done.records.begin(), done.records.end());
    std::sort(records.begin(), records.end(),
              [](const auto &a, const auto &b) { return a.at("run").template get<size_t>() < b.at("run").template get<size_t>(); });
    std::string counted = std::to_string(records.size()) + " runs";
    if (c.run.shard.count > 1)
        counted += " (shard " + c.run.shard.text() + " of " + std::to_string(campaign.selected_runs().size()) + ")";
    if (campaign.sample)
        counted += " (a sample of " + std::to_string(campaign.run_count()) + ": every " + std::to_string(campaign.sample->every) +
                   "th, and the first of each expectation's runs those miss)";
    if (done.signal != 0) {
        std::set<size_t> have;
        for (const auto &r : records)
            have.insert(r.at("run").get<size_t>());
        incomplete.state = "interrupted by " + signal_name(done.signal);
        for (const size_t run : share)
            (have.count(run) ? incomplete.done : incomplete.missing).push_back(run);
        write_campaign_folder(c.out, campaign.definition, records, &incomplete);
        std::cout << "campaign: interrupted after " << records.size() << " of " << share.size() << " runs, "
                  << failed_runs(records) << " with a failure; " << c.out << "/report.html\n";
        print_expectations(campaign.definition, records, c.out, true);
        std::cout << std::flush;
        std::cerr << "tqb710-sim: " << signal_name(done.signal) << ": the campaign stopped after " << records.size() << " of "
                  << share.size() << " runs; tqb710-sim --resume " << c.out << " runs the other " << incomplete.missing.size()
                  << "\n";
        return 128 + done.signal;
    }
    write_campaign_folder(c.out, campaign.definition, records);
    std::cout << "campaign: " << counted << ", " << failed_runs(records) << " with a failure; " << c.out << "/report.html\n";
    return print_expectations(campaign.definition, records, c.out, false) ? 0 : 1;
}

// A campaign's runs, the merge of its shards' folders, or the resume of a folder.
int run_campaign_or_merge(vboard::cli::CampaignOptions &c)
{
    using namespace vboard;
    try {
        if (c.campaign)
            return run_campaign_into_folder(c);
        if (c.resumed) {
            std::cerr << "tqb710-sim: --resume " << c.out << ": its campaign has ended (" << c.resumed->records.size()
                      << " runs); nothing to run\n";
            std::cout << "campaign: " << c.resumed->records.size() << " runs, " << failed_runs(c.resumed->records)
                      << " with a failure; " << c.out << "/report.html\n";
            return print_expectations(c.resumed->definition, c.resumed->records, c.out, false) ? 0 : 1;
        }
        const auto [definition, records] = campaign::merge_campaign_folders(c.merge, c.out);
        std::cout << "merged " << c.merge.size() << " folders into " << c.out << ": " << records.size() << " runs, "
                  << failed_runs(records) << " with a failure; " << c.out << "/report.html\n";
        return print_expectations(definition, records, c.out, false) ? 0 : 1;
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
    std::vector<cli::ReportFile> files;
    std::optional<Provenance> provenance;
    try {
        options = cli::parse_options(argc, argv);
        if (!options)
            return 0;
        if (options->campaign)
            return run_campaign_or_merge(*options->campaign);
        if (options->judge)
            return cli::judge_console_command(*options);
        if (const auto why = why_no_test_would_run(options->scenario))
            throw UsageError(*why);
        const Scenario &scenario = options->scenario;
        provenance = provenance_of(scenario.image.empty() ? std::nullopt : std::optional<std::string>(scenario.image));
        files = cli::report_files(*options, scenario, *provenance);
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
        explicit KeysMode(bool on) : on(on && terminal::enter_key_mode()) {}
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
    std::cout << cli::format_summary(report, cli::SummaryContext{options->scenario.description, options->batches_replaced,
                                                                 nothing_tested.value_or("")})
              << std::flush;
    return cli::write_report_files(files, report, exit_status(report, options->scenario));
}
