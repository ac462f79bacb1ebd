// Image runs for scenario tests.
#include "image_run.h"

#include "fresh_process.h"

vboard::Scenario on_image(vboard::Scenario scenario)
{
    scenario.image = firmware_image_path();
    return scenario;
}

// The callbacks run in the child: what they write to captured variables never reaches the caller,
// so they must do their checks themselves. Capturing by reference is sound because
// in_fresh_process waits for the child.
void run_image_and_inspect(const vboard::Scenario &scenario, const std::function<void(vboard::Board &)> &prepare,
                           const std::function<void(vboard::Board &, const vboard::RunReport &)> &inspect,
                           bool trace_everything)
{
    in_fresh_process([&] {
        vboard::Board board(on_image(scenario));
        // Set before prepare and power-on, so the scope already applies to accesses made there.
        board.trace().keep(true, trace_everything ? vboard::Trace::Scope::Everything : vboard::Trace::Scope::BusOnly);
        prepare(board);
        const vboard::RunReport report = board.power_on();
        inspect(board, report);
    });
}
