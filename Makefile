# make run     - install the build packages (as root), build and start build/mero
# make test    - install every package (as root), build everything, run every test
# make install - build mero and install it under PREFIX (default /usr/local), honouring DESTDIR
# make package - build the Debian package $(BUILD)/mero_<version>_<arch>.deb
# make bench   - build and run the benchmarks
# make fuzz    - build the fuzz targets with clang and run each for FUZZ_SECONDS
# make e2e-terminals - one dialogue in tmux, GNU screen, and xterm, st and rxvt-unicode on Xvfb
# make cross-test ARCH=s390x - build for another Debian architecture, test under qemu-user
# make lint    - clang-tidy and cppcheck over src/, failing on any finding

BUILD       ?= build
BUILD_TYPE  ?= RelWithDebInfo
CMAKE_FLAGS ?=
PREFIX      ?= /usr/local
DESTDIR     ?=

# Building the program needs only these; the tests, the sanitizer build, the
# package checks and the benchmarks need the rest.
BUILD_PACKAGES   := cmake ninja-build g++
TEST_PACKAGES    := clang libgtest-dev libvterm-dev pkg-config locales strace
PACKAGE_PACKAGES := dpkg-dev file lintian mandoc
BENCH_PACKAGES   := libbenchmark-dev valgrind
LINT_PACKAGES    := clang-tidy cppcheck
PACKAGES         := $(BUILD_PACKAGES) $(TEST_PACKAGES) $(PACKAGE_PACKAGES) $(BENCH_PACKAGES)
# libFuzzer's runtime comes with clang's runtime libraries.
FUZZ_PACKAGES    := $(BUILD_PACKAGES) $(TEST_PACKAGES) libclang-rt-dev
# The real terminals of e2e-terminals, the virtual X server they run on, its
# window manager, real key events and a screenshot of a failure.
TERMINAL_PACKAGES := $(BUILD_PACKAGES) tmux screen xvfb openbox xterm stterm rxvt-unicode \
                     xdotool xsel imagemagick x11-apps
FUZZ_BUILD       ?= build-fuzz
FUZZ_SECONDS     ?= 60

# Whether configure switches the tests on (ON), off (OFF), or keeps what an
# existing build directory has (empty; a new one then gets none).
TESTING ?=

.PHONY: run test install package bench fuzz e2e-terminals build program configure deps clean

run: PACKAGES := $(BUILD_PACKAGES)
run: deps program
	./$(BUILD)/mero

test: TESTING := ON
test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $$(nproc)

# Stripped as the package strips it.
install: PACKAGES := $(BUILD_PACKAGES)
install: deps program
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip
	cmake -DPROGRAM="$(DESTDIR)$(PREFIX)/bin/mero" -P packaging/strip_program.cmake

# Every time in the package is the last commit's (a fixed date outside git),
# so that the same sources give the same package in any folder.
SOURCE_DATE_EPOCH ?= $(or $(shell git log -1 --format=%ct 2>/dev/null),1798059600)
export SOURCE_DATE_EPOCH

package: PACKAGES := $(BUILD_PACKAGES) dpkg-dev file
package: deps program
	cd $(BUILD) && cpack -G DEB

# Configured again, so that a build directory made before Google Benchmark was
# installed finds it.
bench: deps build
	cmake $(BUILD) >/dev/null
	cmake --build $(BUILD) --target run_benches

fuzz: PACKAGES := $(FUZZ_PACKAGES)
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
	  -DCMAKE_CXX_COMPILER=clang++ -DMERO_WERROR=ON -DMERO_FUZZ=ON
	cmake --build $(FUZZ_BUILD) --target fuzzers
	tests/fuzz/run_fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

e2e-terminals: PACKAGES := $(TERMINAL_PACKAGES)
e2e-terminals: deps program
	tests/terminals/run $(BUILD)/mero

build: configure
	cmake --build $(BUILD)

program: configure
	cmake --build $(BUILD) --target mero

configure:
	@cache=$(BUILD)/CMakeCache.txt; want="$(TESTING)"; testing=""; \
	if [ ! -f $(BUILD)/build.ninja ]; then testing="-DBUILD_TESTING=$${want:-OFF}"; \
	elif [ -n "$(TESTING)" ] && ! grep -qx 'BUILD_TESTING:BOOL=$(TESTING)' $$cache; then \
	  testing="-DBUILD_TESTING=$(TESTING)"; \
	elif [ -z "$(CMAKE_FLAGS)" ]; then exit 0; fi; \
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $$testing $(CMAKE_FLAGS)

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
	    echo "missing packages:$$missing (install them, or run make as root)"; exit 1; \
	  fi; \
	fi

clean:
	rm -rf $(BUILD)

# The build and every test for the Debian architecture ARCH (s390x, i386,
# arm64, armhf, ppc64el), with its cross compiler, run under qemu-user.
ARCH ?= s390x
.PHONY: cross-test
cross-test:
	tests/cross/run $(ARCH) build-$(ARCH) $(CMAKE_FLAGS)

# clang-tidy (the checks of .clang-tidy) and cppcheck over src/, with the
# compile commands of a build of the program alone; any finding fails.
# cppcheck's style checks but two: useStlAlgorithm (a short loop over a table
# reads as plainly as the algorithm) and shadowFunction (a local is named
# after the member function that hands out the same thing).
LINT_BUILD ?= build-lint
.PHONY: lint
lint: PACKAGES := $(BUILD_PACKAGES) $(LINT_PACKAGES)
lint: deps
	cmake -S . -B $(LINT_BUILD) -G Ninja -DBUILD_TESTING=OFF >/dev/null
	@echo "clang-tidy over src/"
	@log=$(LINT_BUILD)/clang-tidy.log; \
	run-clang-tidy -p $(LINT_BUILD) -j $$(nproc) -quiet "$$PWD/src/" >$$log 2>&1 || \
	  { sed 's/\x1b\[[0-9;]*m//g' $$log | grep -v -e '^clang-tidy' -e 'warnings generated'; exit 1; }
	@echo "cppcheck over src/"
	@cppcheck --project=$(LINT_BUILD)/compile_commands.json --file-filter='src/*' -j $$(nproc) \
	  --enable=warning,style,performance,portability --suppress=useStlAlgorithm \
	  --suppress=shadowFunction --inline-suppr --std=c++20 --quiet --error-exitcode=1
	@echo "lint: no finding in $$(find src -name '*.cpp' -o -name '*.h' | wc -l) files"
