// Finding the catalogue: installed beside the program, or in its source tree.
#include "catalogue.h"

#include "input/usage_error.h"

#include <vector>

namespace vboard::cli {

namespace {

// The roots that may hold `scenarios/` and `campaigns/`, in lookup order. The installed one
// is found from the running program's own path, so an installed tree may be moved (or
// staged under DESTDIR) as a whole; the image and the simulator then carry no build path
// for it. The source tree is the one fallback the simulator knows by its build.
std::vector<std::filesystem::path> catalogue_roots()
{
    std::vector<std::filesystem::path> roots;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        roots.push_back((program.parent_path() / KEL_DATA_DIR_FROM_BIN).lexically_normal());
    roots.push_back(KEL_SOURCE_DIR);
    return roots;
}

const char *folder_of(CatalogueKind kind) { return kind == CatalogueKind::Scenario ? "scenarios" : "campaigns"; }

bool is_file(const std::filesystem::path &path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

std::string find_catalogue_file(const std::string &given, CatalogueKind kind)
{
    // A file here wins; a folder of that name (a campaign's --out folder, say) does not.
    if (is_file(given) || given.find('/') != std::string::npos)
        return given;
    const std::string file = given.ends_with(".json") ? given : given + ".json";
    std::string tried = given;
    for (const auto &root : catalogue_roots()) {
        const std::filesystem::path candidate = root / folder_of(kind) / file;
        if (is_file(candidate))
            return candidate.string();
        tried += ", " + candidate.string();
    }
    const char *what = kind == CatalogueKind::Scenario ? "scenario" : "campaign";
    throw UsageError(std::string(what) + " " + given + ": no such file, nor a catalogue " + what +
                     " of that name (tried " + tried + ")");
}

std::filesystem::path catalogue_scenario_folder()
{
    std::string tried;
    for (const auto &root : catalogue_roots()) {
        const std::filesystem::path folder = root / folder_of(CatalogueKind::Scenario);
        std::error_code error;
        if (std::filesystem::is_directory(folder, error))
            return folder;
        tried += (tried.empty() ? "" : ", ") + folder.string();
    }
    throw UsageError("--list-scenarios: no scenario catalogue found (looked in " + tried + ")");
}

} // namespace vboard::cli
