# The two commands of the README: `make test` and `make play`.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: test play build bootstrap asan tsan fuzz bench bench-numbers format clean

bootstrap:
	@scripts/bootstrap

$(BUILD)/CMakeCache.txt:
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: bootstrap $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

play: build
	@if [ -x $(BUILD)/tierlane ]; then scripts/play $(BUILD)/tierlane $(ARGS); \
	 else echo "The game is not built yet: only the engine and the library exist so far."; fi

asan: bootstrap
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTIERLANE_SANITIZE=address >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

tsan: bootstrap
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTIERLANE_SANITIZE=thread >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -L tsan

# The libFuzzer targets of fuzz/, built with clang (ASan + UBSan) into build-fuzz/: each replays
# its stored inputs, then fuzzes for FUZZ_SECONDS (default 60).
fuzz:
	@scripts/fuzz

bench: bootstrap
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIERLANE_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)

# InfiniteFloat beside its bench-only peer library, pinned to one core (BENCH_CPU=N).
bench-numbers: bootstrap
	@scripts/bench-infinite-float

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-asan build-tsan build-bench build-fuzz
