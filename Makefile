# Orvo: a screen reader for DOS.
#   make test   installs what is missing, builds both targets, runs every test
#   make dos    builds build/dos/ORVO.COM
#   make run    builds both and runs ORVO in DOSBox, speaking through orvo-voice
#   make bench  instructions the resident program costs on DOS (into README)
#   make bench-voice  speed figures of orvo-voice, the software synthesizer
BUILD ?= build
HOST := $(BUILD)/host
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all host dos test run bench bench-voice deps freestanding clean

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

# The DOSBox runs go last, each on a display and port of its own; one for
# every two cores, so that each DOSBox keeps a core while keys are typed.
DOSBOX_JOBS ?= $(shell n=$$(( $(JOBS) / 2 )); [ $$n -lt 1 ] && n=1; [ $$n -gt 6 ] && n=6; echo $$n)

test: host freestanding dos
	cd $(HOST) && ctest --output-on-failure -j $(JOBS) -LE dosbox
	cd $(HOST) && ctest --output-on-failure -j $(DOSBOX_JOBS) -L dosbox

run: host dos
	@sh e2e/run_demo.sh $(BUILD)

# Instructions ORVO costs on DOS (DOSBox counting one instruction a cycle);
# the table also goes into the README.
bench: dos
	python3 e2e/bench.py $(BUILD)/dos > $(BUILD)/bench.txt
	python3 tools/readme_block.py bench README.md < $(BUILD)/bench.txt

# Speed figures of orvo-voice, from an optimised build (not part of make
# test); they also go into the README.
bench-voice: deps
	cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD)/bench -j $(JOBS) --target voice_bench
	$(BUILD)/bench/voice/voice_bench --benchmark_color=false > $(BUILD)/bench/voice.txt
	sed -n '/^orvo-voice figures/,$$s/^/    /p' $(BUILD)/bench/voice.txt > $(BUILD)/bench/voice-figures.txt
	python3 tools/readme_block.py voice README.md < $(BUILD)/bench/voice-figures.txt

clean:
	rm -rf $(BUILD)
