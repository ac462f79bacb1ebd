// The virtual board's side of the firmware seams: which bus and CPU model the firmware's
// accesses reach, and the start of the firmware as the board's runtime start would do it.
#pragma once

namespace vboard {
class Bus;
class Cpu;
} // namespace vboard

#include <cstdint>

namespace vboard::port {

// Addresses below 4 TiB belong to the board; the firmware's own buffers on the PC lie
// far above (the host build is position independent).
inline constexpr uint64_t kHostMemoryStart = uint64_t{1} << 42;

// Attaching checks once that the firmware's own memory lies above the platform's address
// range, so that no host buffer can be mistaken for a platform address.
void attach(Bus &bus, Cpu &cpu);
void detach();

// Runs the initialiser list (xtimerinit) and then the firmware's main.
void run_firmware();

} // namespace vboard::port
