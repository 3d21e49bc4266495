# The DOS build: ORVO.COM from the resident sources and platform/dos, with the
# system g++ -m16 and ld. Called by the top-level Makefile as
#   make -f platform/dos/dos.mk BUILD=build
# Also builds the DOS programs the DOSBox tests run (e2e/*.cpp).
BUILD ?= build
OUT := $(BUILD)/dos
OBJ := $(OUT)/obj

CXX := g++
LD := ld
OBJCOPY := objcopy
CXXFLAGS := -m16 -march=i386 -mregparm=3 -Os -std=c++17 -ffreestanding -fno-exceptions -fno-rtti \
  -fno-asynchronous-unwind-tables -fno-pic -fno-stack-protector \
  -fno-threadsafe-statics -nostdlib -Wall -Wextra -Werror \
  -ffunction-sections -fdata-sections -I. -Iplatform/dos
LDFLAGS := -m elf_i386 -T platform/dos/orvo.ld --gc-sections --no-warn-rwx-segments \
  --oformat elf32-i386

RESIDENT_SRC := $(wildcard platform/*.cpp core/*.cpp speech/*.cpp review/*.cpp windows/*.cpp files/*.cpp)
COMMON_SRC := $(wildcard platform/*.cpp)
DOS_SRC := $(wildcard platform/dos/*.cpp platform/dos/*.S)
E2E_PROGRAMS := PCHECK GUARD WATCH

obj_of = $(patsubst %,$(OBJ)/%.o,$(1))
RESIDENT_OBJ := $(call obj_of,$(RESIDENT_SRC))
COMMON_OBJ := $(call obj_of,$(COMMON_SRC))
DOS_OBJ := $(call obj_of,$(DOS_SRC))

.PHONY: all e2e size
.DELETE_ON_ERROR:

all: size e2e $(OUT)/ORVO.HLP

# The report on every make, the check (which deletes ORVO.COM when it fails)
# on every link.
size: $(OUT)/ORVO.COM
	@sh platform/dos/size_report.sh $(OUT)/ORVO.elf $<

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

$(OUT)/ORVO.elf: $(DOS_OBJ) $(RESIDENT_OBJ) platform/dos/orvo.ld
	@echo "  LD  $@"
	@$(LD) $(LDFLAGS) -Map $(OUT)/ORVO.map -o $@ $(DOS_OBJ) $(RESIDENT_OBJ)

# The DOSBox test program: the platform alone, with its own handlers.
$(OUT)/PCHECK.elf: $(OBJ)/e2e/platform_check.cpp.o $(DOS_OBJ) $(COMMON_OBJ) platform/dos/orvo.ld
	@echo "  LD  $@"
	@$(LD) $(LDFLAGS) -o $@ $(DOS_OBJ) $(COMMON_OBJ) $<

# A program loaded after ORVO that checks the memory past ORVO's block.
$(OUT)/GUARD.elf: $(OBJ)/e2e/stack_guard.cpp.o $(DOS_OBJ) $(COMMON_OBJ) platform/dos/orvo.ld
	@echo "  LD  $@"
	@$(LD) $(LDFLAGS) -o $@ $(DOS_OBJ) $(COMMON_OBJ) $<

# A resident program in front of the BIOS serial service that marks NUL
# requests.
$(OUT)/WATCH.elf: $(OBJ)/e2e/serial_watch.cpp.o $(DOS_OBJ) $(COMMON_OBJ) platform/dos/orvo.ld
	@echo "  LD  $@"
	@$(LD) $(LDFLAGS) -o $@ $(DOS_OBJ) $(COMMON_OBJ) $<

$(OUT)/ORVO.COM: $(OUT)/ORVO.elf platform/dos/size_report.sh
	@$(OBJCOPY) -O binary $< $@
	@sh platform/dos/size_report.sh $< $@ >/dev/null

# The help file ships beside the program.
$(OUT)/ORVO.HLP: help/orvo.hlp
	@cp $< $@

$(OUT)/%.COM: $(OUT)/%.elf
	@$(OBJCOPY) -O binary $< $@

-include $(shell find $(OBJ) -name '*.d' 2>/dev/null)
