// System-register and system-instruction encodings (op0, op1, CRn, CRm, op2) of the
// MRS, MSR and SYS instructions the firmware executes, and who serves each one when the
// image runs on the core model: the board's CPU model, or the core itself.
#pragma once

#include "core/cpu.h"

#include <cstdint>
#include <optional>

namespace vboard::iss {

struct SysEncoding {
    unsigned op0, op1, crn, crm, op2;
};

struct SysRegAccess {
    enum class Kind {
        Model,         // the CPU model holds it (EL3 state, the timer, the debug channel ...)
        FloatingPoint, // FPCR or FPSR: the core's own, trapped while CPTR_EL3.TFP is set
        Native,        // the core's own register or PSTATE field (NZCV, DAIF, DCZID_EL0 ...)
    } kind;
    SysReg reg = SysReg::count_; // for Model
};

// An MRS (is_read) or MSR (register form).
SysRegAccess classify_sysreg(const SysEncoding &encoding, bool is_read);

// A SYS instruction: the cache or TLB maintenance operation, or nothing for one the
// core executes itself (DC ZVA ...).
std::optional<Maintenance> classify_sys(const SysEncoding &encoding);

} // namespace vboard::iss
