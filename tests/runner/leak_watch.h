// The leak check that ends each test in the sanitizer build, made only where a leak can
// be: a test that has freed everything it allocated left nothing to leak. A full check
// reads all of the program's data and takes some 40 ms; most tests need none.
#pragma once

namespace leak_watch {

// Starts noting the allocations made from here on, and forgetting those freed again.
void start();
// Stops noting.
void stop();
// In a build with LeakSanitizer: false when the allocations noted were all freed, else
// the leak check's verdict (it reports what leaked). Without it: false.
bool leaked();
// Runs one leak check now, whatever was noted (see the runner's main for why).
void check_once();

} // namespace leak_watch
