# Thin wrappers over the CMake presets. `make run ARGS="--run 0x1"` passes options to the
# virtual board.
.PHONY: all bootstrap host aarch64 run test bench-dram image clean

all: host

bootstrap:
	@scripts/bootstrap

host: bootstrap
	@cmake --preset host >/dev/null
	@cmake --build --preset host

aarch64: bootstrap
	@cmake --preset aarch64 >/dev/null
	@cmake --build --preset aarch64

# A failed board test (exit 1) is a result of the run, not a failure of make.
run: host
	@build/host/tqb710-sim $(ARGS) || [ $$? -eq 1 ]

test: host aarch64
	@ctest --preset host

# Speed of the DRAM test: healthy on the host and on the image, the image with one DDR
# fault, and a broken memory printing over a million lines (console rate, peak memory).
bench-dram: host aarch64
	@scripts/bench-dram build/host/tqb710-sim build/aarch64/tqb710_bit.elf

image: aarch64
	@cmake --build --preset aarch64 --target image_size_report -- --quiet

clean:
	@rm -rf build
