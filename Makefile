# a000: make demo | make test | make deps | make | make bench | make web | make fuzz
#       | make fuzz-mutants
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 4
JOBS ?= $(shell nproc)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

# Debian packages that the build, the tests and the demonstrations need.
DEB_PACKAGES := build-essential cmake ninja-build pkg-config \
  libsdl2-dev libpng-dev libgif-dev zlib1g-dev libcli11-dev nettle-dev \
  googletest libgtest-dev libgmock-dev libbenchmark-dev \
  console-setup-linux xvfb xauth x11-apps xdotool imagemagick netpbm \
  python3 python3-pil python3-numpy \
  emscripten chromium clang libclang-rt-14-dev

.PHONY: all deps bench-deps build test demo bench bench-limit fuzz fuzz-mutants clean web web-page

all: build

# Allegro 4 is compared with in `make bench` and needed nowhere else.
BENCH_PACKAGES := liballegro4-dev

deps: PACKAGES = $(DEB_PACKAGES)
bench-deps: PACKAGES = $(BENCH_PACKAGES)
deps bench-deps:
	@missing=$$(for p in $(PACKAGES); do \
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

# The plain build's suite runs the sanitizer build's suite too, however the plain
# build was first configured.
test: deps build $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cmake -S . -B $(BUILD) -DA000_SANITIZER_BUILD_DIR=$(abspath $(ASAN_BUILD)) >/dev/null
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 3000

# The programs and the files they read only: no tests, no benchmarks. Escape in a
# demonstration ends the run (tools/run-demo), another key moves on to the next.
demo: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target a000_demo
	@if [ -x tools/run-demo ]; then tools/run-demo $(BUILD); else echo "Built in $(BUILD)/run"; fi

# Every benchmark, then bench-limit.
bench: bench-deps build
	@for b in $(BUILD)/bin/bench_*; do \
	  if [ -x "$$b" ] && [ "$${b##*/}" != bench_limit ]; then "$$b" || exit 1; fi; done
	@$(MAKE) --no-print-directory bench-limit

# a000 beside the practical limit of each job, and the goals of whole processes: about
# 2 minutes, most of it in a window under Xvfb; the page's too (headless Chromium,
# about 40 s more) once it is built with make web.
bench-limit: build
	$(BUILD)/bin/bench_limit
	/usr/bin/python3 bench/limit/process_goals.py $(BUILD)
	@if [ -f $(WEB_DIST)/index.html ]; then node bench/web/tab_cpu.mjs $(WEB_DIST); \
	else echo "The page is not built: make web, then node bench/web/tab_cpu.mjs $(WEB_DIST)"; fi

# The web page: the programs built with emscripten into $(WEB_BUILD), and the page with
# the demonstrations' files (from the native build's run directory) in $(WEB_DIST).
# emscripten's optimiser needs NODE_PATH to find Debian's acorn.
WEB_BUILD ?= build-wasm
WEB_DIST ?= web/dist
WEB_ENV := NODE_PATH=/usr/share/nodejs

web: deps build web-page
	@echo "The page is in $(WEB_DIST); serve it with: python3 -m http.server -d $(WEB_DIST) 8000"

$(WEB_BUILD)/CMakeCache.txt:
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
	  -DA000_NATIVE_BUILD=$(abspath $(BUILD))

web/node_modules/.package-lock.json: web/package-lock.json
	cd web && npm ci --no-audit --no-fund

# The page alone, over a native build that is already there (the browser test's step).
web-page: $(WEB_BUILD)/CMakeCache.txt web/node_modules/.package-lock.json
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) \
	  --target egademo vgademo framecut16 framecut256 sheet2pcx contactsheet
	node web/build.mjs $(WEB_BUILD)/bin $(BUILD)/run $(WEB_DIST)

# Every fuzz target for FUZZ_SECONDS each, FUZZ_JOBS side by side, in a clang build of
# its own; prints a table of executions, speed, coverage and findings.
fuzz: deps
	fuzz/run-fuzz --configure . --build $(FUZZ_BUILD) --seconds $(FUZZ_SECONDS) --jobs $(FUZZ_JOBS)

# The check that the fuzz targets see wrong pictures: each planted fault of
# fuzz/mutants/ built in turn into a copy of the source, and each target that runs its
# code given MUTANT_SECONDS to find it; prints a table, fails on a fault missed.
MUTANT_SECONDS ?= 60
fuzz-mutants: deps
	fuzz/run-fuzz --mutants --configure . --build $(FUZZ_BUILD) --seconds $(MUTANT_SECONDS) \
	  --jobs $(FUZZ_JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
