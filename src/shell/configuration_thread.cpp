#include "shell/configuration_thread.h"

#include <pthread.h>

namespace lumacrest {

namespace {

void* run_work(void* work) {
    pthread_setname_np(pthread_self(), "host-config");
    // An exception escaping a thread ends the process; the work reports its own failure instead.
    try {
        (*static_cast<const std::function<void()>*>(work))();
    } catch (...) {}
    return nullptr;
}

}  // namespace

bool run_on_configuration_thread(const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    const bool sized = pthread_attr_setstacksize(&attributes, kConfigurationThreadStack) == 0;
    pthread_t thread;
    const bool created =
        sized && pthread_create(&thread, &attributes, run_work, const_cast<std::function<void()>*>(&work)) == 0;
    pthread_attr_destroy(&attributes);
    if (!created) return false;
    pthread_join(thread, nullptr);
    return true;
}

}  // namespace lumacrest
