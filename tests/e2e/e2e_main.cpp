// The studio, its web driver and the web view's helpers are this program's descendants; the ones
// whose parent ends first come back to it, so a test can wait for every one of them.

#include "e2e/driver/child_process.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    lumacrest::test::adopt_orphaned_descendants();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
