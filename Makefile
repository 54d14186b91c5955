# Tessavo: make run | make test | make bench | make test-sanitize | make release | make install | make fuzz
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
RELEASE_DIR ?= build-release
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_CI_SECONDS ?= 20
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
# Our own builds stop at a warning; a plain cmake build (a packager's) does not.
DEV_FLAGS := -DTESSAVO_WERROR=ON
# A machine with ccache builds through it (several work trees share what they compiled).
ifneq ($(shell command -v ccache 2>/dev/null),)
DEV_FLAGS += -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
endif

.PHONY: all deps configure build run test bench test-sanitize release install fuzz-build fuzz fuzz-ci screenshots clean

all: build

deps:
	@scripts/install-deps.sh

# Also after a change of this file, so that a build folder made before it gets its flags.
$(BUILD_DIR)/CMakeCache.txt: Makefile
	cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(DEV_FLAGS) $(CMAKE_FLAGS)
	@touch $@

configure: $(BUILD_DIR)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# What the programs need to run: the desktop program, the command line, the helper that runs
# plug-ins and the plug-ins we ship. The tests and benchmarks are built by `make build` and `make test`.
RUN_TARGETS := tessavo tessavo-cli tessavo-plugin-host ifbmp ifpng

# Starts the desktop program in build/bin, where it finds its plug-ins and keeps Tessavo.ini.
run: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(RUN_TARGETS)
	cd $(BUILD_DIR)/bin && ./tessavo $(ARGS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The search's steps, tessavo-cli beside its peers and one decode and encode, peak memory, a
# folder with images in flight, a picture through a plug-in's helper process, and the Python
# module beside tessavo-cli with the Dask example on one and two workers.
bench:
	@scripts/install-deps.sh bench
	$(MAKE) build
	$(BUILD_DIR)/bench/search_bench
	BUILD_DIR=$(BUILD_DIR) bench/peers.sh
	BUILD_DIR=$(BUILD_DIR) bench/memory.sh
	BUILD_DIR=$(BUILD_DIR) bench/shrink.sh
	$(BUILD_DIR)/bench/run_batch
	$(BUILD_DIR)/bench/plugin_bench
	BUILD_DIR=$(BUILD_DIR) /usr/bin/python3 bench/library_bench.py

# The core (no Qt) under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DTESSAVO_SANITIZE=ON -DTESSAVO_WITH_UI=OFF $(DEV_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The optimised build a packager makes, everything in it, so that -O3's own warnings show up here
# first. Built, not tested: make test runs the same code.
release: deps
	cmake -S . -B $(RELEASE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release $(DEV_FLAGS)
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# make install PREFIX=/opt/tessavo (DESTDIR=... is honoured too).
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The libFuzzer harnesses of every parser of outside input (fuzz/), built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer in their own folder.
fuzz-build: deps
	@scripts/install-deps.sh fuzz
	cmake -S . -B $(FUZZ_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DTESSAVO_FUZZ=ON -DTESSAVO_WITH_UI=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS)

# Each harness over its seed and grown corpus, then FUZZ_SECONDS of new inputs; findings are kept
# in $(FUZZ_DIR)/findings/<harness>/ and fail the target.
fuzz: fuzz-build
	scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# What CI runs: the seeds, then FUZZ_CI_SECONDS of new inputs per harness.
fuzz-ci: fuzz-build
	scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_CI_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(RELEASE_DIR) $(FUZZ_DIR)

# The README's screenshots, made under Xvfb from this build: the Japanese windows in
# docs/screenshots, every window in English in docs/screenshots/en.
screenshots: build
	@scripts/install-deps.sh screenshots
	BUILD_DIR=$(BUILD_DIR) docs/make-screenshots.sh
	BUILD_DIR=$(BUILD_DIR) docs/make-screenshots.sh en
