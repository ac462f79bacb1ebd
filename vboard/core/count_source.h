// What CNTPCT_EL0 reads: the system counter's count, kept by whichever model drives it.
#pragma once

#include <cstdint>

namespace vboard {

class CountSource {
public:
    virtual ~CountSource() = default;
    virtual uint64_t count() const = 0;
};

} // namespace vboard
