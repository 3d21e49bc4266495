// Host build: the resident program's mutable data is gathered in one section,
// so that the simulated PC can give each program copy an image of its own.
// Nothing is given back after the start.
#pragma once
#define RESIDENT __attribute__((section("orvo_resident")))
#define START_ONLY
#define START_ONLY_DATA
#define START_TEXT(text) (text)
// All of the program stays in memory here; the simulated PC can still be told
// that a group cannot be brought in (platform/overlay.h).
#define BROUGHT_IN(group) __attribute__((noinline))
#define BROUGHT_IN_TEXT(group, text) (text)
#define BROUGHT_IN_CONST(group)
// A group's scratch data is shared by every program copy: it holds nothing
// once another group is brought in, and the simulated PC spoils it then.
#define BROUGHT_IN_SCRATCH(group) __attribute__((section("orvo_scratch")))
// Code addresses in constant tables are ordinary pointers.
#define NEAR_CODE_TABLES 0
