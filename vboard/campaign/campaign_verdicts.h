// How each test fared in each run of a campaign: the records' tests as the columns of the
// matrix and the page, and a test's verdict with the word, letter and colour it is shown in.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vboard::campaign {

// How one test fared in one run. Blue for a test that passed, orange for one that caught
// the fault: colours that readers with any common colour blindness tell apart (the
// Okabe-Ito palette), and the verdict's letter in every cell besides.
// None: a run of the campaign with no record (left out of a sample, or not run yet);
// Absent: no run of the campaign has these values.
enum class Verdict { Passed, Completed, Failed, Detected, Stopped, NotRun, None, Absent };

struct Look {
    const char *word;
    const char *letter;
    const char *css; // class
};

Look look(Verdict v);

// A test of one batch, as the records name it.
struct Column {
    size_t batch;
    std::string test;
};

// Every test of the records, in the order they first appear.
std::vector<Column> columns_of(const std::vector<nlohmann::ordered_json> &records);

bool several_batches(const std::vector<Column> &columns);

// The column's title: the test's name, with its batch when the records have several.
std::string column_name(const Column &c, bool batched);

// The record's result for the column's test: null where the run did not request it.
const nlohmann::ordered_json *test_of(const nlohmann::ordered_json &record, const Column &c);

// The verdict a test's result holds: NotRun for no result.
Verdict verdict_in(const nlohmann::ordered_json *test);

} // namespace vboard::campaign
