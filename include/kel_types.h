/* Fixed-width types and component markers shared by the runtime, the drivers and the tests. */
#pragma once

#include <cstdint>
#include <cstddef>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int32_t s32;
typedef int64_t s64;
typedef uintptr_t UINTPTR;
typedef intptr_t INTPTR;
typedef char char8;
typedef char8 *charptr;

static_assert(sizeof(UINTPTR) == 8, "the firmware is built for 64-bit addresses only");

#define TRUE 1U
#define FALSE 0U

/* Value of an instance's IsReady field once the driver has initialised it. */
#define KEL_COMPONENT_IS_READY 0x11111111U
#define KEL_COMPONENT_IS_STARTED 0x22222222U
