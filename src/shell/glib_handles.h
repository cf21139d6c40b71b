#pragma once

// Owning handles for the GLib objects the shell keeps, so each reference is dropped exactly once.

#include <glib-object.h>

#include <memory>

namespace lumacrest {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference to an object owned elsewhere.
template <typename T>
GObjectPtr<T> g_object_retain(T* object) {
    return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};

using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorFree {
    void operator()(GError* error) const {
        if (error) g_error_free(error);
    }
};

using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

}  // namespace lumacrest
