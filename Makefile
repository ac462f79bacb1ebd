# Thin wrappers over the CMake presets. `make run ARGS="--run 0x1"` passes options to the
# virtual board.
.PHONY: all bootstrap host aarch64 run test image clean

all: host

bootstrap:
	@scripts/bootstrap

host: bootstrap
	@cmake --preset host >/dev/null
	@cmake --build --preset host

aarch64: bootstrap
	@cmake --preset aarch64 >/dev/null
	@cmake --build --preset aarch64

run: host
	@build/host/tqb710-sim $(ARGS)

test: host aarch64
	@ctest --preset host

image: aarch64

clean:
	@rm -rf build
