// How a start that does not stay resident is heard.
#pragma once

// A falling run of three tones, each longer than any Orvo sounds in use.
void refusal_tones();
