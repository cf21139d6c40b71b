// Libraries that are not built with ThreadSanitizer hand work between their own threads through
// synchronisation it cannot see, and every report then pairs an allocation on one of their threads
// with a read on another:
// - GIO's proxy resolver answers a synchronous lookup from a GLib worker thread through GLib's own
//   futex-based locks;
// - cpp-httplib's server (the fake service of the tests) passes each connection from its accept
//   loop to a pool thread.
// Only races with a frame in those libraries are left out; everything else is still reported.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "race:libglib-2.0.so\n"
           "race:libgio-2.0.so\n"
           "race:libproxy.so\n"
           "race:libcpp-httplib.so\n";
}
#endif
