# make run     - install the build packages (as root), build and start build/mero
# make test    - install the test packages (as root), build everything, run every test
# make install - build mero and install it under PREFIX (default /usr/local), honouring DESTDIR
# make uninstall - remove what make install put in place
# make package - build the Debian package $(BUILD)/mero_<version>_<arch>.deb
# make check-package - check that package as CI does (file lists, hardening, lintian, rebuilds)
# make bench   - build and run the benchmarks
# make fuzz    - build the fuzz targets with clang and run each for FUZZ_SECONDS
# make e2e-terminals - one dialogue in tmux, GNU screen, and xterm, st and rxvt-unicode on Xvfb
# make cross-test ARCH=s390x - build for another Debian architecture, test under qemu-user
# make lint    - clang-tidy and cppcheck over src/, failing on any finding

# A build/ that another user made (root, through make test) cannot be
# written: then this user builds in a folder of their own beside it.
ifeq ($(origin BUILD),undefined)
  BUILD := $(shell if [ -e build ] && [ ! -w build ]; then echo build-$$(id -un); else echo build; fi)
  ifneq ($(BUILD),build)
    $(info build/ belongs to another user: building in $(BUILD)/)
  endif
endif
BUILD_TYPE  ?= RelWithDebInfo
CMAKE_FLAGS ?=
PREFIX      ?= /usr/local
DESTDIR     ?=

# Building the program needs only these; the tests, the package, its checks
# and the benchmarks each need theirs besides (bash, which the completion
# tests also run, is on every Debian system).
BUILD_PACKAGES   := cmake ninja-build g++
TEST_PACKAGES    := libgtest-dev libvterm-dev pkg-config locales strace zsh fish \
                    $(if $(findstring clang,$(CMAKE_FLAGS)),clang)
DEBIAN_PACKAGES  := build-essential debhelper dpkg-dev
CHECK_PACKAGES   := file lintian mandoc man-db devscripts autopkgtest
BENCH_PACKAGES   := libbenchmark-dev valgrind
LINT_PACKAGES    := clang-tidy cppcheck
PACKAGES         := $(BUILD_PACKAGES) $(TEST_PACKAGES) $(DEBIAN_PACKAGES) $(CHECK_PACKAGES) \
                    $(BENCH_PACKAGES)
# libFuzzer's runtime comes with clang's runtime libraries.
FUZZ_PACKAGES    := $(BUILD_PACKAGES) $(TEST_PACKAGES) clang libclang-rt-dev
# The real terminals of e2e-terminals, the virtual X server they run on, its
# window manager, real key events and a screenshot of a failure.
TERMINAL_PACKAGES := $(BUILD_PACKAGES) tmux screen xvfb openbox xterm stterm rxvt-unicode \
                     xdotool xsel imagemagick x11-apps
FUZZ_BUILD       ?= build-fuzz
FUZZ_SECONDS     ?= 60

# Whether configure switches the tests on (ON), off (OFF), or keeps what an
# existing build directory has (empty; a new one then gets none).
TESTING ?=

.PHONY: run test install uninstall package check-package bench fuzz e2e-terminals build program configure deps clean

run: PACKAGES := $(BUILD_PACKAGES)
run: deps program
	./$(BUILD)/mero

test: TESTING := ON
test: PACKAGES := $(BUILD_PACKAGES) $(TEST_PACKAGES)
test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $$(nproc)

# Stripped as the package strips it.
install: PACKAGES := $(BUILD_PACKAGES)
install: deps program
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip
	cmake -DPROGRAM="$(DESTDIR)$(PREFIX)/bin/mero" -P packaging/strip_program.cmake

# Removes every file the last `make install` from $(BUILD) put in place
# (cmake lists them in install_manifest.txt), and mero's doc folder.
uninstall:
	@manifest=$(BUILD)/install_manifest.txt; \
	if [ ! -f $$manifest ]; then echo "nothing to remove: no $$manifest (make install writes it)"; exit 0; fi; \
	while IFS= read -r file || [ -n "$$file" ]; do rm -fv "$$file"; done < $$manifest; \
	docs=$$(grep -m1 '/share/doc/mero/' $$manifest); \
	if [ -n "$$docs" ]; then rmdir --ignore-fail-on-non-empty "$${docs%/*}"; fi; \
	rm -f $$manifest

# Built by dpkg-buildpackage from debian/, which runs the tests too (not with
# DEB_BUILD_OPTIONS=nocheck).
package: PACKAGES := $(BUILD_PACKAGES) $(DEBIAN_PACKAGES) \
  $(if $(filter nocheck,$(DEB_BUILD_OPTIONS)),,$(TEST_PACKAGES))
package: deps
	packaging/build-package $(BUILD)

# The package in $(BUILD) as CI checks it (.ci/check-package).
check-package: PACKAGES := $(BUILD_PACKAGES) $(CHECK_PACKAGES)
check-package: deps program
	.ci/check-package $(BUILD)

# Configured again, so that a build directory made before Google Benchmark was
# installed finds it.
bench: PACKAGES := $(BUILD_PACKAGES) $(BENCH_PACKAGES) libgtest-dev libvterm-dev pkg-config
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

# A build folder copied or moved from elsewhere is configured anew: cmake
# refuses a cache made for another folder.
configure:
	@cache=$(BUILD)/CMakeCache.txt; want="$(TESTING)"; testing=""; \
	made=$$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' $$cache 2>/dev/null); \
	if [ -n "$$made" ] && [ "$$(realpath -m "$$made")" != "$$(realpath $(BUILD))" ]; then \
	  echo "$(BUILD)/ was configured in $$made: configuring it anew"; \
	  rm -rf $$cache $(BUILD)/CMakeFiles $(BUILD)/build.ninja; \
	fi; \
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
	    echo "missing packages:$$missing"; \
	    echo "install them with: sudo apt-get install$$missing (or run make as root)"; exit 1; \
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
