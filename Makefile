# Nimbolo: the two everyday commands are `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
SCREENSHOT ?= screenshots/show.png

.PHONY: all deps configure build run test bench clean format

all: build

deps:
	@scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Runs the full-screen show on this display, or for a few seconds on a virtual
# one (saving a screenshot) when there is no display.
run: build
	@scripts/run-show.sh $(BUILD_DIR)/nimbolo $(SCREENSHOT)

# Tests that need a display start their own virtual X server (Xvfb).
test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

# Installation: `make install` installs under CMAKE_INSTALL_PREFIX (/usr/local
# unless PREFIX=... is given; DESTDIR=... stages the tree elsewhere).
# `make package` builds the programs alone in $(PACKAGE_DIR), configured for
# /usr as a Debian package must be, and makes $(PACKAGE_DIR)/nimbolo_<version>_<arch>.deb.
PREFIX ?=
PACKAGE_DIR ?= build-package

.PHONY: install package

install: build
	cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix $(PREFIX))

package: deps
	cmake -S . -B $(PACKAGE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
		-DNIMBOLO_BUILD_TESTS=OFF -DNIMBOLO_BENCHMARKS=OFF
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	cd $(PACKAGE_DIR) && cpack -G DEB

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR)
