// The help and text file reader: a file spoken one sentence at a time.
#pragma once

#include <stdint.h>

#include "files/file_names.h"

enum : uint16_t {
    reader_unit_size = 258,  // 256 characters, one blank, the terminator
    reader_unit_max = 256,
    reader_marker_count = 10,
    reader_search_size = 31,  // 30 characters and the terminator
};

extern char help_file_name[file_name_size];
extern char text_file_name[file_name_size];
extern int32_t reader_markers[reader_marker_count];  // 0: not set
extern uint16_t reader_page;
extern uint16_t reader_paragraph;

uint16_t read_help(uint16_t);
uint16_t read_text_file(uint16_t);
uint16_t text_reader(char* name);
// Mode 1 next unit, 2 previous unit, 3 first unit; returns the unit buffer.
char* read_unit(uint16_t mode);
