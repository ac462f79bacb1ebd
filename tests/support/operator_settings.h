// Operator settings that tests of the operator-driven board tests share.
#pragma once

#include "board/scenario.h"

#include <utility>
#include <vector>

inline vboard::OperatorConfig absent_operator()
{
    vboard::OperatorConfig op;
    op.mode = vboard::OperatorConfig::Mode::Absent;
    return op;
}

inline vboard::OperatorConfig scripted_operator(std::vector<vboard::OperatorConfig::Action> actions)
{
    vboard::OperatorConfig op;
    op.mode = vboard::OperatorConfig::Mode::Script;
    op.script = std::move(actions);
    return op;
}
