// The window's tests need the toolkit on the display before any test makes a window.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

// Fontconfig keeps its font cache for the life of the process and never frees it; only those
// allocations are excused from the leak check, the toolkit's and ours are still counted.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check(&argc, &argv)) return 77;
    return RUN_ALL_TESTS();
}
