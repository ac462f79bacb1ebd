// The campaign's folder as it is written, resumed and merged.
#include "campaign/campaign_folder.h"

#include "campaign/campaign_matrix.h"
#include "campaign/campaign_page.h"
#include "input/numbers.h"
#include "input/usage_error.h"
#include "report/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace vboard::campaign {

namespace {

using ojson = nlohmann::ordered_json;

// Seconds on the steady clock, which a change of the system's date cannot move. Only differences
// between two readings mean anything; append uses them to space out its syncs.
double now_s() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The run counts and ranges are written only for an interrupted campaign. While one is under way
// they would be out of date with the next appended line, so the folder then gives just the state,
// the campaign file and the shard.
ojson incomplete_json(const Incomplete &in, bool interrupted)
{
    ojson out = {{"state", in.state}};
    if (interrupted) {
        out["runs_done"] = in.done.size();
        out["runs_missing"] = in.missing.size();
        out["done"] = run_ranges(in.done);
        out["missing"] = run_ranges(in.missing);
    }
    out["campaign_file"] = in.campaign_file;
    // A campaign that is not split gets no shard key, and read_campaign_folder takes a missing key
    // to mean the whole selection.
    if (in.shard.count > 1)
        out["shard"] = in.shard.text();
    return out;
}

// Works on its own copy, so the caller's definition keeps the keys. Erasing a key that is not
// there does nothing.
ojson without(ojson definition, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        definition.erase(key);
    return definition;
}

// Run `run`'s value of each varied path, as the definition's `vary` gives them.
ojson values_of_run(const ojson &definition, size_t run)
{
    const ojson &vary = definition.at("vary");
    std::vector<std::pair<std::string, const ojson *>> paths;
    for (const auto &[path, values] : vary.items())
        paths.emplace_back(path, &values);
    // A run number counts through the combinations like a mixed-base number whose last path is the
    // lowest digit, hence the walk from the back. With paths of 2 and 3 values, run 4 takes index
    // 4 % 3 = 1 of the last path, then 4 / 3 = 1 leaves index 1 % 2 = 1 of the first.
    std::vector<ojson> chosen(paths.size());
    for (size_t i = paths.size(); i-- > 0;) {
        const ojson &values = *paths[i].second;
        chosen[i] = values.at(run % values.size());
        run /= values.size();
    }
    // Filled in the order of `vary`, not in the order the digits were found: ordered_json compares
    // key order too, and read_campaign_folder compares this object with the record's own values.
    ojson out = ojson::object();
    for (size_t i = 0; i < paths.size(); ++i)
        out[paths[i].first] = chosen[i];
    return out;
}

// `what` is the option and the folder as the user gave them, so that both errors, a file that
// cannot be opened and one that does not parse, point at the argument to change.
ojson parse_json_file(const std::string &path, const std::string &what)
{
    std::ifstream file(path);
    if (!file)
        throw UsageError(what + ": holds no " + std::filesystem::path(path).filename().string() +
                         " (is it a campaign's --out folder?)");
    try {
        return ojson::parse(file);
    } catch (const std::exception &e) {
        throw UsageError(what + "/" + std::filesystem::path(path).filename().string() + ": not valid JSON (" + e.what() + ")");
    }
}

// A file that cannot be opened reads as empty text, so for read_campaign_folder a folder without
// runs.jsonl is one with no records yet. Binary mode keeps the bytes as they are on disk.
std::string read_whole(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

std::vector<std::string> run_ranges(const std::vector<size_t> &runs) { return consecutive_ranges(runs, "-"); }

void write_campaign_folder(const std::string &folder, const ojson &definition, const std::vector<ojson> &records,
                           const Incomplete *incomplete)
{
    // The error code form reports failure without throwing, and a folder that already exists is no
    // error, so a campaign can be written into the folder it ran in.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw std::runtime_error("cannot make the folder " + folder + " (" + error.message() + ")");
    // Records may arrive in the order their runs ended. Sorting pointers leaves the caller's
    // vector alone and moves no JSON about; the comparison is by number, so run 10 follows run 9.
    std::vector<const ojson *> ordered;
    for (const ojson &r : records)
        ordered.push_back(&r);
    std::sort(ordered.begin(), ordered.end(),
              [](const ojson *a, const ojson *b) { return a->at("run").get<size_t>() < b->at("run").get<size_t>(); });
    // The matrix and the report take a vector of records, so they get a sorted copy, and all the
    // files list the runs in the same order.
    std::vector<ojson> sorted;
    std::string lines;
    for (const ojson *r : ordered) {
        lines += r->dump() + "\n";
        sorted.push_back(*r);
    }
    // The mark goes into a copy that both campaign.json and the report are made from, so the two
    // agree on whether the campaign is finished. The caller's definition stays unmarked.
    ojson marked = definition;
    if (incomplete)
        marked["incomplete"] = incomplete_json(*incomplete, true);
    write_whole_file(folder + "/campaign.json", marked.dump(2) + "\n");
    write_whole_file(folder + "/runs.jsonl", lines);
    write_whole_file(folder + "/matrix.csv", matrix_csv(sorted));
    write_whole_file(folder + "/report.html", report_html(marked, sorted));
}

LiveFolder::LiveFolder(const std::string &folder, const ojson &definition, const Incomplete &under_way,
                       const std::vector<ojson> &records)
    : path_(folder + "/runs.jsonl")
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw std::runtime_error("cannot make the folder " + folder + " (" + error.message() + ")");
    // The files of an earlier campaign in this folder must not pass for this one's.
    for (const char *stale : {"matrix.csv", "report.html"}) {
        // Removing a file that does not exist sets no error, so a new folder passes through here;
        // only a stale file that stays behind stops the campaign.
        std::filesystem::remove(folder + "/" + stale, error);
        if (error)
            throw std::runtime_error("cannot remove " + folder + "/" + stale + " (" + error.message() + ")");
    }
    // Marked before any run starts: if the process dies at any later point, the folder still says
    // that it is unfinished, and merge_campaign_folders refuses it.
    ojson marked = definition;
    marked["incomplete"] = incomplete_json(under_way, false);
    write_whole_file(folder + "/campaign.json", marked.dump(2) + "\n");
    std::string lines;
    for (const ojson &r : records)
        lines += r.dump() + "\n";
    // Replaces whatever runs.jsonl held, including lines that a resume left out, so that new
    // records follow whole lines only.
    write_whole_file(path_, lines);
    // Opened after the file is written whole, so that appends land behind the records just put
    // there. O_APPEND sends each write to the end of the file, and O_CLOEXEC keeps the descriptor
    // out of programs this process starts. A failure here throws with nothing left open.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0)
        throw std::runtime_error("cannot open " + path_ + " (" + std::strerror(errno) + ")");
    last_sync_s_ = now_s();
}

// Puts on disk the lines written since the last timed sync, which may be up to a second's worth or
// more if no append came after them.
LiveFolder::~LiveFolder()
{
    if (fd_ >= 0) {
        ::fdatasync(fd_);
        ::close(fd_);
    }
}

void LiveFolder::append(const ojson &record)
{
    // The line feed is part of the same buffer as the record, since its presence is what tells the
    // reader that the line is whole.
    const std::string line = record.dump() + "\n";
    // The system may take fewer bytes than asked: if it takes 200 of 300, the next turn writes the
    // remaining 100 from offset 200.
    for (size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        // A signal that arrives before any byte is written is no failure; the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("cannot append to " + path_ + " (" + std::strerror(errno) + ")");
        done += static_cast<size_t>(n);
    }
    // A machine that dies loses at most the last second's lines; a sync per run would cost
    // a short run more than the run.
    if (now_s() - last_sync_s_ >= 1.0) {
        ::fdatasync(fd_);
        // The clock is read again after the sync, so the time the sync itself took does not count
        // towards the next second.
        last_sync_s_ = now_s();
    }
}

FolderState read_campaign_folder(const std::string &folder, const std::string &option)
{
    const std::string what = option + " " + folder;
    FolderState state;
    state.definition = parse_json_file(folder + "/campaign.json", what);
    // These keys are needed to work out which runs belong here and with what values; the object
    // check comes first because the others look up keys.
    if (!state.definition.is_object() || !state.definition.contains("vary") || !state.definition.contains("runs") ||
        !state.definition.contains("base"))
        throw UsageError(what + "/campaign.json: not a campaign's description");
    // The mark is copied out before it is erased, as erasing ends the iterator's validity. What
    // remains is the plain definition, which can be compared with that of a finished campaign.
    if (const auto it = state.definition.find("incomplete"); it != state.definition.end()) {
        state.incomplete = *it;
        state.definition.erase("incomplete");
    }
    // The run numbers this folder may hold: the sample's or every run, cut down to one shard's
    // share if the folder was made for a shard.
    std::set<size_t> share;
    try {
        const std::vector<size_t> selected = selected_runs_of(state.definition);
        Shard shard;
        if (state.incomplete && state.incomplete->contains("shard")) {
            // The text "2/4" splits at the slash into 2 and 4. A part that is not a number makes
            // std::stoul throw, which the handler below turns into a UsageError naming
            // campaign.json.
            const std::string text = state.incomplete->at("shard").get<std::string>();
            shard = Shard{std::stoul(text.substr(0, text.find('/'))), std::stoul(text.substr(text.find('/') + 1))};
        }
        for (const size_t run : shard.count > 1 ? share_of(selected, shard) : selected)
            share.insert(run);
    } catch (const std::exception &e) {
        throw UsageError(what + "/campaign.json: not a campaign's description (" + e.what() + ")");
    }
    // A definition without provenance gives null here, and then only records whose own provenance
    // is null fit.
    const ojson provenance = state.definition.value("provenance", ojson(nullptr));
    // Only whole lines: the text after the last line feed is a line cut short.
    const std::string text = read_whole(folder + "/runs.jsonl");
    // Keyed by run number, which both catches a repeated run and brings the records into run order
    // whatever their order in the file.
    std::map<size_t, ojson> records;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            ++state.lines_left_out;
            break;
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        try {
            ojson r = ojson::parse(line);
            const size_t run = r.at("run").get<size_t>();
            // Membership in the share is tested first, so values are worked out only for runs of
            // this campaign. Of two lines for one run the first that fits is kept. The last keys
            // are only checked for presence. A missing `values` or `provenance` throws, and the
            // line is left out like one that does not parse.
            const bool fits = share.count(run) && !records.count(run) && r.at("values") == values_of_run(state.definition, run) &&
                              r.at("provenance") == provenance && r.contains("exit_status") && r.contains("batches") &&
                              r.contains("cause") && r.contains("detected") && r.contains("stop");
            if (fits) {
                records.emplace(run, std::move(r));
                continue;
            }
        } catch (const std::exception &) {
        }
        // Reached by a line that parsed but does not fit as well as by one that threw; neither
        // stops the reading, so later good lines still count.
        ++state.lines_left_out;
    }
    for (auto &[run, r] : records)
        state.records.push_back(std::move(r));
    return state;
}

std::optional<std::string> definition_difference(const ojson &a, const ojson &b)
{
    // Provenance is left out because provenance_difference reports it separately, and the
    // unfinished mark because it says how far a campaign came, not which one it is.
    const ojson left = without(a, {"provenance", "incomplete"}), right = without(b, {"provenance", "incomplete"});
    if (left == right)
        return std::nullopt;
    // Both sides' keys are walked, since a key that only the second has would not come up in the
    // first's. A key that is absent compares as null.
    for (const auto *keys : {&left, &right}) {
        for (const auto &[key, value] : keys->items()) {
            if (left.value(key, ojson(nullptr)) != right.value(key, ojson(nullptr)))
                return "'" + key + "' differs";
        }
    }
    // The objects are unequal though each key's value matches: ordered_json equality also depends
    // on the order of keys.
    return "the order of its keys differs";
}

std::string provenance_difference(const ojson &a, const ojson &b)
{
    // Flattening turns nested fields into one level of slash-separated paths, so a difference is
    // named by its innermost field. Null becomes an empty object because value() works on objects
    // only.
    const ojson flat_a = a.is_null() ? ojson::object() : a.flatten();
    const ojson flat_b = b.is_null() ? ojson::object() : b.flatten();
    const auto text = [](const ojson &v) { return v.is_null() ? std::string("none") : v.is_string() ? v.get<std::string>() : v.dump(); };
    for (const auto *keys : {&flat_a, &flat_b}) {
        for (const auto &[key, value] : keys->items()) {
            const ojson left = flat_a.value(key, ojson(nullptr)), right = flat_b.value(key, ojson(nullptr));
            // A path such as "/build" starts with a slash, which substr(1) drops, giving "build:
            // pc against image". Strings are shown without quotes and a field one side lacks as
            // "none".
            if (left != right)
                return key.substr(1) + ": " + text(left) + " against " + text(right);
        }
    }
    return "no provenance in one of them";
}

std::pair<ojson, std::vector<ojson>> merge_campaign_folders(const std::vector<std::string> &shards, const std::string &out)
{
    std::optional<ojson> definition;
    std::map<size_t, ojson> records;
    for (const std::string &folder : shards) {
        ojson shard_definition = parse_json_file(folder + "/campaign.json", "--merge " + folder);
        // Checked before the comparison with the other folders, so an unfinished shard gets advice
        // on finishing it instead of a report of missing runs.
        if (const auto it = shard_definition.find("incomplete"); it != shard_definition.end()) {
            const std::string how = it->value("state", std::string("not finished"));
            throw UsageError("--merge " + folder + ": holds a campaign " + how +
                             ", not a finished one; finish it first with tqb710-sim --resume " + folder);
        }
        if (definition) {
            const ojson made_by = definition->value("provenance", ojson(nullptr));
            const ojson shard_made_by = shard_definition.value("provenance", ojson(nullptr));
            // The campaign is compared before its provenance: a different campaign is the larger
            // mismatch and is the one reported if both differ.
            if (definition_difference(*definition, shard_definition))
                throw UsageError("--merge " + folder + ": holds another campaign than " + shards.front());
            if (made_by != shard_made_by)
                throw UsageError("--merge " + folder + ": made by another simulator or firmware than " + shards.front() +
                                 " (" + provenance_difference(made_by, shard_made_by) + ")");
        }
        // Each folder is compared with the one before it. As all must agree, it makes no
        // difference which definition is kept at the end.
        definition = shard_definition;
        std::ifstream runs(folder + "/runs.jsonl");
        if (!runs)
            throw UsageError("--merge " + folder + ": holds no runs.jsonl");
        size_t line_number = 0;
        for (std::string line; std::getline(runs, line);) {
            ++line_number;
            ojson record;
            try {
                record = ojson::parse(line);
                const size_t run = record.at("run").get<size_t>();
                // A repeated run number ends the merge, where a resume would merely leave the line
                // out. Only JSON errors are caught below, so this error passes through unchanged.
                if (!records.emplace(run, std::move(record)).second)
                    throw UsageError("--merge " + folder + ": run " + std::to_string(run) + " is also in another folder");
            } catch (const nlohmann::json::exception &e) {
                throw UsageError("--merge " + folder + "/runs.jsonl line " + std::to_string(line_number) +
                                 ": not a run record (" + e.what() + ")");
            }
        }
    }
    // The definition says which runs must be there, so a forgotten shard is noticed even though
    // the folders given fit together.
    const std::vector<size_t> selected = selected_runs_of(*definition);
    std::vector<size_t> missing;
    for (const size_t run : selected) {
        if (!records.count(run))
            missing.push_back(run);
    }
    if (!missing.empty())
        throw UsageError("--merge: " + std::to_string(missing.size()) + " of the campaign's " + std::to_string(selected.size()) +
                         " runs are in none of the folders (the first: run " + std::to_string(missing.front()) +
                         "); is a shard missing?");
    std::vector<ojson> ordered;
    for (auto &[run, record] : records)
        ordered.push_back(std::move(record));
    // No unfinished mark is passed, so the merged folder is written as a finished campaign. The
    // map has already put the records in run order.
    write_campaign_folder(out, *definition, ordered);
    return {*definition, ordered};
}

} // namespace vboard::campaign
