# Orvo: a screen reader for DOS.
#   make test   installs what is missing, builds both targets, runs every test
#               (the host suite also under ASan+UBSan, in $(BUILD)/asan)
#   make dos    builds build/dos/ORVO.COM
#   make run    builds both and runs ORVO in DOSBox, speaking through orvo-voice
#   make bench  instructions the resident program costs on DOS (into README)
#   make bench-voice  speed figures of orvo-voice, the software synthesizer
#   make test-time    make test timed on a fresh clone of HEAD (into README)
#   make soak   random events with invariants checked (SOAK_EVENTS, SOAK_SEED),
#               then random keys in DOSBox (DOSBOX_SOAK_MINUTES)
#   make layers the folder-order check (make test runs it)
#   make fuzz   each fuzz target for FUZZ_SECONDS (clang, libFuzzer, ASan+UBSan)
#   make install  the host tools, man pages and DOS files (PREFIX, DESTDIR)
#   make dist   the ZIP for DOS users: $(BUILD)/dist/ORVOnnn.ZIP
#   make deb    the Debian package of the host side: $(BUILD)/packages
BUILD ?= build
HOST := $(BUILD)/host
ASAN := $(BUILD)/asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Each build runs with its own -j: MAKEFLAGS is cleared so that it neither
# takes nor warns about the jobserver of a make running it beside others.
SOLO := MAKEFLAGS=

.PHONY: all host dos test run bench bench-voice deps freestanding layers clean sanitized sanitized-suite soak release fuzz \
  install dist deb readme-version

all: host dos

deps:
	@sh tools/install_deps.sh

host: deps
	@sh tools/configure.sh $(HOST) -DCMAKE_BUILD_TYPE=Debug
	$(SOLO) cmake --build $(HOST) -j $(JOBS)

# Every resident source must compile as freestanding 16-bit code.
freestanding: deps
	@sh tools/check_freestanding.sh $(BUILD)/freestanding

# The resident folders stack one way, lowest first: platform, speech, review,
# windows, files, core; no include goes up, none into a host tool.
layers:
	@python3 tools/check_layers.py

dos: deps
	@$(SOLO) $(MAKE) --no-print-directory -j $(JOBS) -f platform/dos/dos.mk BUILD=$(BUILD)

# The DOS build without the shipped configurations (made by the host build's
# tool), so that it can go beside the host build.
.PHONY: dos-programs
dos-programs: deps
	@$(SOLO) $(MAKE) --no-print-directory -j $(JOBS) -f platform/dos/dos.mk BUILD=$(BUILD) programs

# DOSBox in real mode waits more than it computes (a run keeps about a fifth
# of a core busy): two runs a core, at least 2, at most 30. Text is typed a
# few letters at a time, so that a run held up for a moment by the builds
# beside it keeps every key.
DOSBOX_JOBS ?= $(shell n=$$(( $(JOBS) * 2 )); [ $$n -lt 2 ] && n=2; [ $$n -gt 30 ] && n=30; echo $$n)

# What the DOSBox runs take from the host build: the configurations' tool
# (make dos runs it) and the voice. Built first, so that the runs start
# while the rest of the host build goes on.
DOSBOX_NEEDS := orvo-cfg orvo-voice
.PHONY: host-for-dosbox
host-for-dosbox: deps
	@sh tools/configure.sh $(HOST) -DCMAKE_BUILD_TYPE=Debug
	$(SOLO) cmake --build $(HOST) -j $(JOBS) --target $(DOSBOX_NEEDS)

# The rest of the host build, in the folder host-for-dosbox configured; not
# configured again: CMake then writes voice/voice_def.inc afresh and
# orvo-voice is linked anew, under the DOSBox runs that start it.
.PHONY: host-rest
host-rest: deps
	$(SOLO) cmake --build $(HOST) -j $(JOBS)

# The host suite again under ASan and UBSan (guard zones on resident data
# too), every report fatal.
sanitized: deps
	@sh tools/configure.sh $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DORVO_SANITIZE=ON
	$(SOLO) cmake --build $(ASAN) -j $(JOBS)

sanitized-suite: sanitized
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS) -LE 'dosbox|package'

# The sanitized suite is built and run from the start beside all the rest,
# a little lower in priority than the builds that the DOSBox runs wait for;
# its output is kept in $(BUILD)/sanitized.log and shown when it fails. The
# DOSBox runs (each on a display and port of its own, the longest first)
# start as soon as the DOS build and what they take from the host build are
# there, their output kept in $(BUILD)/dosbox.log and shown when they end.
# The rest of the host build and the two source checks go beside them at the
# lowest priority (they have time until the longest run ends, the sanitized
# build has not), then the host suite, a little lower than DOSBox.
test: deps
	@mkdir -p $(BUILD); \
	nice -n 5 $(MAKE) --no-print-directory sanitized-suite >$(BUILD)/sanitized.log 2>&1 & sanitized=$$!; \
	status=0; \
	$(MAKE) --no-print-directory -j 2 host-for-dosbox dos-programs && \
	  $(MAKE) --no-print-directory dos || status=1; \
	if [ $$status = 0 ]; then \
	  echo "DOSBox runs started, $(DOSBOX_JOBS) at a time (log: $(BUILD)/dosbox.log)"; \
	  (cd $(HOST) && ctest --output-on-failure -j $(DOSBOX_JOBS) -L dosbox; s=$$?; \
	    echo "DOSBox runs' processor time, user and system (second line):"; times; exit $$s) >$(BUILD)/dosbox.log 2>&1 & dosbox=$$!; \
	  if nice -n 10 $(MAKE) --no-print-directory -j 3 host-rest freestanding layers; then \
	    if (cd $(HOST) && nice -n 5 ctest --output-on-failure -j $(JOBS) -LE dosbox) >$(BUILD)/host-suite.log 2>&1; then \
	      echo "host suite: $$(grep 'tests passed' $(BUILD)/host-suite.log)"; \
	    else \
	      cat $(BUILD)/host-suite.log; echo "host suite FAILED (log: $(BUILD)/host-suite.log)"; status=1; \
	    fi; \
	  else \
	    status=1; \
	  fi; \
	  wait $$dosbox || status=1; \
	  cat $(BUILD)/dosbox.log; \
	fi; \
	if wait $$sanitized; then \
	  echo "sanitized suite (ASan+UBSan): $$(grep 'tests passed' $(BUILD)/sanitized.log)"; \
	else \
	  cat $(BUILD)/sanitized.log; echo "sanitized suite (ASan+UBSan) FAILED (log: $(BUILD)/sanitized.log)"; status=1; \
	fi; \
	exit $$status

# An optimised host build for the long runs.
RELEASE := $(BUILD)/release
release: deps
	@sh tools/configure.sh $(RELEASE) -DCMAKE_BUILD_TYPE=Release
	$(SOLO) cmake --build $(RELEASE) -j $(JOBS) --target orvo-soak

SOAK_EVENTS ?= 1000000
SOAK_SEED ?= 1
# Then random keys typed into ORVO in DOSBox at a human's speed, DOS checked
# every minute; the keys are kept as a scenario file that replays them.
DOSBOX_SOAK_MINUTES ?= 3
soak: release dos-programs
	$(RELEASE)/soak/orvo-soak --seed $(SOAK_SEED) --events $(SOAK_EVENTS)
	python3 e2e/dosbox_soak.py $(BUILD)/dos --minutes $(DOSBOX_SOAK_MINUTES) --seed $(SOAK_SEED) \
	  --log $(BUILD)/dosbox-soak-$(SOAK_SEED).scn

# Fuzz targets (fuzz/), built with clang in their own directory; each for
# FUZZ_SECONDS, or to FUZZ_RUNS executions in FUZZ_JOBS processes.
FUZZ := $(BUILD)/fuzz
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?=
FUZZ_JOBS ?= 1
fuzz: deps
	CC=clang CXX=clang++ sh tools/configure.sh $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_FUZZ=ON
	$(SOLO) cmake --build $(FUZZ) -j $(JOBS) --target fuzz_seeds $$(sed -n 's/^orvo_fuzz_target(\([a-z_0-9]*\).*/fuzz_\1/p' fuzz/CMakeLists.txt)
	FUZZ_RUNS=$(FUZZ_RUNS) FUZZ_JOBS=$(FUZZ_JOBS) sh fuzz/run_fuzz.sh $(FUZZ) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# A figures table in fuzz/README.md (the block FUZZ_BLOCK: fuzz for the long
# runs, fuzz-rates for the one-minute ones), read from the logs of the runs
# in FUZZ_LOGS (a directory holding logs/ and findings/ as make fuzz leaves
# them).
FUZZ_LOGS ?= $(FUZZ)
FUZZ_BLOCK ?= fuzz
.PHONY: fuzz-figures
fuzz-figures:
	python3 fuzz/figures.py $(FUZZ_LOGS) --table | python3 tools/readme_block.py $(FUZZ_BLOCK) fuzz/README.md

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
	@sh tools/configure.sh $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release
	$(SOLO) cmake --build $(BUILD)/bench -j $(JOBS) --target voice_bench
	$(BUILD)/bench/voice/voice_bench --benchmark_color=false > $(BUILD)/bench/voice.txt
	sed -n '/^orvo-voice figures/,$$s/^/    /p' $(BUILD)/bench/voice.txt > $(BUILD)/bench/voice-figures.txt
	python3 tools/readme_block.py voice README.md < $(BUILD)/bench/voice-figures.txt

# make test timed on a fresh clone of the committed HEAD, as CI runs it
# (TEST_TIME_RUNS runs, default 1); the figures go into the README.
TEST_TIME_RUNS ?= 1
.PHONY: test-time
test-time:
	@mkdir -p $(BUILD)
	python3 tools/time_clean_test.py . $(TEST_TIME_RUNS) > $(BUILD)/test-time.txt
	python3 tools/readme_block.py test-time README.md < $(BUILD)/test-time.txt

# The version is VERSION's; the README's paragraph on it is written from there.
VERSION := $(shell cat VERSION)
readme-version:
	python3 tools/check_package.py version-block . | python3 tools/readme_block.py version README.md

# What is installed and packaged comes from an optimised build of the tools
# it holds, with the DOS build's files beside them.
PREFIX ?= /usr/local
INSTALLED := orvo-voice orvo-cfg shipped_configurations man_pages
.PHONY: installed-tools
installed-tools: deps
	@sh tools/configure.sh $(RELEASE) -DCMAKE_BUILD_TYPE=Release
	$(SOLO) cmake --build $(RELEASE) -j $(JOBS) --target $(INSTALLED)

install: installed-tools dos
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE) --prefix "$(PREFIX)" --strip

# The ZIP's dates are the last commit's, so that it is the same from build to
# build of one commit.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)
dist: dos
	SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) python3 tools/make_dist.py $(BUILD)/dos . $(BUILD)/dist/ORVO$(subst .,,$(VERSION)).ZIP

deb: installed-tools dos
	cd $(RELEASE) && cpack -G DEB -B "$(abspath $(BUILD))/packages"
	rm -rf $(BUILD)/packages/_CPack_Packages

clean:
	rm -rf $(BUILD)
