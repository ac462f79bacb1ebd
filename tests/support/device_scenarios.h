// Scenarios of the RTC, the interrupt controller and the PL UART, healthy and with each
// fault a user can inject: the scenario tests assert their runs, the image tests that the
// image runs them as the host build does.
#pragma once

#include "board/scenario.h"

#include <ostream>
#include <string>
#include <vector>

struct NamedScenario {
    const char *name;
    vboard::Scenario scenario;
};

inline void PrintTo(const NamedScenario &s, std::ostream *os) { *os << s.name; }

const std::vector<NamedScenario> &device_scenarios();
// The scenario of that name; std::out_of_range for none.
const vboard::Scenario &device_scenario(const std::string &name);
