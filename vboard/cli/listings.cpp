// --list-tests, --list-scenarios and --version.
#include "listings.h"

#include "catalogue.h"
#include "devices/sc_agent.h"
#include "input/usage_error.h"
#include "report/provenance.h"
#include "scenario/scenario_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace vboard::cli {

namespace {

// `text` wrapped at `width` columns, each line indented by `indent` spaces.
std::string wrapped(const std::string &text, size_t indent, size_t width)
{
    // Fills each line greedily with space-separated words. The indent counts towards the width: at
    // indent 4 and width 92 a line holds 88 characters of text, counted in bytes.
    std::string out;
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        // The test for an empty line lets a word longer than the width stand unbroken on its own
        // line, without a blank line before it.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // The last line is still pending when the words run out. Empty text leaves none, so the result
    // is then empty.
    if (!line.empty())
        out += std::string(indent, ' ') + line + "\n";
    return out;
}

} // namespace

std::string list_tests()
{
    std::string out = "bit    test          what it checks\n";
    char line[256];
    for (const ScAgent::TestName &t : ScAgent::tests()) {
        // The buffer bounds the row: one longer than 255 characters would be cut short.
        std::snprintf(line, sizeof line, "0x%03X  %-12s  %s\n", t.bit, t.name, t.checks);
        out += line;
    }
    return out + "A batch runs the tests its request mask names, in this order (--run 0x1FF: all of them).\n";
}

std::string list_scenarios(const std::optional<std::string> &folder)
{
    const std::string dir = folder ? *folder : catalogue_scenario_folder().string();
    std::error_code error;
    std::vector<std::filesystem::path> files;
    // With the error code a folder that cannot be opened gives an empty loop instead of an
    // exception; the check after the loop turns it into a usage error.
    for (const auto &entry : std::filesystem::directory_iterator(dir, error)) {
        if (entry.path().extension() == ".json")
            files.push_back(entry.path());
    }
    if (error)
        throw UsageError("--list-scenarios " + dir + ": cannot be read (" + error.message() + ")");
    // Directory iteration has no defined order, so sorting keeps the listing the same from one
    // call to the next.
    std::sort(files.begin(), files.end());
    // Which folder: the installed catalogue and the source tree's may differ.
    std::string out = "scenarios in " + dir + ":\n";
    for (const auto &file : files) {
        out += file.stem().string() + "\n";
        // Caught per file, so that one invalid scenario is listed with its reason and the rest
        // still follow.
        try {
            const Scenario scenario = load_scenario_file(file.string());
            out += wrapped(scenario.description.empty() ? "(no description)" : scenario.description, 4, 92);
        } catch (const UsageError &refusal) {
            out += wrapped(std::string("(not a valid scenario: ") + refusal.what() + ")", 4, 92);
        }
    }
    if (files.empty())
        out += "no scenario (*.json) in " + dir + "\n";
    return out;
}

std::string version_text(const std::optional<std::string> &image)
{
    const Provenance p = provenance_of(image);
    std::string out = "tqb710-sim " + p.version + " (" + p.commit + ")\n";
    // No image in the provenance means the firmware is the one compiled in, so there is no path,
    // size or hash to print.
    if (!p.image)
        return out + "firmware: compiled into the simulator from the same sources (--image FILE runs a built image)\n";
    char line[512];
    // The casts make the arguments match %llu and %llX whatever integer types the image's fields
    // have.
    std::snprintf(line, sizeof line, "firmware: image %s (%llu bytes, entry 0x%llX)\nsha256: %s\n", p.image->path.c_str(),
                  static_cast<unsigned long long>(p.image->size), static_cast<unsigned long long>(p.image->entry),
                  p.image->sha256.c_str());
    return out + line;
}

} // namespace vboard::cli
