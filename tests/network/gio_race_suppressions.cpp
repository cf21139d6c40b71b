// GIO's proxy resolver answers a synchronous lookup from a GLib worker thread and hands the answer
// back through GLib's own futex-based locks, which ThreadSanitizer cannot see (GLib is not built
// with it). Every report then pairs the worker's allocation with our read of the answer. Only
// races with a frame in GLib, GIO or libproxy are left out; everything else is still reported.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "race:libglib-2.0.so\n"
           "race:libgio-2.0.so\n"
           "race:libproxy.so\n";
}
#endif
