#pragma once

#include "support/temp_dir.h"
#include "workspace/workspace_store.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumacrest::testing {

// A store opened on a fresh temporary data root.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = WorkspaceStore::open(root());
        ASSERT_TRUE(opened.has_value()) << opened.error().to_string();
        store = std::move(*opened);
    }
    std::filesystem::path root() const { return m_dir.path() / "data"; }

    TempDir m_dir;
    std::shared_ptr<WorkspaceStore> store;
};

}  // namespace lumacrest::testing
