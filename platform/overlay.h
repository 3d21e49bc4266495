// Groups of code that only review-mode commands run. On DOS each group is
// kept out of the resident image and brought into one shared area when a
// command of it starts (functions marked BROUGHT_IN(group)); the simulated
// PC keeps them all in memory and can be told to refuse.
#pragma once

#include "platform.h"

enum OverlayGroup : uint8_t {
    overlay_load,        // a configuration's load (the start's too)
    overlay_definition,  // the load of a synthesizer definition's text form
    overlay_questions,   // the disk menu's questions: the file to read, load or save
    overlay_write,       // the disk menu's writing of a configuration or a definition
    overlay_reader,      // the help and text file reader
    overlay_windows,     // window definition and entry
    overlay_search,      // the colour search and the text search
    overlay_inquiry,     // the spoken reports of the windows and the configuration
    overlay_dialogs,     // the times, beeps and path review keys ask for, a message
    overlay_positions,   // the review cursor's jumps to a line, a column, a marker; a marker set
    overlay_group_count,
    overlay_none = 0xFF,
};

// Makes the group's code callable; true when it already is (the first group
// is, at the start: DOS loads it in the area). Only where DOS
// may be called (review mode). False when it cannot be brought in (the
// program's file gone, a read error): the area then holds no group.
bool bring_in_overlay(OverlayGroup group);

// Once, at installation, before the environment's block is freed: the
// program's own path noted and the groups copied to extended memory when an
// XMS driver is there.
void prepare_overlays();
// When the program leaves memory: the extended memory given back.
void release_overlays();
