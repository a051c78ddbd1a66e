# Nimbolo: the two everyday commands are `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
SCREENSHOT ?= screenshots/show.png

.PHONY: all deps deps-build deps-run configure configure-all build run test bench clean format fuzz sanitize

all: build

# Everything building, running and testing need; `deps-build` only what
# building the programs and the Debian package needs; `deps-run` that and what
# `make run` needs.
deps:
	@scripts/install-deps.sh test

deps-build:
	@scripts/install-deps.sh build

deps-run:
	@scripts/install-deps.sh run

# A new build folder builds the programs only; `make test` and `make bench`
# add the tests and benchmarks to it.
$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DNIMBOLO_BUILD_TESTS=OFF \
		-DNIMBOLO_BENCHMARKS=OFF $(if $(PREFIX),-DCMAKE_INSTALL_PREFIX=$(PREFIX))

configure: deps-build $(BUILD_DIR)/build.ninja

configure-all: deps $(BUILD_DIR)/build.ninja
	cmake -S . -B $(BUILD_DIR) -DNIMBOLO_BUILD_TESTS=ON -DNIMBOLO_BENCHMARKS=ON

# Whatever the build folder holds: the programs, and after `make test` the
# tests and benchmarks too.
build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Runs the full-screen show on this display, or for a few seconds on a virtual
# one (saving a screenshot) when there is no display. Builds nimbolo and the
# picture decoder it starts, nothing else.
run: deps-run configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target nimbolo nimbolo-picture-decoder
	@scripts/run-show.sh $(BUILD_DIR)/nimbolo $(SCREENSHOT)

# Tests that need a display start their own virtual X server (Xvfb).
test: configure-all
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: configure-all
	cmake --build $(BUILD_DIR) -j $(JOBS)
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

# Hostile-input checks, each in a build folder of its own. `make fuzz` runs
# every libFuzzer target for FUZZ_SECONDS; `make sanitize` runs the whole test
# suite under ASan and UBSan (leaks in third-party code: scripts/lsan.supp).
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
SANITIZE_DIR ?= build-sanitize

fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
		-DNIMBOLO_FUZZ=ON -DNIMBOLO_WERROR=OFF -DNIMBOLO_BENCHMARKS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target nimbolo_fuzzers
	fuzz/run-fuzzers.sh $(FUZZ_DIR)/fuzz $(FUZZ_SECONDS)

sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBOLO_SANITIZE=ON \
		-DNIMBOLO_BENCHMARKS=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
		ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# Installation: `sudo make install` installs under the prefix the build is
# configured for (/usr/local, or PREFIX=...; DESTDIR=... stages the tree
# elsewhere). `make package` installs only the build set, builds the programs
# alone in $(PACKAGE_DIR), hardened and configured for /usr as
# a Debian package must be, makes $(PACKAGE_DIR)/nimbolo_<version>_<arch>.deb
# and checks it with lintian where lintian is installed: an error fails.
# MAINTAINER="Name <address>" names the package's maintainer.
PREFIX ?=
PACKAGE_DIR ?= build-package

.PHONY: install package

# With PREFIX=..., the build is configured (and rebuilt) for that prefix first:
# the programs find their data from the prefix they were built for.
install: build
	$(if $(PREFIX),cmake -S . -B $(BUILD_DIR) -DCMAKE_INSTALL_PREFIX=$(PREFIX) && cmake --build $(BUILD_DIR) -j $(JOBS))
	cmake --install $(BUILD_DIR)

package: deps-build
	cmake -S . -B $(PACKAGE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBOLO_HARDENING=ON \
		-DCMAKE_INSTALL_PREFIX=/usr -DNIMBOLO_BUILD_TESTS=OFF -DNIMBOLO_BENCHMARKS=OFF \
		$(if $(MAINTAINER),"-DNIMBOLO_MAINTAINER=$(MAINTAINER)")
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	cd $(PACKAGE_DIR) && cpack -G DEB
	@if command -v lintian >/dev/null 2>&1; then \
		echo "lintian $(PACKAGE_DIR)/nimbolo_*.deb"; \
		lintian --fail-on error --display-info --pedantic $(PACKAGE_DIR)/nimbolo_*.deb; \
	else \
		echo "lintian is not installed: the package is not checked."; \
	fi

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(SANITIZE_DIR)
