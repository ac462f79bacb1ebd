// A virtual board that the firmware's accesses reach for the lifetime of the fixture:
// unit tests call firmware functions directly and look through the models' handles.
#pragma once

#include "board/board.h"

#include <string>

struct AttachedBoard {
    explicit AttachedBoard(const vboard::Scenario &scenario = {}) : board(scenario) {}

    // What the console UART has sent, once what still waits in it has gone out.
    std::string console()
    {
        board.console_uart().drain();
        return board.console_uart().transmitted();
    }

    vboard::Board board;
    vboard::Board::Attachment attached{board};
};
