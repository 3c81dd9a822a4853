# Tarvik: the two everyday commands are `make run` and `make test`.
# Each target installs (scripts/deps.sh) only the package groups it needs.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
# The web build: the Emscripten build tree, and the site it writes (a static site).
WASM_BUILD ?= build-wasm
WEB_BUILD  ?= build-web
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CMAKE_ARGS ?=
# The programs and the data set that `make run` needs, without the tests.
RUN_TARGETS = tarvik tarvik-route tarvik-mkdata tarvik_font tarvik_data_tr
# What `make install` puts into PREFIX (under DESTDIR when given).
INSTALL_TARGETS = $(RUN_TARGETS) tarvik_icon tarvik_dist
PREFIX     ?= /usr/local
PACKAGE_BUILD ?= build-package

.PHONY: all deps build test test-asan test-tsan run install install-test package bench fuzz web web-test bench-web clean

all: build

deps:
	@bash scripts/deps.sh build

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j$(JOBS)

test:
	@bash scripts/deps.sh build test osm server
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_TESTS=ON -DTARVIK_WERROR=ON $(CMAKE_ARGS)
	cmake --build $(BUILD) -j$(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-asan:
	@bash scripts/deps.sh build test osm server
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTARVIK_SANITIZE=ON -DTARVIK_TESTS=ON -DTARVIK_WERROR=ON $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

# The threaded route service test under ThreadSanitizer: eight threads planning over one shared
# data set. Only that test and what it links are built.
test-tsan:
	@bash scripts/deps.sh build test
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_TSAN=ON -DTARVIK_TESTS=ON -DTARVIK_WERROR=ON $(CMAKE_ARGS)
	cmake --build $(TSAN_BUILD) -j$(JOBS) --target service_test
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 $(TSAN_BUILD)/bin/service_test

run: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j$(JOBS) --target $(RUN_TARGETS)
	bash scripts/run.sh $(BUILD)

install: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j$(JOBS) --target $(INSTALL_TARGETS)
	cmake --install $(BUILD) --prefix $(PREFIX)

# Installs, moves, packages and runs the programs as a user would (scripts/install_test.sh).
install-test:
	@bash scripts/deps.sh build package
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	bash scripts/install_test.sh $(BUILD)

# The Debian package in $(PACKAGE_BUILD)/package/, from a build without the tests, compiled with
# Debian's hardening flags (dpkg-buildflags).
package:
	@bash scripts/deps.sh package
	flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $$1; }; \
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_TESTS=OFF -DTARVIK_WERROR=OFF \
	  -DCMAKE_CXX_FLAGS="$$(flags CPPFLAGS) $$(flags CXXFLAGS)" -DCMAKE_C_FLAGS="$$(flags CPPFLAGS) $$(flags CFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(flags LDFLAGS)" $(CMAKE_ARGS)
	cmake --build $(PACKAGE_BUILD) -j$(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB
	@ls $(PACKAGE_BUILD)/package/*.deb

bench:
	@bash scripts/deps.sh bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTARVIK_BENCH=ON -DTARVIK_TESTS=OFF $(CMAKE_ARGS)
	cmake --build $(BENCH_BUILD) -j$(JOBS)
	bash scripts/bench.sh $(BENCH_BUILD)

fuzz:
	@bash scripts/deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_FUZZ=ON $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The planner as WebAssembly with its page, in $(WEB_BUILD). The data set is the native build's.
# Debian's Emscripten finds its acorn among the system's Node modules.
web:
	@bash scripts/deps.sh build web
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j$(JOBS) --target tarvik_data_tr
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WASM_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DTARVIK_WEB_DATA=$(abspath $(BUILD))/data/tr -DTARVIK_WEB_SITE=$(abspath $(WEB_BUILD))
	NODE_PATH=/usr/share/nodejs cmake --build $(WASM_BUILD) -j$(JOBS)

# The web build in headless Chromium: the DOS screen against the native program's headless run of
# the same keys, the map page against tarvik-route's answers; the map page also in Firefox ESR.
web-test: web
	cmake --build $(BUILD) -j$(JOBS) --target tarvik tarvik_font tarvik-route
	node tests/web/web_test.mjs $(WEB_BUILD) $(BUILD)/bin/tarvik $(BUILD)/data/tr
	node tests/web/map_test.mjs $(WEB_BUILD) $(BUILD)/bin/tarvik-route $(BUILD)/data/tr
	TARVIK_BROWSER=firefox node tests/web/map_test.mjs $(WEB_BUILD) $(BUILD)/bin/tarvik-route $(BUILD)/data/tr
	@bash scripts/deps.sh server
	cmake --build $(BUILD) -j$(JOBS) --target tarvik-server tarvik_data_tr
	node tests/server/lrm_test.mjs $(BUILD)/bin $(BUILD)/data/tr

# The web build's sizes, load time and key-to-frame time in headless Chromium (bench/web), and the
# map page's beside a bare Leaflet page drawing the same GeoJSON.
bench-web: web
	cmake --build $(BUILD) -j$(JOBS) --target tarvik tarvik_font
	node bench/web/web_bench.mjs $(WEB_BUILD) $(BUILD)/bin/tarvik $(BUILD)/data/tr
	node bench/web/map_bench.mjs $(WEB_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(WASM_BUILD) $(WEB_BUILD) $(PACKAGE_BUILD)
