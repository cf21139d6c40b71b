#include "support/store_fixture.h"

namespace lumacrest::testing {
namespace {

using StoreOpen = StoreTest;

TEST_F(StoreOpen, CreatesManagedFolders) {
    for (auto folder : kManagedFolders) EXPECT_TRUE(std::filesystem::is_directory(root() / folder)) << folder;
}

}  // namespace
}  // namespace lumacrest::testing
