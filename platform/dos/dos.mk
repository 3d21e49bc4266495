# The DOS build: ORVO.COM from the resident sources and platform/dos, with the
# system g++ -m16 and ld. Called by the top-level Makefile as
#   make -f platform/dos/dos.mk BUILD=build
# Also builds the DOS programs the DOSBox tests run (e2e/*.cpp).
BUILD ?= build
OUT := $(BUILD)/dos
OBJ := $(OUT)/obj

CXX := g++
# -Oz without the inlining of small functions is the smallest resident image
# the compiler gives here (about 400 bytes below -Os); a spoken cell costs
# the same and a tick a little more, within its bound (make bench). -Oz
# keeps a frame pointer in every function; without it the image is about
# 1,400 bytes smaller. Tuned for the 486 and without moving loop-invariant
# loads out of loops it is 180 bytes smaller again, at the same cost. Small
# structures (a cursor position, a far pointer) come back in registers, not
# through memory the caller passes. A condition of several tests is a run
# of jumps, not flags set and combined (80 bytes less, and a little faster).
# No block is copied to save or thread a jump, and like blocks are left to
# the later merge of common tails: 270 bytes less, a spoken cell 6
# instructions more.
LD := ld
OBJCOPY := objcopy
CXXFLAGS := -m16 -march=i386 -mregparm=3 -mpreferred-stack-boundary=2 -malign-data=abi -flto -ffat-lto-objects -Oz -fno-inline-small-functions -fno-inline-functions -fomit-frame-pointer -mtune=i486 -fno-tree-loop-im -freg-struct-return --param logical-op-non-short-circuit=0 \
  --param max-grow-copy-bb-insns=0 --param max-jump-thread-duplication-stmts=0 --param max-tail-merge-comparisons=0 \
  -std=c++17 -ffreestanding -fno-exceptions -fno-rtti \
  -fno-asynchronous-unwind-tables -fno-pic -fno-stack-protector \
  -fno-threadsafe-statics -nostdlib -Wall -Wextra -Werror \
  -ffunction-sections -fdata-sections -I. -Iplatform/dos
# The review-mode reserve kept above the data; the start's own code goes
# above it.
STACK_RESERVE := $(shell sh platform/dos/size_report.sh --reserve)
LDFLAGS := -m elf_i386 -T platform/dos/orvo.ld --gc-sections --no-warn-rwx-segments \
  --oformat elf32-i386 --defsym=orvo_stack_reserve=$(STACK_RESERVE)
# ORVO.COM is linked through the compiler so that link-time optimisation
# sees the whole program.
LTO_LDFLAGS := -no-pie -Wl,-m,elf_i386 -Wl,-T,platform/dos/orvo.ld -Wl,--gc-sections \
  -Wl,--no-warn-rwx-segments -Wl,--oformat,elf32-i386 -Wl,--build-id=none \
  -Wl,--defsym=orvo_stack_reserve=$(STACK_RESERVE)

RESIDENT_SRC := $(wildcard platform/*.cpp core/*.cpp speech/*.cpp review/*.cpp windows/*.cpp files/*.cpp)
COMMON_SRC := $(wildcard platform/*.cpp)
# The timer entry with its quiet-tick path reads ORVO's own variables: ORVO.COM
# alone links it.
ORVO_ONLY_SRC := platform/dos/timer_entry.S
DOS_SRC := $(filter-out $(ORVO_ONLY_SRC),$(wildcard platform/dos/*.cpp platform/dos/*.S))
E2E_PROGRAMS := PCHECK BENCH GUARD WATCH NEST

obj_of = $(patsubst %,$(OBJ)/%.o,$(1))
RESIDENT_OBJ := $(call obj_of,$(RESIDENT_SRC))
COMMON_OBJ := $(call obj_of,$(COMMON_SRC))
DOS_OBJ := $(call obj_of,$(DOS_SRC))
ORVO_ONLY_OBJ := $(call obj_of,$(ORVO_ONLY_SRC))

.PHONY: all e2e size programs
.DELETE_ON_ERROR:

# Synthesizer definitions ship beside the program, each with a configuration
# made from it by the host tool (ORVO LITETALK 1 loads LITETALK.CFG).
HOST := $(BUILD)/host
CFG_TOOL := $(HOST)/orvo-cfg
SYNTH_DEFS := $(wildcard synths/*.DEF)
SHIPPED := $(patsubst synths/%,$(OUT)/%,$(SYNTH_DEFS)) $(patsubst synths/%.DEF,$(OUT)/%.CFG,$(SYNTH_DEFS))

all: programs $(SHIPPED)

# All but the configurations, which need the host build's orvo-cfg: this
# part can be built beside the host build.
programs: size e2e $(OUT)/ORVO.HLP

# The report on every make, the check (which deletes ORVO.COM when it fails)
# on every link.
size: $(OUT)/ORVO.COM
	@sh platform/dos/size_report.sh $(OUT)/ORVO.elf $(OUT)/ORVO.bin

e2e: $(patsubst %,$(OUT)/%.COM,$(E2E_PROGRAMS))

# Objects follow this file too: a changed flag must not leave objects of two
# calling conventions side by side.
$(OBJ)/%.cpp.o: %.cpp platform/dos/dos.mk
	@mkdir -p $(dir $@)
	@echo "  CXX $<"
	@$(CXX) $(CXXFLAGS) -MMD -MP -c $< -o $@

$(OBJ)/%.S.o: %.S platform/dos/dos.mk
	@mkdir -p $(dir $@)
	@echo "  AS  $<"
	@$(CXX) $(CXXFLAGS) -MMD -MP -c $< -o $@

$(OUT)/ORVO.elf: $(DOS_OBJ) $(ORVO_ONLY_OBJ) $(RESIDENT_OBJ) platform/dos/orvo.ld
	@echo "  LD  $@"
	@$(CXX) $(CXXFLAGS) $(LTO_LDFLAGS) -Wl,-Map,$(OUT)/ORVO.map -o $@ $(DOS_OBJ) $(ORVO_ONLY_OBJ) $(RESIDENT_OBJ)

# The DOSBox test program: the platform alone, with its own handlers.
$(OUT)/PCHECK.elf: $(OBJ)/e2e/platform_check.cpp.o $(DOS_OBJ) $(COMMON_OBJ) platform/dos/orvo.ld
	@echo "  LD  $@"
	@$(LD) $(LDFLAGS) -o $@ $(DOS_OBJ) $(COMMON_OBJ) $<

# The benchmark program: the platform alone as well.
$(OUT)/BENCH.elf: $(OBJ)/e2e/bench.cpp.o $(DOS_OBJ) $(COMMON_OBJ) platform/dos/orvo.ld
	@echo "  LD  $@"
	@$(LD) $(LDFLAGS) -o $@ $(DOS_OBJ) $(COMMON_OBJ) $<

# The image with an MZ header that asks for just the memory it uses (so LH
# can load it high); the size report reads the image.
$(OUT)/ORVO.COM: $(OUT)/ORVO.elf platform/dos/size_report.sh platform/dos/exe_header.py \
  platform/dos/check_start_only.py platform/dos/check_brought_in.py
	@$(OBJCOPY) -O binary $< $(OUT)/ORVO.bin
	@sh platform/dos/size_report.sh $< $(OUT)/ORVO.bin >/dev/null
	@python3 platform/dos/check_start_only.py $<
	@python3 platform/dos/check_brought_in.py $<
	@python3 platform/dos/exe_header.py $< $(OUT)/ORVO.bin $@ \
	  $(STACK_RESERVE) $$(awk '$$2 == "DOS_STARTUP_STACK" { print $$3 }' platform/dos/dos_layout.h)

# A program loaded after ORVO that checks the memory past ORVO's block.
$(OUT)/GUARD.elf: $(OBJ)/e2e/stack_guard.cpp.o $(DOS_OBJ) $(COMMON_OBJ) platform/dos/orvo.ld
	@echo "  LD  $@"
	@$(LD) $(LDFLAGS) -o $@ $(DOS_OBJ) $(COMMON_OBJ) $<

# A resident program in front of the BIOS serial service that marks NUL
# requests.
$(OUT)/WATCH.elf: $(OBJ)/e2e/serial_watch.cpp.o $(DOS_OBJ) $(COMMON_OBJ) platform/dos/orvo.ld
	@echo "  LD  $@"
	@$(LD) $(LDFLAGS) -o $@ $(DOS_OBJ) $(COMMON_OBJ) $<

# A resident program in front of the BIOS disk service that calls other
# services from inside it and watches the stack it was called on.
$(OUT)/NEST.elf: $(OBJ)/e2e/nest_check.cpp.o $(DOS_OBJ) $(COMMON_OBJ) platform/dos/orvo.ld
	@echo "  LD  $@"
	@$(LD) $(LDFLAGS) -o $@ $(DOS_OBJ) $(COMMON_OBJ) $<

# The help file ships beside the program.
$(OUT)/ORVO.HLP: help/orvo.hlp
	@cp $< $@

$(OUT)/%.DEF: synths/%.DEF
	@mkdir -p $(OUT)
	@cp $< $@

$(OUT)/%.CFG: synths/%.DEF $(CFG_TOOL)
	@mkdir -p $(OUT)
	@echo "  CFG $@"
	@$(CFG_TOOL) build --definition $< --new-text on -o $@

# The tool is the host build's: brought up to date on every make.
.PHONY: cfg_tool_always
$(CFG_TOOL): cfg_tool_always
	@test -f $(HOST)/CMakeCache.txt || sh tools/configure.sh $(HOST) -DCMAKE_BUILD_TYPE=Debug
	@MAKEFLAGS= cmake --build $(HOST) --target orvo-cfg >/dev/null

$(OUT)/%.COM: $(OUT)/%.elf
	@$(OBJCOPY) -O binary $< $@

-include $(shell find $(OBJ) -name '*.d' 2>/dev/null)
