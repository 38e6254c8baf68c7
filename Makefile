# `make` builds the program; `make run` builds it and starts it; `make test`
# builds everything and runs every test. The configurations are the presets
# of CMakePresets.json.
BUILD := build
RELEASE_BUILD := build-release
# The Debian package is built here and left here.
DEB_BUILD := build-deb

# Where `make install` copies the program and its manual page; DESTDIR stages it.
PREFIX ?= /usr/local

.PHONY: all run test clean fuzz install uninstall deb bench

all:
	@scripts/install-deps
	cmake --preset release -B $(RELEASE_BUILD)
	cmake --build $(RELEASE_BUILD)

run:
	@scripts/install-deps
	cmake --preset debug -B $(BUILD) -DMKBOOK_TESTS=OFF
	cmake --build $(BUILD) --target mkbook
	@$(BUILD)/mkbook

test:
	@scripts/install-deps test
	cmake --preset debug -B $(BUILD)
	cmake --build $(BUILD)
	@scripts/run-tests $(BUILD)

# Each fuzz target for FUZZ_SECONDS over a copy of its seed corpus, in build-fuzz.
FUZZ_SECONDS := 60
fuzz:
	@scripts/install-deps fuzz
	BUILD=build-fuzz fuzz/run-brief.sh $(FUZZ_SECONDS)

# Copies what `make` built, stripped as the package's program is, and keeps
# the install's record with it, in PREFIX/share/mkbook (scripts/install-files).
# Run as root (`make && sudo make install`) in a tree that root does not own,
# it builds nothing: a build as root would leave root-owned files in the tree.
install uninstall: export PREFIX := $(PREFIX)
install uninstall: export DESTDIR := $(DESTDIR)
install:
	@scripts/install-files check
	@if [ "$$(id -u)" -ne 0 ] || [ "$$(stat -c %u .)" -eq 0 ]; then \
	  $(MAKE) --no-print-directory all; \
	elif ! ninja -C $(RELEASE_BUILD) -n 2>/dev/null | grep -qx 'ninja: no work to do.'; then \
	  echo "install: build the program first, as $$(stat -c %U .): make" >&2; exit 1; \
	fi
	@scripts/install-files install $(RELEASE_BUILD)

# Removes what `make install` put under PREFIX (and DESTDIR), as its record
# there lists it, whatever this tree holds now.
uninstall:
	@scripts/install-files uninstall

# Debian's build flags (hardening and link-time optimisation included) as a
# Debian package build uses them.
deb:
	@scripts/install-deps deb
	export DEB_BUILD_MAINT_OPTIONS="hardening=+all optimize=+lto"; \
	cmake --preset deb -B $(DEB_BUILD) \
	  "-DCMAKE_CXX_FLAGS=$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(DEB_BUILD)
	cd $(DEB_BUILD) && cpack -G DEB

# The benchmarks against `cat` of the program's own bytes in a raw pseudo-terminal, the floor
# programs, `cat` and `split`, in build-bench (release: -O2, NDEBUG); BENCH_REPETITIONS rounds,
# the contenders of a case taking turns in each, medians of the rounds' own ratios shown.
BENCH_BUILD := build-bench
BENCH_REPETITIONS := 15
bench:
	@scripts/install-deps
	cmake --preset bench -B $(BENCH_BUILD)
	cmake --build $(BENCH_BUILD) --target mkbook_bench
	$(BENCH_BUILD)/bench/mkbook_bench $(BENCH_REPETITIONS)

# Every build folder.
clean:
	rm -rf build build-*
