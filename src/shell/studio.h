#pragma once

// The studio's process: the host configuration built on its own thread, then the application with
// its one window and web view, the start-up of the backend before the page is loaded, and the
// loop. Never returns: the process ends when the loop does.

namespace lumacrest {

[[noreturn]] void run(int argc, char** argv);

}  // namespace lumacrest
