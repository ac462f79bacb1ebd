# Thin wrappers over the CMake presets. `make run ARGS="--run 0x1"` passes options to the
# virtual board.
.PHONY: all bootstrap bootstrap-sim bootstrap-image bootstrap-core-model host sim core-model aarch64 host-sanitize fuzz-build sanitize-test run test fuzz bench approve coverage mutate image install clean

all: host

# Each target installs the tier of scripts/bootstrap it needs: running the simulator costs a
# fresh machine a sixth of what the tests and the project's tools do (downloads and disk alike).
bootstrap:
	@scripts/bootstrap test
bootstrap-sim:
	@scripts/bootstrap sim
bootstrap-image:
	@scripts/bootstrap image
bootstrap-core-model:
	@scripts/bootstrap core-model

host: bootstrap
	@cmake --preset host >/dev/null
	@cmake --build --preset host

# The simulator alone, in the host build: none of the test programs.
sim: bootstrap-sim
	@cmake --preset host >/dev/null
	@cmake --build --preset host --target tqb710-sim

# The simulator with the core model that runs an image (--image), which needs dynarmic.
core-model: bootstrap-core-model sim

aarch64: bootstrap-image
	@cmake --preset aarch64 >/dev/null
	@cmake --build --preset aarch64

# The host build under AddressSanitizer and UndefinedBehaviorSanitizer, with the fuzz targets.
host-sanitize: bootstrap
	@cmake --preset host-sanitize >/dev/null
	@cmake --build --preset host-sanitize

# The fuzz targets with every library instrumented for the fuzzer's coverage.
fuzz-build: bootstrap
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz

# make fails when the run does, naming the run's exit status ("Error 1"), so that a script
# or CI job sees a failed test (the README lists the statuses).
run: sim
	@build/host/tqb710-sim $(ARGS)

# The PC build and the image, and their tests: the unit and scenario tests, the catalogue
# against its transcripts, the shipped campaigns, the image's build checks. GCC compiles
# this build; clang compiles the sanitizer build of sanitize-test. CI runs both.
test: host aarch64
	@ctest --preset host

# Speed of the virtual board against the board, each figure beside its goal (median of 5
# runs); not part of `make test`, as no test asserts wall time. `make bench
# BENCH_ARGS=--make-test` also times `make test` on a fresh clone.
bench: host aarch64
	@cmake --build --preset host --target core_model_access_cost
	@scripts/bench build/host/tqb710-sim build/aarch64/tqb710_bit.elf $(BENCH_ARGS)

# The PC build under AddressSanitizer and UndefinedBehaviorSanitizer (clang): the unit and
# scenario tests, and the fuzz targets' corpus replays. CI's second step, after make test.
sanitize-test: aarch64 host-sanitize
	@ctest --preset host-sanitize

# Each fuzz target for FUZZ_SECONDS (default 60); `make fuzz FUZZ_SECONDS=600`.
FUZZ_SECONDS ?= 60
fuzz: fuzz-build
	@scripts/fuzz $(FUZZ_SECONDS)

# Re-records the catalogue's approved transcripts (scenarios/*.transcript) after a reviewed
# change; `make approve SCENARIOS=scenarios/x.json` records only those.
approve: sim
	@scripts/catalogue approve build/host/tqb710-sim $(SCENARIOS)

# Firmware coverage by the scenario catalogue and the scenario tests:
# build/coverage/report/index.html, and the figures on the terminal.
coverage: bootstrap
	@scripts/coverage

# Mutation testing of the firmware's own code against the catalogue and the tests, on a
# snapshot of the committed tree (not part of `make test`): MUTANTS mutants (default 40,
# some 20 minutes) drawn with SEED; the report is build/mutate/report.txt.
MUTANTS ?= 40
SEED ?= 1
mutate: bootstrap
	@nice -n 19 scripts/mutate --mutants $(MUTANTS) --seed $(SEED)

image: aarch64
	@cmake --build --preset aarch64 --target image_size_report -- --quiet

# Installs under PREFIX (default /usr/local; DESTDIR stages the tree elsewhere, for a package):
# bin/tqb710-sim, the image, the scenario catalogue and the campaigns under share/tqb710/, the
# man page, bash completion and the manual under share/doc/tqb710/ (cmake/install.cmake).
PREFIX ?= /usr/local
install: host aarch64
	@DESTDIR="$(DESTDIR)" cmake --install build/host --prefix "$(PREFIX)"

clean:
	@rm -rf build
