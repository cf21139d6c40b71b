// The window's tests need the toolkit on the display before any test makes a window.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check(&argc, &argv)) return 77;
    return RUN_ALL_TESTS();
}
