// Fuzz target: scenario files. Any file is either refused with a UsageError that names the
// problem, or read into a scenario that wires a board.
#include "input_file.h"

#include "board/board.h"
#include "input/usage_error.h"
#include "scenario/scenario_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static InputFile file("scenario.json");
    vboard::Scenario scenario;
    try {
        scenario = vboard::load_scenario_file(file.hold(data, size));
    } catch (const vboard::UsageError &) {
        return 0;
    }
    vboard::Board board(scenario);
    return 0;
}
