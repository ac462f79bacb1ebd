// A virtual board that the firmware's accesses reach for the lifetime of the fixture:
// unit tests call firmware functions directly and look through the models' handles.
#pragma once

#include "board.h"

struct AttachedBoard {
    explicit AttachedBoard(const vboard::Scenario &scenario = {}) : board(scenario) {}

    vboard::Board board;
    vboard::Board::Attachment attached{board};
};
