// Runs of the firmware image on the instruction-level core model, for scenario tests.
#pragma once

#include "board/board.h"
#include "board/scenario.h"
#include "core/run_report.h"
#include "firmware_image.h"

#include <functional>

// `scenario` with the built firmware image to run.
vboard::Scenario on_image(vboard::Scenario scenario);

// Runs `scenario` on the image in a process of its own: `prepare` sees the board before
// power-on (memory, models, watch points), `inspect` after the run. Failures in either
// fail the calling test. The board keeps every trace entry, processor events included,
// when `trace_everything` is set.
void run_image_and_inspect(const vboard::Scenario &scenario, const std::function<void(vboard::Board &)> &prepare,
                           const std::function<void(vboard::Board &, const vboard::RunReport &)> &inspect,
                           bool trace_everything = false);
