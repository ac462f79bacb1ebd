// The firmware image built by the aarch64 preset, for the tests that run or inspect it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

inline std::string firmware_image_path() { return TQB710_IMAGE; }

inline bool firmware_image_built() { return std::filesystem::exists(firmware_image_path()); }

// Skips the calling test when the image has not been built.
#define SKIP_UNLESS_FIRMWARE_IMAGE_BUILT()                                                              \
    do {                                                                                                \
        if (!firmware_image_built())                                                                    \
            GTEST_SKIP() << "firmware image " << firmware_image_path()                                  \
                         << " is not built; `make image` builds it (`make test` does so first)";       \
    } while (0)
