// The interrupt vectors as installation found them, in the order it saves
// them: every hook chains to the one it replaced.
#pragma once

#include "platform/platform.h"

enum SavedVector : uint8_t {
    saved_timer,             // 8
    saved_keyboard,          // 9
    saved_serial,            // 14h
    saved_printer,           // 17h
    saved_disk,              // 13h
    saved_video,             // 10h
    saved_keyboard_service,  // 16h
    saved_idle,              // 28h
    saved_vector_count
};
extern FarPtr saved_vectors[saved_vector_count];
