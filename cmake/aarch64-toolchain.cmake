# Debian's aarch64-linux-gnu compiler used as a freestanding compiler for the board,
# with picolibc as the C library.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_ASM_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_AR aarch64-linux-gnu-ar)
set(CMAKE_RANLIB aarch64-linux-gnu-ranlib)
set(CMAKE_OBJCOPY aarch64-linux-gnu-objcopy)

# No host libraries are found or linked by accident.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(PICOLIBC_ROOT /usr/lib/picolibc/aarch64-linux-gnu)

# picolibc's C headers come first; libstdc++'s header-only parts (<cstdint>, <array>,
# <type_traits>) then resolve against them. The image runs at a fixed address (no
# position-independent code), calls no library routine for atomics, and never unwinds.
set(KEL_FREESTANDING_FLAGS
    "-march=armv8-a -mstrict-align -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit -ffunction-sections -fdata-sections -fno-pie -mno-outline-atomics -fno-asynchronous-unwind-tables -fno-unwind-tables -isystem ${PICOLIBC_ROOT}/include")
set(CMAKE_C_FLAGS_INIT "${KEL_FREESTANDING_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${KEL_FREESTANDING_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "-march=armv8-a -Wa,--fatal-warnings")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -nostartfiles -static -L${PICOLIBC_ROOT}/lib")
