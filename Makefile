# Orvo: a screen reader for DOS.
#   make test   installs what is missing, builds both targets, runs every test
#   make dos    builds build/dos/ORVO.COM
#   make run    builds both and runs ORVO in DOSBox, speaking through orvo-voice
BUILD ?= build
HOST := $(BUILD)/host
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all host dos test run deps freestanding clean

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

run: host dos
	@sh e2e/run_demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)
