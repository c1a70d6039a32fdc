# The two commands of the README: `make run` and `make test`. Both start by installing
# whatever is missing (scripts/setup.sh), so a fresh Debian machine needs nothing else.
.PHONY: setup build build-linux build-windows run check test bench bench-pages clean dist fuzz

JOBS ?= $(shell nproc)

setup:
	@scripts/setup.sh

build-linux: setup
	cmake --preset linux >/dev/null
	cmake --build --preset linux -j $(JOBS)

# Needs the MinGW cross compiler, which scripts/setup.sh installs.
build-windows: setup
	@if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then \
	  cmake --preset windows >/dev/null && cmake --build --preset windows -j $(JOBS); \
	else \
	  echo "build-windows: x86_64-w64-mingw32-g++-posix is missing; run scripts/setup.sh" >&2; exit 1; \
	fi

# Leaves build/shopmora and build-windows/shopmora.exe.
build: build-linux build-windows

# Linux has no LOCALAPPDATA; without one the browser profile would land in the working directory.
run: setup
	cmake --preset linux >/dev/null
	cmake --build --preset linux -j $(JOBS) --target shopmora
	LOCALAPPDATA="$${LOCALAPPDATA:-$$HOME/.local/share}" ./build/shopmora

test: build
	@scripts/test.sh

# The inner loop while working: the Linux build, unit and lifecycle tests, the quick browser specs.
check: setup
	@scripts/check.sh

# Load comparison with lighttpd and nginx (installs them and wrk first); see bench/run.sh.
bench:
	@scripts/setup.sh bench
	cmake --preset linux >/dev/null
	cmake --build --preset linux -j $(JOBS) --target shopmora shopmora-bench-server shopmora-probe fake_browser
	bench/run.sh
	@$(MAKE) --no-print-directory bench-pages

# Page benchmark: the real launcher and Chromium with a heavy shop in storage; see bench/pages.js.
bench-pages:
	@scripts/setup.sh
	cmake --preset linux >/dev/null
	cmake --build --preset linux -j $(JOBS) --target shopmora
	flock /tmp/shopmora-19743.lock node bench/pages.js

# dist/: the Windows setup, the portable zip and SHA256SUMS (see packaging/dist.sh).
dist: build-windows
	packaging/dist.sh

# Exploration with the libFuzzer targets (preset asan), one after another, FUZZ_SECONDS each;
# FUZZ_TARGETS picks some of them (fuzz_answer fuzz_urlpath fuzz_byterange fuzz_session). `make test`
# only replays the committed inputs. See fuzz/run.sh.
FUZZ_SECONDS ?= 600
fuzz: setup
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS) --target fuzz_answer fuzz_urlpath fuzz_byterange fuzz_session
	fuzz/run.sh $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf build build-windows build-asan build-tsan dist
