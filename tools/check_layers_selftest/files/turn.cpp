#include "files/ring.h"
