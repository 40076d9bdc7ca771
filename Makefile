# a000: make demo | make test | make deps | make | make bench | make fuzz
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 4
JOBS ?= $(shell nproc)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

# Debian packages that the build, the tests and the demonstrations need.
DEB_PACKAGES := build-essential cmake ninja-build pkg-config \
  libsdl2-dev libpng-dev libgif-dev zlib1g-dev libcli11-dev \
  googletest libgtest-dev libgmock-dev libbenchmark-dev \
  console-setup-linux xvfb xauth x11-apps xdotool imagemagick netpbm \
  python3 python3-pil python3-numpy \
  clang libclang-rt-14-dev

.PHONY: all deps build test demo bench fuzz clean

all: build

deps:
	@missing=$$(for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -z "$$missing" ]; then exit 0; fi; \
	if [ "$$(id -u)" = 0 ]; then \
	  echo "Installing:" $$missing; \
	  DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	else \
	  echo "Missing packages; install them with:"; \
	  echo "  sudo apt-get install $$missing"; exit 1; \
	fi

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(GENERATOR) -DA000_SANITIZER_BUILD_DIR=$(abspath $(ASAN_BUILD)) \
	  -DA000_FUZZ_BUILD_DIR=$(abspath $(FUZZ_BUILD))

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DA000_SANITIZE=ON -DA000_BENCH=OFF

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: deps build $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 3000

demo: deps build
	@if [ -x tools/run-demo ]; then tools/run-demo $(BUILD); else echo "Built in $(BUILD)/run"; fi

bench: build
	@for b in $(BUILD)/bin/bench_*; do [ -x "$$b" ] && "$$b"; done

# Every fuzz target for FUZZ_SECONDS each, FUZZ_JOBS side by side, in a clang build of
# its own; prints a table of executions, speed, coverage and findings.
fuzz: deps
	fuzz/run-fuzz --configure . --build $(FUZZ_BUILD) --seconds $(FUZZ_SECONDS) --jobs $(FUZZ_JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
