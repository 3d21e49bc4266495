// Starting the synthesizer of the current definition: its port, its rate
// and its init text.
#pragma once

void start_synthesizer();
