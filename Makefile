# `make` builds the program; `make run` builds it and starts it; `make test`
# builds everything and runs every test. The configurations are the presets
# of CMakePresets.json.
BUILD := build
RELEASE_BUILD := build-release
# The Debian package is built here and left here; make deb empties it first.
override DEB_BUILD := build-deb

# Where `make install` copies the program and its manual page; DESTDIR stages it.
PREFIX ?= /usr/local

.PHONY: all run test clean fuzz install uninstall deb check-deb bench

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

# The Debian package, as the archive builds it: dpkg-buildpackage and
# debian/rules, in a copy of the tree in $(DEB_BUILD), where the package and
# everything the build makes stay.
deb:
	@scripts/install-deps deb
	rm -rf $(DEB_BUILD)
	mkdir -p $(DEB_BUILD)/source
	tar -c --exclude-vcs --exclude=./build --exclude='./build-*' --exclude='./obj-*' \
	  --exclude=./fuzz/artifacts -f - . | tar -x -C $(DEB_BUILD)/source -f -
	cd $(DEB_BUILD)/source && dpkg-buildpackage -us -uc -b --jobs-try=auto
	@echo "The package: $$(ls $(DEB_BUILD)/mkbook_*.deb)"

# The package checked: lintian, its files and fields, and the tests of
# debian/tests run on its program. Apart from make test, which needs no
# package tool.
check-deb: deb
	@scripts/install-deps check-deb
	tests/package/check_deb.sh $(DEB_BUILD)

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

# Every build folder: build, the package's, and each build-* that CMake made
# (a preset's, the CI's); a folder or file of another kind named build-* stays.
clean:
	rm -rf build $(DEB_BUILD)
	@for folder in build-*; do \
	  if [ -f "$$folder/CMakeCache.txt" ] && [ ! -L "$$folder" ]; then echo "rm -rf $$folder"; rm -rf -- "$$folder"; fi; \
	done
