// The register set the GDB server offers: an AArch64 core with its SIMD and
// floating-point registers, in the order of the 'g' packet.
#pragma once

#include <string_view>

namespace vboard::gdb {

// GDB's register numbers in this description.
inline constexpr unsigned kRegSp = 31;
inline constexpr unsigned kRegPc = 32;
inline constexpr unsigned kRegCpsr = 33;
inline constexpr unsigned kRegV0 = 34;
inline constexpr unsigned kRegFpsr = 66;
inline constexpr unsigned kRegFpcr = 67;
inline constexpr unsigned kRegCount = 68;

// target.xml, as GDB reads it with qXfer:features:read.
std::string_view target_xml();

} // namespace vboard::gdb
