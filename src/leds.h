/* The board's four user LEDs, shared by the LED test and the DIP-switch test's blinking. */
#pragma once

#include "kgpio.h"
#include "kel_types.h"
#include "profile.h"

#define LED_CHANNEL 1U
#define LED_TEST_ALL_MASK ((1U << LED_TEST_COUNT) - 1U) /* every LED */

/* Shows value on the LEDs and holds it for LED_DELAY. */
void LedWriteShow(KGpio *LedPort, u32 value);
