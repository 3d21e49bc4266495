// The DOS services Orvo uses, built on the platform seam (int 21h).
#pragma once

#include "platform.h"

FarPtr dos_get_vector(uint8_t number);
void dos_set_vector(uint8_t number, FarPtr handler);

FarPtr dos_indos_address();  // function 34h
// The critical-error byte: the first byte of the swappable data area (5D06h,
// DOS 3 and later), taken only when the byte after it is the InDOS byte
// given; null otherwise.
FarPtr dos_critical_error_address(FarPtr indos);
uint16_t dos_get_psp();      // 51h
void dos_set_psp(uint16_t psp);  // 50h
FarPtr dos_list_of_lists();  // 52h: ES:BX
void dos_free_block(uint16_t segment);  // 49h
[[noreturn]] void dos_keep_resident(uint8_t exit_code, uint16_t paragraphs);  // 31h
[[noreturn]] void dos_exit(uint8_t status);  // 4Ch
FarPtr dos_get_dta();  // 2Fh
void dos_set_dta(FarPtr dta);  // 1Ah
uint8_t dos_get_break_check();  // 3300h
void dos_set_break_check(uint8_t on);  // 3301h

// Files by handle. Each returns a negative DOS error code on failure.
int dos_open(const char* name, uint8_t mode);  // 3Dh: 0 read, 1 write, 2 both
int dos_create(const char* name);  // 3Ch, normal attribute
int dos_read(int handle, void* buffer, uint16_t count);  // 3Fh: bytes read
int dos_write(int handle, const void* buffer, uint16_t count);  // 40h: bytes written
long dos_seek(int handle, long offset, uint8_t whence);  // 42h
int dos_close(int handle);  // 3Eh
int dos_delete(const char* name);  // 41h
// 4300h: the file's attributes (1 read-only, 10h directory).
int dos_get_attributes(const char* name);
// 36h: the bytes free on a drive (0 the current one, 1 A:), or -1 when the
// drive is not known.
long dos_free_bytes(uint8_t drive);
// 56h: same drive; fails when the new name exists.
int dos_rename(const char* from, const char* to);

// Standard output (handle 1). Each line feed goes out as CR LF, as a DOS
// program prints it on the console.
void dos_print(const char* text);
void dos_print_char(char c);

// Environment variable of this program (PSP:2Ch). Copies the value, bounded,
// into out. Returns the value's length, -1 when the variable is not set and
// -2 when the value does not fit in out_size (out then holds nothing).
int dos_get_environment(const char* name, char* out, size_t out_size);
