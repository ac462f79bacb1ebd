/* Board profile: generic values, replaced where the TQB710 differs. */
#pragma once

#include "kparameters.h"

#ifndef TQB710
#error "the build selects a board profile: define TQB710"
#endif

#define LED_TEST_COUNT 4U
#define DIP_SWITCH_COUNT 4U
#define BUTTONS_QTY 2U
#define GPIO_PB_BASE_ADDR KPAR_GPIO_PB_BASEADDR
#define GPIO_LED_BASE_ADDR KPAR_GPIO_LED_BASEADDR

#if TQB710 == 1
#define GPIO_DIP_BASE_ADDR KPAR_GPIO_DIP_BASEADDR
#define PL_UART_ADDR KPAR_AXI_UART16550_0_BASEADDR
/* Input clock that pl_uart_test passes to pluart_init for the baud setting, so it must belong to
   the same UART instance as PL_UART_ADDR. */
#define PL_UART_FEQ_HZ KPAR_AXI_UART16550_0_CLOCK_FREQ
/* A brace initialiser, with one label for each of the BUTTONS_QTY buttons. */
#define BUTTON_LABELS {"SW7", "SW6"}
#else
/* Reached with TQB710 defined as 0, for example: the check above only asks that it is defined. */
#define GPIO_DIP_BASE_ADDR KPAR_GPIO_DP_BASEADDR
#define PL_UART_ADDR KPAR_AXI_UART16550_1_BASEADDR
#define PL_UART_FEQ_HZ KPAR_AXI_UART16550_1_CLOCK_FREQ
#define BUTTON_LABELS {"SW4", "SW5"}
#endif

/* Request bit of each test in the SC's run-request register; 0 never runs. */
#define CLOCKS_TEST_ENABLE 0x001U
#define RTC_TEST_ENABLE 0x002U
#define SOLNARA_TEST_ENABLE 0x004U
#define DRAM_TEST_ENABLE 0x008U
#define OSPI_TEST_ENABLE 0x010U
/* Takes no bit, so PL UART follows OSPI's 0x010 with 0x020; qspi_test would only return
   TEST_FAILED. */
#define QSPI_TEST_ENABLE 0U
#define PL_UART_TEST_ENABLE 0x020U
#define LEDS_TEST_ENABLE 0x040U
#define BUTTONS_TEST_ENABLE 0x080U
/* Ninth bit: a request for all the tests is 0x1FF, which no longer fits in a byte. */
#define DIP_SWITCHES_TEST_ENABLE 0x100U
