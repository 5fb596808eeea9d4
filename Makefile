# make run   - configure, build and start build/mero
# make test  - install missing build/test packages (as root), build, run every test
# make bench - build and run the benchmarks

BUILD       ?= build
BUILD_TYPE  ?= RelWithDebInfo
CMAKE_FLAGS ?=
PACKAGES    := cmake ninja-build g++ clang libgtest-dev libvterm-dev pkg-config

.PHONY: run test bench build configure deps clean

run: deps build
	./$(BUILD)/mero

test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $$(nproc)

bench: build
	cmake --build $(BUILD) --target benches
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

build: configure
	cmake --build $(BUILD)

configure:
	@if [ ! -f $(BUILD)/build.ninja ] || [ -n "$(CMAKE_FLAGS)" ]; then \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS); \
	fi

# Installs only what is missing, and only when it can (as root with apt-get).
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null; then \
	    echo "installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "missing packages:$$missing (install them, or run make test as root)"; exit 1; \
	  fi; \
	fi

clean:
	rm -rf $(BUILD)
