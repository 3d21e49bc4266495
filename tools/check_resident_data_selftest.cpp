// Mutable data outside the resident section, for the resident-data check to
// find and name: never part of the program.
int stray_counter = 3;
int count_calls() {
    static int calls;
    return ++calls + stray_counter;
}
