# Orvo: a screen reader for DOS.
#   make test   installs what is missing, builds both targets, runs every test
#               (the host suite also under ASan+UBSan, in $(BUILD)/asan)
#   make dos    builds build/dos/ORVO.COM
#   make run    builds ORVO.COM and runs it in DOSBox, showing what it speaks
#   make soak   random events with invariants checked (SOAK_EVENTS, SOAK_SEED)
#   make fuzz   each fuzz target for FUZZ_SECONDS (clang, libFuzzer, ASan+UBSan)
BUILD ?= build
HOST := $(BUILD)/host
ASAN := $(BUILD)/asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all host dos test run deps freestanding clean sanitized sanitized-suite soak release fuzz

all: host dos

deps:
	@sh tools/install_deps.sh

host: deps
	cmake -S . -B $(HOST) -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build $(HOST) -j $(JOBS)

# Every resident source must compile as freestanding 16-bit code.
freestanding: deps
	@sh tools/check_freestanding.sh $(BUILD)/freestanding

dos: deps
	@$(MAKE) --no-print-directory -f platform/dos/dos.mk BUILD=$(BUILD)

# The host suite again under ASan and UBSan (guard zones on resident data
# too), every report fatal.
sanitized: deps
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DORVO_SANITIZE=ON >/dev/null
	cmake --build $(ASAN) -j $(JOBS)

sanitized-suite: sanitized
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS) -LE dosbox

# The sanitized suite is built and run beside the DOS build and the host
# suite, its output kept in $(BUILD)/sanitized.log and shown when it fails.
# The DOSBox runs go last and one at a time: keys typed with fixed delays
# are safest with nothing else competing for the processor.
test: host freestanding
	@mkdir -p $(BUILD); \
	$(MAKE) --no-print-directory sanitized-suite >$(BUILD)/sanitized.log 2>&1 & sanitized=$$!; \
	status=0; \
	$(MAKE) --no-print-directory dos && (cd $(HOST) && ctest --output-on-failure -j $(JOBS) -LE dosbox) || status=1; \
	if wait $$sanitized; then \
	  echo "sanitized suite (ASan+UBSan): $$(grep 'tests passed' $(BUILD)/sanitized.log)"; \
	else \
	  cat $(BUILD)/sanitized.log; echo "sanitized suite (ASan+UBSan) FAILED (log: $(BUILD)/sanitized.log)"; status=1; \
	fi; \
	exit $$status
	cd $(HOST) && ctest --output-on-failure -L dosbox

# An optimised host build for the long runs.
RELEASE := $(BUILD)/release
release: deps
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(RELEASE) -j $(JOBS) --target orvo-soak

SOAK_EVENTS ?= 1000000
SOAK_SEED ?= 1
soak: release
	$(RELEASE)/soak/orvo-soak --seed $(SOAK_SEED) --events $(SOAK_EVENTS)

# Fuzz targets (fuzz/), built with clang in their own directory.
FUZZ := $(BUILD)/fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_FUZZ=ON >/dev/null
	cmake --build $(FUZZ) -j $(JOBS) --target fuzz_seeds $$(sed -n 's/^orvo_fuzz_target(\(.*\))/fuzz_\1/p' fuzz/CMakeLists.txt)
	sh fuzz/run_fuzz.sh $(FUZZ) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

run: dos
	@sh e2e/run_demo.sh $(BUILD)/dos/ORVO.COM

clean:
	rm -rf $(BUILD)
