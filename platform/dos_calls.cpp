#include "platform/dos_calls.h"

#include "platform/bios_calls.h"

namespace {

Regs dos_call(uint16_t ax) {
    Regs r = regs_with_ax(ax);
    raise_interrupt(0x21, r);
    return r;
}

// DS:DX = object, for calls that take a name or a buffer.
Regs dos_call_with(uint16_t ax, const void* object) {
    Regs r = regs_with_ax(ax);
    FarPtr p = far_address(object);
    r.ds = p.segment;
    r.set_dx(p.offset);
    raise_interrupt(0x21, r);
    return r;
}

// With carry set AX is an error code, so error 2 becomes -2. int has 32 bits here, so a count of
// FFFFh stays positive, 65535.
int result_or_error(const Regs& r) { return r.carry() ? -(int)r.ax() : (int)r.ax(); }

}  // namespace

FarPtr dos_get_vector(uint8_t number) {
    Regs r = dos_call((uint16_t)(0x3500 | number));
    return FarPtr{r.bx(), r.es};
}

void dos_set_vector(uint8_t number, FarPtr handler) {
    Regs r = regs_with_ax((uint16_t)(0x2500 | number));
    r.ds = handler.segment;
    r.set_dx(handler.offset);
    raise_interrupt(0x21, r);
}

FarPtr dos_indos_address() {
    Regs r = dos_call(0x3400);
    return FarPtr{r.bx(), r.es};
}

FarPtr dos_critical_error_address(FarPtr indos) {
    const FarPtr none = {0, 0};
    // AL is the major version: DOS 3.30 gives AL = 3, AH = 30.
    if (dos_call(0x3000).al() < 3) return none;
    Regs r = regs_with_ax(0x5D06);
    // The area's address comes back in DS:SI. Both start at 0, so a DOS that leaves them alone
    // without setting carry gives address 0, which the comparison below turns down unless InDOS is
    // at linear address 1.
    r.ds = 0;
    r.set_si(0);
    raise_interrupt(0x21, r);
    if (r.carry()) return none;
    // Compared as linear addresses, because one byte has many segment:offset forms: 0123:0004 and
    // 0120:0034 are both 1234h.
    uint32_t area = ((uint32_t)r.ds << 4) + r.si();
    uint32_t indos_at = ((uint32_t)indos.segment << 4) + indos.offset;
    // The layout every DOS 3 to 6 keeps (critical-error byte, then InDOS);
    // a DOS that differs gets no test rather than a guessed byte.
    if (area + 1 != indos_at) return none;
    return FarPtr{r.si(), r.ds};
}

// Only the start changes the current program.
START_ONLY uint16_t dos_get_psp() { return dos_call(0x5100).bx(); }

START_ONLY void dos_set_psp(uint16_t psp) {
    Regs r = regs_with_ax(0x5000);
    r.set_bx(psp);
    raise_interrupt(0x21, r);
}

FarPtr dos_list_of_lists() {
    Regs r = dos_call(0x5200);
    return FarPtr{r.bx(), r.es};
}

void dos_free_block(uint16_t segment) {
    Regs r = regs_with_ax(0x4900);
    r.es = segment;
    raise_interrupt(0x21, r);
}

void dos_keep_resident(uint8_t exit_code, uint16_t paragraphs) {
    Regs r = regs_with_ax((uint16_t)(0x3100 | exit_code));
    // A paragraph is 16 bytes, counted from the PSP, so a size in bytes has to be rounded up:
    // 1001h bytes take 101h paragraphs.
    r.set_dx(paragraphs);
    raise_interrupt(0x21, r);
    __builtin_unreachable();
}

void dos_exit(uint8_t status) {
    dos_call((uint16_t)(0x4C00 | status));
    __builtin_unreachable();
}

FarPtr dos_get_dta() {
    Regs r = dos_call(0x2F00);
    return FarPtr{r.bx(), r.es};
}

// DOS keeps the address, not a copy, so the buffer must stay valid for as long as it is the DTA.
void dos_set_dta(FarPtr dta) {
    Regs r = regs_with_ax(0x1A00);
    r.ds = dta.segment;
    r.set_dx(dta.offset);
    raise_interrupt(0x21, r);
}

uint8_t dos_get_break_check() { return dos_call(0x3300).dl(); }

void dos_set_break_check(uint8_t on) {
    Regs r = regs_with_ax(0x3301);
    r.set_dx(on);
    raise_interrupt(0x21, r);
}

int dos_open(const char* name, uint8_t mode) { return result_or_error(dos_call_with((uint16_t)(0x3D00 | mode), name)); }

int dos_create(const char* name) { return result_or_error(dos_call_with(0x3C00, name)); }

namespace {

// Read (3Fh) or write (40h) through a handle with the buffer in DS:DX.
int dos_transfer(uint16_t ax, int handle, const void* buffer, uint16_t count) {
    Regs r = regs_with_ax(ax);
    FarPtr p = far_address(buffer);
    r.ds = p.segment;
    r.set_dx(p.offset);
    r.set_bx((uint16_t)handle);
    r.set_cx(count);
    raise_interrupt(0x21, r);
    // A short count is not an error: a read at the end of the file gives 0, and a write to a full
    // disk gives fewer bytes than asked with carry clear. Callers that care compare the result
    // with count.
    return result_or_error(r);
}

}  // namespace

int dos_read(int handle, void* buffer, uint16_t count) { return dos_transfer(0x3F00, handle, buffer, count); }

int dos_write(int handle, const void* buffer, uint16_t count) { return dos_transfer(0x4000, handle, buffer, count); }

long dos_seek(int handle, long offset, uint8_t whence) {
    Regs r = regs_with_ax((uint16_t)(0x4200 | whence));
    r.set_bx((uint16_t)handle);
    // The offset goes in CX:DX as a signed 32-bit number: -2 is CX = FFFFh, DX = FFFEh, which
    // moves back when whence is 1 or 2.
    r.set_cx((uint16_t)((uint32_t)offset >> 16));
    r.set_dx((uint16_t)offset);
    raise_interrupt(0x21, r);
    if (r.carry()) return -(long)r.ax();
    return (long)((uint32_t)r.dx() << 16 | r.ax());
}

int dos_close(int handle) {
    Regs r = regs_with_ax(0x3E00);
    r.set_bx((uint16_t)handle);
    raise_interrupt(0x21, r);
    return result_or_error(r);
}

// Only the disk menu's writing of a file deletes and renames files: these
// two are brought in with it.
BROUGHT_IN(write) int dos_delete(const char* name) { return result_or_error(dos_call_with(0x4100, name)); }

long dos_free_bytes(uint8_t drive) {
    Regs r = regs_with_ax(0x3600);
    r.set_dx(drive);
    raise_interrupt(0x21, r);
    if (r.ax() == 0xFFFF) return -1;
    // A large drive's product would pass the 32-bit range: held there.
    const uint32_t per_cluster = (uint32_t)r.ax() * r.cx();
    if (per_cluster && r.bx() > 0x7FFFFFFFu / per_cluster) return 0x7FFFFFFF;
    return (long)(per_cluster * r.bx());
}

int dos_get_attributes(const char* name) {
    Regs r = dos_call_with(0x4300, name);
    return r.carry() ? -(int)r.ax() : (int)r.cx();
}

BROUGHT_IN(write) int dos_rename(const char* from, const char* to) {
    Regs r = regs_with_ax(0x5600);
    FarPtr old_name = far_address(from), new_name = far_address(to);
    r.ds = old_name.segment;
    r.set_dx(old_name.offset);
    r.es = new_name.segment;
    r.set_di(new_name.offset);
    raise_interrupt(0x21, r);
    return result_or_error(r);
}

void dos_print_char(char c) {
    if (c == '\n') {
        char crlf[2] = {'\r', '\n'};
        dos_write(1, crlf, 2);
        return;
    }
    // The character lies on the stack, and far_address gives it DS as its segment. That works
    // because SS equals DS in this program.
    dos_write(1, &c, 1);
}

void dos_print(const char* text) {
    // Runs of text without a line feed go out in one write.
    while (*text) {
        const char* end = text;
        while (*end && *end != '\n') end++;
        // Empty runs are skipped, since a write of 0 bytes cuts a redirected output file off at
        // the current position. "ab\n\nc" goes out as ab, CR LF, CR LF, c.
        if (end > text) dos_write(1, text, (uint16_t)(end - text));
        if (*end == '\n') {
            dos_print_char('\n');
            end++;
        }
        text = end;
    }
}

int dos_get_environment(const char* name, char* out, size_t out_size) {
    // This is the PSP DOS holds as current, so the answer is this program's only while its own PSP
    // is set.
    uint16_t environment = peek16(dos_get_psp(), 0x2C);
    if (environment == 0) return -1;
    // Strings NAME=VALUE, each ended by 0, the block by an empty string.
    uint16_t offset = 0;
    while (peek8(environment, offset) != 0 && offset < 0x8000) {
        uint16_t entry = offset;
        const char* n = name;
        while (*n && peek8(environment, offset) == (uint8_t)*n) {
            offset++;
            n++;
        }
        // The name must end exactly at the equals sign: looking for PATH, the entry PATHS=1 stops
        // at S and is passed over. Case counts in the comparison.
        if (*n == '\0' && peek8(environment, offset) == '=') {
            offset++;
            size_t length = 0;
            while (length < 0x7FFF && peek8(environment, (uint16_t)(offset + length)) != 0) length++;
            // The terminator needs room too: a value of 8 characters fits an out_size of 9 but not
            // 8. With an out_size of 0, out is not touched.
            if (length + 1 > out_size) {
                if (out_size > 0) out[0] = '\0';
                return -2;
            }
            for (size_t i = 0; i < length; i++) out[i] = (char)peek8(environment, (uint16_t)(offset + i));
            out[length] = '\0';
            return (int)length;
        }
        offset = entry;
        while (peek8(environment, offset) != 0) offset++;
        // Steps over the terminator to the next string. With A=1 and B=2 the entries start at 0
        // and 4, and the 0 at offset 8 ends the walk.
        offset++;
    }
    return -1;
}
