/*
 * Reserves the resident table of interrupt vectors, null until installation fills it.
 */
#include "platform/saved_vectors.h"

RESIDENT FarPtr saved_vectors[saved_vector_count] = {};
