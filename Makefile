# Thin wrappers over the CMake presets. `make run ARGS="--run 0x1"` passes options to the
# virtual board.
.PHONY: all bootstrap host aarch64 run test approve coverage image clean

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

# Re-records the catalogue's approved transcripts (scenarios/*.transcript) after a reviewed
# change; `make approve SCENARIOS=scenarios/x.json` records only those.
approve: host
	@scripts/catalogue approve build/host/tqb710-sim $(SCENARIOS)

# Firmware coverage by the scenario catalogue and the scenario tests:
# build/coverage/report/index.html, and the figures on the terminal.
coverage: bootstrap
	@scripts/coverage

image: aarch64
	@cmake --build --preset aarch64 --target image_size_report -- --quiet

clean:
	@rm -rf build
