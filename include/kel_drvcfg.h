/* Placement of the drivers' configuration tables: one writable data region of the image. */
#pragma once

#define KEL_DRVCFG_SECTION __attribute__((section(".drvcfg_sec")))
