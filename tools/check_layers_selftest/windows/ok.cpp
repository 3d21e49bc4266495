// Down and sideways, and through the folder of the file itself: all fine.
#include "platform/shared.h"
#include "review/fine.h"
#include "ok.h"
