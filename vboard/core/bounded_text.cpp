// Bounded byte stream: reassembling head, marker and tail.
#include "core/bounded_text.h"

namespace vboard {

std::string BoundedText::text() const
{
    std::string out = head_;
    if (left_out_ > 0)
        out += "\r\n[... " + std::to_string(left_out_) + " bytes left out ...]\r\n";
    const size_t start = (tail_next_ + tail_.size() - tail_used_) % (tail_.empty() ? 1 : tail_.size());
    for (size_t i = 0; i < tail_used_; ++i)
        out.push_back(tail_[(start + i) % tail_.size()]);
    return out;
}

} // namespace vboard
