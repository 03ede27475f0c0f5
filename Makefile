# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
# Where `make install` puts Orvanta; DESTDIR, when set, is put before it.
PREFIX ?= /usr/local

.PHONY: all deps configure build test run bench install package dist clean

all: build

deps:
	@sh scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --timeout 120 --repeat after-timeout:2 -j$$(nproc)

# Without ARGS the program opens the demo song from its own directory.
run: build
	@if [ -n "$(ARGS)" ]; then $(BUILD_DIR)/bin/orvanta $(ARGS); \
	else cd $(BUILD_DIR)/bin/resources/demo && ../../orvanta DEMO.SNG; fi

bench: build
	@for b in $(BUILD_DIR)/bin/bench_*; do echo "== $$b"; $$b; done

# Installs what `make build` built; it builds nothing itself, so that
# `sudo make install` leaves no files of root's in the build.
install:
	@[ -f $(BUILD_DIR)/cmake_install.cmake ] || { echo "Nothing built to install: run make build first." >&2; exit 1; }
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# The Debian package $(BUILD_DIR)/orvanta_VERSION-1_ARCH.deb (docs/packaging.md).
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

# The distribution folder for the installer: $(BUILD_DIR)/dist.
dist: configure
	@cmake --build $(BUILD_DIR) --target orv_dist

clean:
	@rm -rf $(BUILD_DIR) build-asan
