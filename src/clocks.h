/* The clock-frequency test's table of counters and windows. */
#pragma once

#include "kel_types.h"

typedef struct {
    const char *Name;
    const u32 CounterAddr; /* the counter's 32-bit data register */
    const float min;       /* lowest passing frequency, MHz */
    const float max;       /* highest passing frequency, MHz */
    float val;             /* last converted reading, MHz; kept from run to run */
} ClockCounter;

#define CLOCK_COUNT 5U

extern ClockCounter Clocks[CLOCK_COUNT];
