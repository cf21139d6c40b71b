#pragma once

#include "app_fixture.h"
#include "scripted_shell.h"

#include <filesystem>
#include <future>
#include <string>

namespace lumacrest::test {

// The published state with a scripted window host.
class WindowTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        shell = &window;
    }

    // A synchronous command as the shell runs it: on the window's thread.
    CallAnswer call_on_window_thread(std::string name, Json args = Json::object()) {
        std::promise<CallAnswer> answered;
        window.run_on_main([&] { answered.set_value(call(std::move(name), std::move(args))); });
        return answered.get_future().get();
    }

    // A real image stored in a managed folder, as a generated cover would be.
    std::filesystem::path managed_image(std::string_view folder, std::string_view name, const Bytes& bytes) {
        const std::filesystem::path file = root() / folder / name;
        EXPECT_OK(write_file_bytes(file, bytes));
        return file;
    }

    ScriptedShell window;
};

}  // namespace lumacrest::test
