#include "core/installation.h"

int program_main(int argc, char** argv) { return start_program(argc, argv); }
