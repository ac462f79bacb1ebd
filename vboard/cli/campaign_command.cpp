// --campaign, --merge and --resume: a campaign's runs into its folder, then its summary and
// expectations.
#include "campaign_command.h"

#include "campaign/campaign_expect.h"
#include "campaign/campaign_folder.h"
#include "core/run_control.h"
#include "input/usage_error.h"
#include "report/provenance.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <set>
#include <vector>

namespace vboard::cli {

namespace {

// What a campaign's expectations came to, as the summary prints it: each broken one with
// the runs that broke it and what each did instead. True when all hold.
bool print_expectations(const nlohmann::ordered_json &definition, const std::vector<nlohmann::ordered_json> &records,
                        const std::string &folder, bool so_far)
{
    using namespace campaign;
    const std::vector<ExpectationCheck> checks = check_expectations(definition, records);
    // Without a single check there is nothing to print, and the true result makes an ended
    // campaign or a merge exit with 0.
    if (checks.empty())
        return true;
    // Broken and unchecked are counted apart, because an expectation whose runs have not been done
    // has neither been met nor refuted, and the summary says so instead of counting it among those
    // that hold.
    const size_t broken = static_cast<size_t>(std::count_if(checks.begin(), checks.end(), [](const auto &c) { return !c.holds(); }));
    const size_t unchecked = static_cast<size_t>(std::count_if(checks.begin(), checks.end(), [](const auto &c) { return c.checked == 0; }));
    const std::string prefix = so_far ? "expectations so far: " : "expectations: ";
    // Either empty or a clause that begins with a comma, so that both summary lines below can
    // append it unconditionally.
    const std::string not_checked = unchecked == 0 ? ""
                                    : ", " + std::to_string(unchecked) + " not checked (none of " +
                                          (unchecked == 1 ? "its" : "their") + " runs done)";
    if (broken == 0) {
        // With five checks, none broken and two unchecked, the line reads "3 of 5 hold, 2 not
        // checked (none of their runs done)". The result is still true: an unchecked expectation
        // does not fail the campaign.
        if (unchecked == 0)
            std::cout << prefix << (checks.size() == 1 ? "the one holds" : "all " + std::to_string(checks.size()) + " hold") << "\n";
        else
            std::cout << prefix << checks.size() - unchecked << " of " << checks.size() << " hold" << not_checked << "\n";
        return true;
    }
    std::cout << prefix << broken << " of " << checks.size() << " broken" << not_checked << "\n";
    constexpr size_t kShown = 10;
    for (size_t i = 0; i < checks.size(); ++i) {
        // The index passed to name() is the position among all checks, not among the broken ones,
        // so skipping those that hold does not shift the others.
        const ExpectationCheck &c = checks[i];
        if (c.holds())
            continue;
        std::cout << "  " << c.name(i) << ": broken by " << c.breaches.size() << (c.breaches.size() == 1 ? " run" : " runs")
                  << " of " << c.checked << "\n";
        if (!c.expectation.finding.empty())
            std::cout << "    it states: " << c.expectation.statement() << "\n";
        // With 13 breaches the first 10 are printed and the line below says "and 3 more"; with
        // exactly 10 that line is left out.
        for (size_t b = 0; b < c.breaches.size() && b < kShown; ++b)
            std::cout << "    run " << c.breaches[b].run << " (" << c.breaches[b].label << "): " << c.breaches[b].instead << "\n";
        if (c.breaches.size() > kShown)
            std::cout << "    and " << c.breaches.size() - kShown << " more: " << folder << "/report.html lists them\n";
    }
    return false;
}

// Any nonzero exit_status counts as a failure, whatever the expectations say of that run. The
// count is only printed: the command's own status comes from the expectations or from a signal.
size_t failed_runs(const std::vector<nlohmann::ordered_json> &records)
{
    size_t failed = 0;
    for (const auto &r : records)
        failed += r.at("exit_status").get<int>() != 0 ? 1 : 0;
    return failed;
}

// A campaign's runs (all of them, or a resumed folder's missing ones) into its folder.
int run_campaign_into_folder(CampaignOptions &c)
{
    using namespace campaign;
    Campaign &campaign = *c.campaign;
    // The provenance goes into the definition before anything compares or writes it: the folder
    // then records which build ran, and a later --resume can hold its own build against that. An
    // empty image path means the firmware compiled in, passed on as nullopt.
    campaign.definition["provenance"] =
        provenance_of(campaign.image.empty() ? std::nullopt : std::optional<std::string>(campaign.image)).to_json();
    std::vector<nlohmann::ordered_json> records;
    if (c.resumed) {
        // The folder's campaign, as it was: the same file, sample and build.
        if (const auto difference = definition_difference(c.resumed->definition, campaign.definition))
            throw UsageError("--resume " + c.out + ": the campaign file " + c.campaign_file + " has changed since the folder's " +
                             "campaign started (" + *difference + "); run it afresh with --campaign " + c.campaign_file +
                             " --out DIR");
        // A definition without provenance is read as null, so it goes through the same comparison
        // instead of throwing on the missing key.
        const auto made_by = c.resumed->definition.value("provenance", nlohmann::ordered_json(nullptr));
        if (made_by != campaign.definition["provenance"])
            throw UsageError("--resume " + c.out + ": was started by another simulator or firmware (" +
                             provenance_difference(made_by, campaign.definition["provenance"]) +
                             "); resume it with the build that started it, or run it afresh");
        records = c.resumed->records;
    }
    // The share is taken from the selected runs, thus after any sample. Runs already recorded are
    // then subtracted from it: a share of 2, 6 and 10 with 6 recorded leaves 2 and 10. A fresh
    // campaign has no records, so its whole share is run.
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
    // The two empty lists are the done and the missing runs; they are filled only when a signal
    // ends the campaign early.
    Incomplete incomplete{"under way", c.campaign_file, c.run.shard, {}, {}};
    RunsDone done;
    {
        // The block ends the live folder's lifetime before write_campaign_folder writes to the
        // same folder. While it lives, the callback hands it each record that run_campaign
        // delivers, on top of the resumed ones it was given.
        LiveFolder folder(c.out, campaign.definition, incomplete, records);
        done = run_campaign(campaign, to_run, c.run, [&folder](const nlohmann::ordered_json &r) { folder.append(r); },
                            records.size(), share.size());
    }
    records.insert(records.end(), done.records.begin(), done.records.end());
    // Old and new records are put in run order whatever order they came in: a folder's 6 followed
    // by new runs 2 and 10 becomes 2, 6, 10.
    std::sort(records.begin(), records.end(),
              [](const auto &a, const auto &b) { return a.at("run").template get<size_t>() < b.at("run").template get<size_t>(); });
    std::string counted = std::to_string(records.size()) + " runs";
    if (c.run.shard.count > 1)
        counted += " (shard " + c.run.shard.text() + " of " + std::to_string(campaign.selected_runs().size()) + ")";
    if (campaign.sample)
        counted += " (a sample of " + std::to_string(campaign.run_count()) + ": every " + std::to_string(campaign.sample->every) +
                   "th, and the first of each expectation's runs those miss)";
    // A signal leaves the folder resumable: it is written with its state, and with the share split
    // into done and missing by the run numbers in the joined records, those of earlier sessions
    // included.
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
        // The result is ignored on purpose of the status: an interrupted campaign returns the
        // signal's status even when an expectation is already broken.
        print_expectations(campaign.definition, records, c.out, true);
        // Flushed first so that the summary comes before the message on standard error when both
        // go to one terminal.
        std::cout << std::flush;
        std::cerr << "tqb710-sim: " << signal_name(done.signal) << ": the campaign stopped after " << records.size() << " of "
                  << share.size() << " runs; tqb710-sim --resume " << c.out << " runs the other " << incomplete.missing.size()
                  << "\n";
        // SIGINT (2) gives 130 and SIGTERM (15) gives 143, as a shell reports them.
        return 128 + done.signal;
    }
    // Written without an incomplete state, which is how --resume recognises a campaign that has
    // ended.
    write_campaign_folder(c.out, campaign.definition, records);
    std::cout << "campaign: " << counted << ", " << failed_runs(records) << " with a failure; " << c.out << "/report.html\n";
    return print_expectations(campaign.definition, records, c.out, false) ? 0 : 1;
}

} // namespace

int run_campaign_command(CampaignOptions &c)
{
    try {
        // Must be tested before `resumed`: resuming an unfinished folder sets both, and the other
        // order would report it as ended. A finished folder sets only `resumed`, and a merge sets
        // neither.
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
        // Other runtime errors get the --out folder put before their text, while a usage error
        // above is printed with its own wording alone. Both exit with 2.
        std::cerr << "tqb710-sim: --out " << c.out << ": " << error.what() << "\n";
        return 2;
    }
}


} // namespace vboard::cli
