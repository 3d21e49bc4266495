// A resident source gone wrong on purpose: the resident-data check must name
// both variables and say how to fix them.
int stray_example_count = 3;

int stray_example_bump() {
    static int stray_example_total;
    return ++stray_example_count + ++stray_example_total;
}
