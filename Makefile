# Orvo: a screen reader for DOS.
#   make test   installs what is missing, builds both targets, runs every test
#   make dos    builds build/dos/ORVO.COM
#   make run    builds ORVO.COM and runs it in DOSBox, showing what it speaks
#   make bench-voice  speed figures of orvo-voice, the software synthesizer
BUILD ?= build
HOST := $(BUILD)/host
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all host dos test run deps freestanding clean bench-voice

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

# The DOSBox runs go last and one at a time: keys typed with fixed delays
# are safest with nothing else competing for the processor.
test: host freestanding dos
	cd $(HOST) && ctest --output-on-failure -j $(JOBS) -LE dosbox
	cd $(HOST) && ctest --output-on-failure -L dosbox

run: dos
	@sh e2e/run_demo.sh $(BUILD)/dos/ORVO.COM

# Speed figures of orvo-voice, from an optimised build (not part of make test).
bench-voice: deps
	cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD)/bench -j $(JOBS) --target voice_bench
	$(BUILD)/bench/voice/voice_bench

clean:
	rm -rf $(BUILD)
