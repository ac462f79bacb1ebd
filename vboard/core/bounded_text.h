// A byte stream kept within a fixed size: the first `head` bytes and the last `tail` bytes,
// with the count of those in between that were left out. A broken memory makes the
// firmware print millions of lines; a run's record of them must not grow with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vboard {

class BoundedText {
public:
    BoundedText(size_t head, size_t tail) : head_limit_(head), tail_limit_(tail) {}

    void push_back(char c)
    {
        if (head_.size() < head_limit_) {
            head_.push_back(c);
            return;
        }
        if (tail_limit_ == 0) {
            ++left_out_;
            return;
        }
        // Most runs never fill the head: the ring is only made once they do.
        if (tail_.empty())
            tail_.resize(tail_limit_);
        if (tail_used_ == tail_.size())
            ++left_out_;
        else
            ++tail_used_;
        tail_[tail_next_] = c;
        tail_next_ = (tail_next_ + 1) % tail_.size();
    }

    // Everything pushed, when nothing was left out; otherwise the head, a marker line
    // "[... N bytes left out ...]" and the tail.
    std::string text() const;
    uint64_t left_out() const { return left_out_; }

private:
    size_t head_limit_;
    size_t tail_limit_;
    std::string head_;
    std::vector<char> tail_; // ring buffer
    size_t tail_next_ = 0;   // where the next byte goes
    size_t tail_used_ = 0;
    uint64_t left_out_ = 0;
};

} // namespace vboard
