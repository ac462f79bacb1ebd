// Options of tqb710-sim, on top of the scenario file.
#include "options.h"

#include "bench/interactive_bench.h"
#include "bench/terminal_keys_mode.h"
#include "catalogue.h"
#include "input/numbers.h"
#include "input/scenario_reader.h"
#include "input/usage_error.h"
#include "iss/core_model_library.h"
#include "iss/image_runner.h"
#include "listings.h"
#include "scenario/scenario_file.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace vboard::cli {

namespace {

// Turns an option's text into a number from 0 to `max`, or throws a usage error naming the option.
// The limit also protects the callers' casts: --gdb passes 65535 before narrowing to 16 bits. Zero
// is accepted here, so --jobs, --sample, --step and --run each refuse it themselves, with a reason
// that fits the option.
uint64_t number_option(const std::string &option, const std::string &text, uint64_t max)
{
    const auto value = parse_number(text, max);
    if (!value)
        throw UsageError(option + " " + text + ": not a whole number from 0 to " + std::to_string(max));
    return *value;
}

// The --image path, checked here so that a bad image is a usage error and costs no run.
// The core model is loaded and built here too, once for every run this process forks.
std::string checked_image(const std::string &path)
{
    try {
        iss::ImageRunner::check_image(path);
    } catch (const iss::ElfError &error) {
        throw UsageError(std::string("--image ") + error.what());
    }
    // A second try, since a core model that cannot be prepared is no fault in the ELF file: it
    // arrives as a runtime_error, and the image's path is added to its text.
    try {
        iss::prepare_core_model();
    } catch (const std::runtime_error &error) {
        throw UsageError("--image " + path + ": " + error.what());
    }
    return path;
}

// What the command line gave for a campaign, a merge or a resume.
struct CampaignArgs {
    // The order of the fields matters: parse_options fills this struct by position, and neighbours
    // of the same type could be swapped without a compile error.
    std::optional<std::string> campaign_file;
    std::vector<std::string> merge_folders;
    std::optional<std::string> out_folder;
    std::optional<std::string> jobs;
    std::optional<std::string> shard;
    std::optional<std::string> image;
    std::optional<std::string> sample; // --sample N; "" for --sample alone
    std::optional<std::string> resume;
    bool progress = false;
    bool no_progress = false;
};

// A resumed campaign: its file (as the folder names it, or --campaign), its sample and its
// image as the folder's campaign was run; main compares what they make with the folder.
void resume_options(CampaignOptions &c, const CampaignArgs &a)
{
    const std::string folder = *a.resume;
    c.out = folder;
    c.resumed = campaign::read_campaign_folder(folder, "--resume");
    const campaign::FolderState &state = *c.resumed;
    // Leaves `campaign` empty, by which run_campaign_command knows that it has only to print the
    // summary of the records already there.
    if (!state.incomplete)
        return; // a finished campaign: nothing to run
    std::string file;
    // A --campaign beside --resume only says where the file now lies. Its content is still
    // compared with the folder's definition before a run starts, so another campaign cannot be
    // continued by this route.
    if (a.campaign_file) {
        file = find_catalogue_file(*a.campaign_file, CatalogueKind::Campaign);
    } else {
        // The recorded path is absolute, so it is found from any working directory unless the file
        // was moved or deleted. A missing or empty entry gets its own wording in the error.
        file = state.incomplete->value("campaign_file", std::string());
        if (file.empty() || !std::filesystem::exists(file))
            throw UsageError("--resume " + folder + ": its campaign file " + (file.empty() ? "is not named" : file + " is gone") +
                             "; name it with --campaign FILE --resume " + folder);
    }
    c.campaign = campaign::load_campaign_file(file);
    c.campaign_file = std::filesystem::absolute(file).lexically_normal().string();
    // The folder's sample is taken again, so that the selection covers the same runs as before;
    // without it the reloaded campaign would not be limited to the sampled ones.
    if (const auto sample = state.definition.find("sample"); sample != state.definition.end())
        c.campaign->take_sample(sample->at("every").get<size_t>());
    // A folder run from an image takes the path from its provenance and checks it now, before any
    // run. A folder run with the compiled-in firmware leaves the image as the campaign file loaded
    // it.
    const nlohmann::ordered_json provenance = state.definition.value("provenance", nlohmann::ordered_json(nullptr));
    if (provenance.is_object() && provenance.value("build", std::string()) == "image")
        c.campaign->image = checked_image(provenance.at("image").at("path").get<std::string>());
    if (state.incomplete->contains("shard")) {
        // The text is split at its slash: "2/4" becomes share 2 of 4. A folder that names no shard
        // keeps the default one.
        const std::string text = state.incomplete->at("shard").get<std::string>();
        c.run.shard = campaign::Shard{std::stoul(text.substr(0, text.find('/'))), std::stoul(text.substr(text.find('/') + 1))};
    }
}

// --campaign, --merge and --resume: their own options, and none of a single run's.
Options campaign_options(const CLI::App &app, const CampaignArgs &a)
{
    // Names the option that error messages blame. --resume comes first because --campaign may
    // accompany it, to say where the campaign file is.
    const std::string mode = a.resume ? "--resume" : a.campaign_file ? "--campaign" : "--merge";
    if (a.campaign_file && !a.merge_folders.empty())
        throw UsageError("--campaign and --merge: give one of them (merge the shards' folders once each shard has run)");
    if (a.resume && !a.merge_folders.empty())
        throw UsageError("--resume and --merge: give one of them (resume each shard's folder, then merge them)");
    // Refused rather than ignored: someone who gives --run or --step with a campaign would
    // otherwise believe that it applied to the runs. The name without dashes is the positional
    // scenario argument.
    for (const char *single_run : {"--name", "--run", "--scenario", "scenario", "--json", "--transcript", "--junit", "--vcd",
                                   "--trace-bus", "--step", "--stall-s", "--gdb", "--quiet", "--timestamps",
                                   "--trace-events", "--html", "--interactive", "--speed", "--console-pty",
                                   "--judge", "--baud", "--against", "--line-prefix"}) {
        if (app.count(single_run) != 0)
            throw UsageError(mode + ": " + single_run + " belongs to a single run; a campaign's runs take their settings " +
                             "from its file");
    }
    // These four come from the folder, so giving them again could only repeat or contradict it.
    // --jobs and the progress options stay allowed, as they change how the runs are carried out
    // and not which ones.
    if (a.resume) {
        for (const char *fixed : {"--out", "--shard", "--image", "--sample"}) {
            if (app.count(fixed) != 0)
                throw UsageError(std::string("--resume: ") + fixed + " is the folder's own: a resumed campaign goes on " +
                                 "as it was started");
        }
    } else if (!a.out_folder || a.out_folder->empty()) {
        throw UsageError(mode + ": needs --out DIR, the folder for its results");
    }
    // Reached by --merge alone, since --resume has already refused --sample above.
    if (a.sample && !a.campaign_file)
        throw UsageError("--sample: belongs to --campaign");
    Options options;
    CampaignOptions c;
    c.out = a.out_folder.value_or("");
    c.merge = a.merge_folders;
    // --progress forces the line, --no-progress suppresses it, and without either it depends on
    // standard error being a terminal.
    c.run.progress = a.progress || (!a.no_progress && ::isatty(STDERR_FILENO));
    // hardware_concurrency() may return 0 when the number of cores is unknown; the maximum then
    // gives one job, so the zero check below catches only an explicit --jobs 0.
    c.run.jobs = std::max(1U, std::thread::hardware_concurrency());
    if (a.jobs)
        c.run.jobs = static_cast<unsigned>(number_option("--jobs", *a.jobs, 1024));
    if (c.run.jobs == 0)
        throw UsageError("--jobs 0: no run would start");
    // Shares are counted from 1. "2/4" gives index 2 and count 4, while "0/4", "5/4" and "x/4" are
    // refused. Without a slash both numbers stay empty, so a bare "2" gets the same error.
    if (a.shard) {
        const size_t slash = a.shard->find('/');
        const auto index = slash == std::string::npos ? std::nullopt : parse_number(a.shard->substr(0, slash), 100000);
        const auto count = slash == std::string::npos ? std::nullopt : parse_number(a.shard->substr(slash + 1), 100000);
        if (!index || !count || *index == 0 || *index > *count)
            throw UsageError("--shard " + *a.shard + ": not I/N with 1 <= I <= N (the 2nd of 4 shares: 2/4)");
        c.run.shard = campaign::Shard{*index, *count};
    }
    if (!a.merge_folders.empty() && (a.jobs || a.shard || a.image))
        throw UsageError("--merge: runs nothing, so --jobs, --shard and --image do not apply");
    // A merge passes through neither branch: it needs no campaign file, only the folders and the
    // output folder set above.
    if (a.resume) {
        resume_options(c, a);
    } else if (a.campaign_file) {
        const std::string file = find_catalogue_file(*a.campaign_file, CatalogueKind::Campaign);
        c.campaign = campaign::load_campaign_file(file);
        // Stored as an absolute path because it is recorded in the campaign's folder, and a later
        // --resume may be started from another directory.
        c.campaign_file = std::filesystem::absolute(file).lexically_normal().string();
        if (a.sample) {
            size_t every = 0;
            // An empty text stands for --sample without a number: the interval then comes from the
            // campaign file, and a file that names none is an error rather than a silent full run.
            if (a.sample->empty()) {
                if (!c.campaign->sample_every)
                    throw UsageError("--sample: campaign " + file + " names no sample (\"sample\": {\"every\": N}); give --sample N");
                every = *c.campaign->sample_every;
            } else {
                every = static_cast<size_t>(number_option("--sample", *a.sample, campaign::Campaign::kMaxRuns));
                if (every == 0)
                    throw UsageError("--sample 0: a sample of every 0th run holds no run");
            }
            c.campaign->take_sample(every);
        }
        // Checked after the campaign file has loaded, so that a bad file is reported before the
        // core model is built.
        if (a.image)
            c.campaign->image = checked_image(*a.image);
    }
    // Only `campaign` is filled in; the scenario, streams and report paths of a single run keep
    // their defaults.
    options.campaign = std::move(c);
    return options;
}

// --judge: the report files and --quiet, and none of a run's own options.
JudgeOptions judge_options(const CLI::App &app, const std::string &source, const std::optional<std::string> &baud,
                      const std::optional<std::string> &against, const std::optional<std::string> &line_prefix)
{
    // Options that configure a virtual run have no meaning for a console already recorded or read
    // from a device. The report paths and --quiet are not in the list, since judging uses them.
    for (const char *run_only : {"--name", "--run", "--scenario", "scenario", "--vcd", "--trace-bus", "--step",
                                 "--stall-s", "--image", "--gdb", "--timestamps", "--interactive", "--speed",
                                 "--console-pty", "--out", "--jobs", "--shard"}) {
        if (app.count(run_only) != 0)
            throw UsageError(std::string("--judge: ") + run_only + " belongs to a run of the virtual board");
    }
    JudgeOptions judge{source, std::nullopt, against, line_prefix ? LineStamps(*line_prefix) : LineStamps()};
    // Left empty when not given, so that judge_console_command can refuse a rate for a file and
    // use 115200 for a device.
    if (baud)
        judge.baud = number_option("--baud", *baud, 4'000'000);
    return judge;
}

// --interactive: a person at a terminal, the console beside the panel.
double interactive_speed(const std::optional<std::string> &speed, bool quiet)
{
    // Both ends are needed: the keys are read from standard input and the panel is drawn on
    // standard output, so a pipe on either side is refused.
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
        throw UsageError("--interactive: standard input and output must be a terminal, where a person plays the operator");
    if (quiet)
        throw UsageError("--interactive and --quiet: the operator needs the console to read the prompts");
    // Measured before the run starts, so that a terminal too small for the panel is refused with
    // its present size and the size needed, not found out halfway through a test.
    const terminal::Size size = terminal::size();
    if (size.rows < InteractiveBench::kMinRows || size.cols < InteractiveBench::kMinCols)
        throw UsageError("--interactive: the terminal is " + std::to_string(size.cols) + "x" + std::to_string(size.rows) +
                         "; the console and the panel need " + std::to_string(InteractiveBench::kMinCols) + "x" +
                         std::to_string(InteractiveBench::kMinRows) + " or more");
    if (!speed)
        return 1;
    // parse_seconds sets the upper bound and the comparison the lower one: "0.5" is accepted,
    // "0.4" and "1001" are not. Without --speed the result is 1, one virtual second per wall
    // second.
    const auto value = parse_seconds(*speed, 1000);
    if (!value || *value < 0.5)
        throw UsageError("--speed " + *speed + ": not a speed from 0.5 to 1000 (virtual seconds per wall second)");
    return *value;
}

} // namespace

// Returns the options of one run, one campaign command or one judging, or nullopt when the request
// was met by printing (help, a listing, the version) and nothing is left to run. Unusable input
// throws UsageError. The order is deliberate: listings first, then the campaign modes with their
// own rules, then --judge, and last the single run, whose options are laid over the scenario.
std::optional<Options> parse_options(int argc, const char *const *argv)
{
    CLI::App app{"tqb710-sim: the TQB710 board interface test firmware on a virtual board.\n"
                 "Streams the console as the firmware writes it, then a summary of each batch.\n"
                 "Exit status: 0 no test failed; 1 a requested test failed, or no requested test ran;\n"
                 "2 bad option or scenario, or a request that names no test; 3 the core stopped (assertion,\n"
                 "abort, watchdog, no progress); 130 or 143 interrupted by SIGINT or SIGTERM.",
                 "tqb710-sim"};
    // Values are kept as optional text, not as numbers with defaults, so that an option not given
    // can be told from one given with its default value. Only those given may override the
    // scenario file, and the error messages can quote what was typed.
    std::optional<std::string> name;
    std::vector<std::string> runs;
    std::optional<std::string> scenario_path;
    std::optional<std::string> scenario_argument;
    std::optional<std::string> json_path;
    std::optional<std::string> transcript_path;
    std::optional<std::string> junit_path;
    std::optional<std::string> vcd_path;
    std::optional<std::string> step;
    std::optional<std::string> stall_s;
    std::optional<std::string> image;
    std::optional<std::string> gdb_port;
    bool trace_bus = false;
    bool quiet = false;
    bool timestamps = false;
    std::optional<std::string> trace_events_path;
    std::optional<std::string> html_path;
    bool progress = false;
    bool no_progress = false;
    bool list_tests_asked = false;
    bool version_asked = false;
    std::optional<std::string> scenario_folder;
    std::optional<std::string> campaign_file;
    std::vector<std::string> merge_folders;
    std::optional<std::string> out_folder;
    std::optional<std::string> jobs;
    std::optional<std::string> shard;
    std::optional<std::string> judge_source;
    std::optional<std::string> baud;
    std::optional<std::string> against;
    std::optional<std::string> line_prefix;
    bool interactive = false;
    std::optional<std::string> speed;
    bool console_pty = false;
    std::optional<std::string> sample;
    std::optional<std::string> resume;
    app.add_option("--name", name, "board name the SC sends (default TQB710)")->type_name("NAME");
    // One mask per --run, so that a scenario argument after it is not taken for a mask.
    app.add_option("--run", runs,
                   "request mask of one batch, e.g. 0x1FF (bits: --list-tests); give --run once per batch (default 0x1FF)")
        ->type_name("MASK")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--scenario", scenario_path,
                   "JSON scenario file, or the name of a catalogue scenario (healthy); the options here override it")
        ->type_name("FILE");
    app.add_option("scenario", scenario_argument,
                   "JSON scenario file or catalogue name, as with --scenario (tqb710-sim healthy, tqb710-sim my.json)")
        ->type_name("FILE");
    app.add_option("--json", json_path, "write the run's report as JSON to this file")->type_name("FILE");
    app.add_option("--transcript", transcript_path,
                   "write the run's transcript (console, test results, result registers; no times) to this file")
        ->type_name("FILE");
    app.add_option("--junit", junit_path, "write the run as JUnit XML, one testsuite per batch, to this file")->type_name("FILE");
    app.add_option("--vcd", vcd_path, "write a Value Change Dump of the LEDs, push buttons and DIP switches to this file")
        ->type_name("FILE");
    app.add_flag("--trace-bus", trace_bus, "print every bus access to standard error");
    app.add_option("--step", step, "fixed counts of virtual time per read of the count register (default: a step that adapts to the wait)")
        ->type_name("COUNTS");
    app.add_option("--stall-s", stall_s,
                   "stop a run whose core makes no progress (no virtual time, no bus access) for this many wall "
                   "seconds (default 10; 0: never)")
        ->type_name("SECONDS");
    app.add_option("--image", image,
                   "run this firmware image (tqb710_bit.elf) instruction by instruction on a core model")
        ->type_name("FILE");
    app.add_option("--gdb", gdb_port,
                   "with --image: wait for GDB on 127.0.0.1:PORT before the first instruction (0: any free port)")
        ->type_name("PORT");
    app.add_flag("--quiet", quiet, "do not stream the console; print only the summary");
    app.add_flag("--timestamps", timestamps,
                 "prefix each streamed console line with its virtual time ([  12.345678] ); report files keep the "
                 "console as it was");
    app.add_option("--trace-events", trace_events_path,
                   "the run's timeline (batches, tests, pauses, operator prompts, long device waits) in the Trace Event "
                   "Format, for Perfetto's UI or chrome://tracing")
        ->type_name("FILE");
    app.add_option("--html", html_path,
                   "one self-contained page of the run: summary with causes, timeline, console with virtual times, "
                   "provenance")
        ->type_name("FILE");
    app.add_flag("--progress", progress,
                 "show a progress line on standard error even when it is not a terminal, there a plain line at most "
                 "every 10 s (default: on a terminal, redrawn in place once a run has taken a second)");
    app.add_flag("--no-progress", no_progress, "never show the progress line");
    app.add_flag("--list-tests", list_tests_asked, "list the tests: request bit, name, what each checks");
    // The folder may be left out, so the option can be present without a value; that is why its
    // presence is tested by count() further down and not by the variable.
    app.add_option("--list-scenarios", scenario_folder,
                   "list the scenario catalogue (installed beside the program, else in its source tree) with each "
                   "description, or the scenarios of the folder DIR; the first line names the folder")
        ->type_name("[DIR]")
        ->expected(0, 1);
    app.add_flag("--version", version_asked, "print the version and the firmware a run would execute");
    app.add_option("--campaign", campaign_file,
                   "run a fault campaign (a file, or the name of a shipped campaign: ddr-data-bits): every combination "
                   "of its varied scenario values, results into --out")
        ->type_name("FILE");
    app.add_option("--out", out_folder, "the folder a campaign or a merge writes its results to")->type_name("DIR");
    app.add_option("--jobs", jobs, "campaign runs at once (default: one per core)")->type_name("N");
    app.add_option("--shard", shard, "run only the I-th of N shares of the campaign's runs, e.g. 2/4")->type_name("I/N");
    // Takes several folders after one --merge, so a positional argument right after them would be
    // read as one more folder.
    app.add_option("--merge", merge_folders, "join the --out folders of a campaign's shards into --out")
        ->type_name("DIR ...")
        ->expected(1, 100000);
    app.add_option("--sample", sample,
                   "run only a sample of the campaign: every N-th run (alone: the N the campaign file names), and the "
                   "first run of each expectation those miss")
        ->type_name("[N]")
        ->expected(0, 1);
    app.add_option("--resume", resume,
                   "go on with the campaign an interrupted --out folder holds: run only its missing runs, with the "
                   "same campaign file and build")
        ->type_name("DIR");

    app.add_flag("--interactive", interactive,
                 "play the operator at the keyboard: the run paced to the wall clock, a panel of LEDs, DIP switches, "
                 "buttons and the prompt at the foot of the terminal, keys for SW7 and SW6 and the switches "
                 "(needs a terminal)");
    app.add_option("--speed", speed, "with --interactive: virtual seconds per wall second (default 1; 0.5 to 1000)")
        ->type_name("X");
    app.add_flag("--console-pty", console_pty,
                 "offer the console on a pseudo-terminal for picocom, minicom or screen; its path is printed, and the "
                 "run starts once a program opens it");
    app.add_option("--judge", judge_source,
                   "judge a real board's console instead of running: a log file, or a serial device read live "
                   "(/dev/ttyUSB0) until it hangs up or Ctrl-C; the same summary and report files as a run")
        ->type_name("FILE|DEVICE");
    app.add_option("--baud", baud, "with --judge DEVICE: its rate (default 115200), 8N1")->type_name("RATE");
    app.add_option("--against", against,
                   "with --judge: compare the console with this scenario's approved transcript (NAME.transcript "
                   "beside it) and print the first difference; exit 1 when they differ")
        ->type_name("SCENARIO");
    app.add_option("--line-prefix", line_prefix,
                   "with --judge: a stamp a capture put before each line, as an ECMAScript regular expression matched "
                   "at the line's start and taken off; its group 1, if any, is the line's time in seconds. Known "
                   "stamps are taken off without it: [12:00:01.123], Dec 18 12:00:01, [   0.012300 0.012300], "
                   "[    1.234567], 2026-12-18T12:00:01.123Z, 2026-12-18 12:00:01.123")
        ->type_name("REGEX");
    // CallForHelp is itself a ParseError in CLI11, so it has to be caught first; otherwise --help
    // would end as a usage error. Other parse errors are turned into UsageError, so that callers
    // have one type to handle.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        std::cout << app.help();
        return std::nullopt;
    } catch (const CLI::ParseError &error) {
        throw UsageError(error.what());
    }
    // Answered before the options are checked against each other, so a listing is printed even
    // beside options that would be refused together.
    if (list_tests_asked) {
        std::cout << list_tests();
        return std::nullopt;
    }
    // An absent or empty folder is passed on as nullopt, which selects the catalogue's own folder.
    if (app.count("--list-scenarios") != 0) {
        std::cout << list_scenarios(scenario_folder && !scenario_folder->empty() ? scenario_folder : std::nullopt);
        return std::nullopt;
    }
    // Tested before the modes part, so that the conflict is refused for campaigns as well as
    // single runs.
    if (progress && no_progress)
        throw UsageError("--progress and --no-progress: give one of them");

    // Any of the three options leads out of this function here, so the code below can assume that
    // no campaign is involved.
    if (campaign_file || !merge_folders.empty() || resume) {
        // The sample is passed as empty and set just below: count() tells --sample without a
        // number, which becomes "", from no --sample at all, which stays nullopt.
        CampaignArgs a{campaign_file, merge_folders, out_folder, jobs, shard, image, std::nullopt, resume, progress, no_progress};
        if (app.count("--sample") != 0)
            a.sample = sample.value_or("");
        return campaign_options(app, a);
    }
    // Built before the scenario is loaded, so that a run's option beside --judge is refused before
    // a file is opened.
    const std::optional<JudgeOptions> judge =
        judge_source ? std::optional(judge_options(app, *judge_source, baud, against, line_prefix)) : std::nullopt;
    // Without --judge these three would have no effect, so they are refused instead of being
    // dropped silently.
    for (const char *judge_only : {"--baud", "--against", "--line-prefix"}) {
        if (!judge && app.count(judge_only) != 0)
            throw UsageError(std::string(judge_only) + ": belongs to --judge");
    }
    // A campaign or a merge has already returned above, so any of these found here has nothing to
    // apply to.
    for (const char *campaign_only : {"--out", "--jobs", "--shard", "--sample"}) {
        if (app.count(campaign_only) != 0)
            throw UsageError(std::string(campaign_only) + ": belongs to --campaign or --merge");
    }

    // The positional argument and --scenario are two spellings of one option. Giving both is
    // refused even when they name the same file, as there is no rule for which should win.
    if (scenario_argument) {
        if (scenario_path)
            throw UsageError("scenario " + *scenario_argument + ": given besides --scenario " + *scenario_path +
                             "; name one scenario");
        scenario_path = scenario_argument;
    }

    // Starts from the scenario's defaults, or from the file when one is named, and lets the
    // command line override single values afterwards. The file must be loaded first, or it would
    // overwrite those overrides.
    Options options;
    if (scenario_path)
        options.scenario = load_scenario_file(find_catalogue_file(*scenario_path, CatalogueKind::Scenario));
    if (name)
        options.scenario.board_name = *name;
    if (!runs.empty()) {
        // The masks replace the scenario's batches and are not added to them: --run 0x1 --run
        // 0x1FF gives exactly two batches, in that order. The flag is set only when a scenario was
        // named, since otherwise there are just defaults to replace.
        options.batches_replaced = scenario_path.has_value();
        options.scenario.batches.clear();
        for (const std::string &run : runs) {
            // The limit keeps the highest bit of the 32-bit mask clear and makes the cast
            // lossless.
            const auto mask = static_cast<uint32_t>(number_option("--run", run, 0x7FFFFFFF));
            if (mask == 0)
                throw UsageError("--run 0: requests no test; the SC would wait for a result for ever");
            options.scenario.batches.push_back(mask);
        }
    }
    // Unless --step is given, the scenario's own setting stands. Zero is refused because reads of
    // the count register would then not advance virtual time, and a wait on it could not end.
    if (step) {
        options.scenario.step_counts = number_option("--step", *step, 100'000'000);
        if (*options.scenario.step_counts == 0)
            throw UsageError("--step 0: time would never move");
    }
    if (stall_s) {
        // Decimal seconds, as the scenario key takes them: "0.5", "10", "0".
        const auto seconds = parse_seconds(*stall_s, ScenarioReader::kMaxSeconds);
        if (!seconds)
            throw UsageError("--stall-s " + *stall_s + ": not a number of seconds from 0 to 1000000000");
        options.scenario.stall_s = *seconds;
    }
    // The debugger attaches to the core that executes an image, so a port without --image is an
    // error. Port 0 is valid and asks for any free port.
    if (gdb_port) {
        if (!image)
            throw UsageError("--gdb " + *gdb_port + ": debugs the image's core; needs --image");
        options.gdb_port = static_cast<uint16_t>(number_option("--gdb", *gdb_port, 65535));
    }
    // An --image on the command line takes the place of one named by the scenario, after the same
    // check that campaigns use.
    if (image) {
        options.scenario.image = checked_image(*image);
    }
    // Answered this late so that --version with --image describes an image that has passed the
    // check; a bad one is a usage error instead.
    if (version_asked) {
        std::cout << version_text(image);
        return std::nullopt;
    }
    if (interactive) {
        options.streams.interactive_speed = interactive_speed(speed, quiet);
        // The person at the keyboard is the operator.
        options.scenario.op.mode = OperatorConfig::Mode::Absent;
        // Any scripted operator actions from the scenario are dropped too, so that they cannot act
        // beside the keyboard.
        options.scenario.op.script.clear();
    }
    else if (speed)
        throw UsageError("--speed " + *speed + ": paces an --interactive run");
    options.console_pty = console_pty;
    options.judge = judge;
    options.json_path = json_path;
    options.transcript_path = transcript_path;
    options.junit_path = junit_path;
    options.trace_events_path = trace_events_path;
    options.html_path = html_path;
    // Quiet is kept in two forms: as given, for the code that prints and judges, and inverted in
    // the streams, where it decides whether the console is echoed.
    options.quiet = quiet;
    options.streams.echo_console = !quiet;
    options.streams.timestamps = timestamps;
    options.streams.trace_bus = trace_bus;
    // The panel shows how far an interactive run has come.
    options.streams.progress = !interactive && (progress || (!no_progress && ::isatty(STDERR_FILENO)));
    // An empty name is refused here, so the stream settings hold a dump path only when there is a
    // file to write.
    if (vcd_path) {
        if (vcd_path->empty())
            throw UsageError("--vcd: needs a file name");
        options.streams.vcd_path = *vcd_path;
    }
    return options;
}

} // namespace vboard::cli
