# Thin wrapper over CMake; both targets install what is missing first.
JOBS ?= $(shell nproc)
RUN_DIR := build/release
TEST_DIR := build/test
PREFIX ?= /usr/local
PACKAGE_DIR := build/package
BENCH_DIR := build/bench
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 300

.PHONY: run test build install package bench fuzz setup format clean

run: setup
	cmake -S . -B $(RUN_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RUN_DIR) -j $(JOBS) --target velmora
	$(RUN_DIR)/velmora --demo $(ARGS)

test: setup
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=15

build:
	cmake -S . -B $(RUN_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RUN_DIR) -j $(JOBS)

install: setup
	cmake -S . -B $(RUN_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RUN_DIR) -j $(JOBS) --target velmora
	cmake --install $(RUN_DIR) --prefix $(PREFIX)

package: setup
	cmake -S . -B $(RUN_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RUN_DIR) -j $(JOBS) --target velmora
	cd $(RUN_DIR) && cpack -B $(CURDIR)/$(PACKAGE_DIR)

# The in-process benchmarks, then the release binary against shell anchors (scripts/bench).
bench: setup
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS) --target velmora benches
	for b in $(BENCH_DIR)/bench/*_bench; do VELMORA_BENCH_DEVICES=$(BENCH_DIR)/devices $$b || exit 1; done
	scripts/bench $(BENCH_DIR)/velmora --work $(BENCH_DIR)/devices $(BENCH_ARGS)

# Every fuzz target over its seeds, then fuzzing for FUZZ_SECONDS each, all at once.
fuzz: setup
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVELMORA_FUZZ=ON -DVELMORA_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	cd $(FUZZ_DIR) && ctest -L fuzz --output-on-failure -j $(JOBS)

setup:
	@scripts/setup

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
