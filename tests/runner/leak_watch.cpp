// Notes a test's allocations through the sanitizer's malloc and free hooks, in a fixed
// table (a hook must not allocate), so that its leak check runs only for a test that
// still holds some.
#include "leak_watch.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// The sanitizer runtime's interface, present only in a build with it.
extern "C" {
int __lsan_do_recoverable_leak_check(void) __attribute__((weak));
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                              void (*free_hook)(const volatile void *)) __attribute__((weak));
}

namespace leak_watch {

namespace {

// Open addressing with linear probing. The table holds each address complemented, so
// that the leak check, which reads this table as it reads all data, does not take it
// for a reference that keeps the allocation alive.
constexpr size_t kSlots = size_t{1} << 15;
uintptr_t slots[kSlots];
size_t held = 0;
bool overflowed = false; // more live allocations than slots: check in full
std::atomic<bool> watching{false};
std::atomic_flag busy = ATOMIC_FLAG_INIT;

size_t home(uintptr_t key) { return (key * 0x9E3779B97F4A7C15ULL >> 40) & (kSlots - 1); }

void lock()
{
    while (busy.test_and_set(std::memory_order_acquire)) {
    }
}
void unlock() { busy.clear(std::memory_order_release); }

void on_malloc(const volatile void *p, size_t)
{
    if (!watching.load(std::memory_order_relaxed) || p == nullptr)
        return;
    const uintptr_t key = ~reinterpret_cast<uintptr_t>(p);
    lock();
    if (held + 1 >= kSlots / 2) {
        overflowed = true;
    } else {
        size_t i = home(key);
        while (slots[i] != 0 && slots[i] != key)
            i = (i + 1) & (kSlots - 1);
        if (slots[i] == 0) {
            slots[i] = key;
            ++held;
        }
    }
    unlock();
}

void on_free(const volatile void *p)
{
    if (!watching.load(std::memory_order_relaxed) || p == nullptr)
        return;
    const uintptr_t key = ~reinterpret_cast<uintptr_t>(p);
    lock();
    size_t i = home(key);
    while (slots[i] != 0 && slots[i] != key)
        i = (i + 1) & (kSlots - 1);
    if (slots[i] == key) {
        // Backward-shift deletion keeps every key reachable from its home slot.
        slots[i] = 0;
        --held;
        for (size_t j = (i + 1) & (kSlots - 1); slots[j] != 0; j = (j + 1) & (kSlots - 1)) {
            const size_t h = home(slots[j]);
            const bool between = i <= j ? (i < h && h <= j) : (i < h || h <= j);
            if (!between) {
                slots[i] = slots[j];
                slots[j] = 0;
                i = j;
            }
        }
    }
    unlock();
}

} // namespace

void start()
{
    if (__sanitizer_install_malloc_and_free_hooks == nullptr || __lsan_do_recoverable_leak_check == nullptr)
        return;
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
    if (!installed)
        overflowed = true; // nothing can be noted: always check
    watching = true;
}

void stop() { watching = false; }

bool leaked()
{
    if (__lsan_do_recoverable_leak_check == nullptr)
        return false;
    if (held == 0 && !overflowed)
        return false;
    return __lsan_do_recoverable_leak_check() != 0;
}

void check_once()
{
    if (__lsan_do_recoverable_leak_check != nullptr)
        (void)__lsan_do_recoverable_leak_check();
}

} // namespace leak_watch
