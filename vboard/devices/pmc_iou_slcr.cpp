// PMC I/O configuration register model.
#include "devices/pmc_iou_slcr.h"

namespace vboard {

PmcIouSlcr::PmcIouSlcr() : RegisterBlock("pmc_iou_slcr")
{
    define_storage(kBank0SchmittHyst, "BNK0_EN_RX_SCHMITT_HYST", schmitt_);
    define(kMioTri0, "MIO_TRI0", [this] { return tri0_; },
           [this](uint32_t v) {
               // The value is stored before the listener runs, so a listener that calls
               // tristated() sees the new pins. Writing the same value again notifies again.
               tri0_ = v;
               if (tristate_listener_)
                   tristate_listener_(v);
           });
    define(kOspiMuxSel, "OSPI_MUX_SEL", [this] { return mux_; },
           [this](uint32_t v) {
               // The listener gets just the DAC bit of the value stored here: 0x2 gives true, 0x1
               // gives false.
               mux_ = v;
               if (mux_listener_)
                   mux_listener_(ospi_linear());
           });
}

} // namespace vboard
