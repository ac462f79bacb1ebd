// Where the scenario catalogue and the campaigns lie, so that a bare name (`tqb710-sim
// healthy`, `--campaign ddr-data-bits`) finds its file from any folder: beside an installed
// simulator (PREFIX/share/tqb710 for PREFIX/bin/tqb710-sim), else in the source tree the
// simulator was built from.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vboard::cli {

enum class CatalogueKind { Scenario, Campaign };

// The file `given` names: itself when it exists as given (a path always wins); for a name
// without a folder, the catalogue's file of that name (`healthy` or `healthy.json`), the
// installed catalogue first. A missing path with a folder in it is returned as it is, for
// the loader to refuse. Throws UsageError for a bare name found nowhere, naming every place
// tried.
std::string find_catalogue_file(const std::string &given, CatalogueKind kind);

// The folder of catalogue scenarios that --list-scenarios lists: the first that exists, in
// the order find_catalogue_file looks. Throws UsageError, naming the places, when none does.
std::filesystem::path catalogue_scenario_folder();

} // namespace vboard::cli
