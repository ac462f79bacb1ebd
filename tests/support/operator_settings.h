// Operator settings that tests of the operator-driven board tests share.
#pragma once

#include "scenario.h"

#include <utility>
#include <vector>

inline vboard::Scenario::Operator absent_operator()
{
    vboard::Scenario::Operator op;
    op.mode = vboard::Scenario::Operator::Mode::Absent;
    return op;
}

inline vboard::Scenario::Operator scripted_operator(std::vector<vboard::Scenario::Operator::Action> actions)
{
    vboard::Scenario::Operator op;
    op.mode = vboard::Scenario::Operator::Mode::Script;
    op.script = std::move(actions);
    return op;
}
