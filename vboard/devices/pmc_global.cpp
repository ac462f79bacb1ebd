// PMC general-storage register model.
#include "pmc_global.h"

#include <string>

namespace vboard {

PmcGlobal::PmcGlobal() : RegisterBlock("pmc_global")
{
    for (size_t i = 0; i < cells_.size(); ++i) {
        // The two register groups are contiguous: cell 9 lies at 0x30 + 36 = 0x54, which is
        // PGGS_REG1.
        const uint64_t offset = kGgs0 + 4 * i;
        const std::string name = i < 8 ? "GGS_REG" + std::to_string(i) : "PGGS_REG" + std::to_string(i - 8);
        define(offset, name, [this, i] { return cells_[i]; },
               [this, i, offset](uint32_t v) {
                   const uint32_t before = cells_[i];
                   // Stored before the listener runs, so value() called from there already returns
                   // the new word.
                   cells_[i] = v;
                   if (listener_)
                       listener_(offset, before, v);
               });
    }
}

} // namespace vboard
