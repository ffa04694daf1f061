#pragma once

#include "base/Result.h"

#include <libsecret/secret.h>

namespace brimla {

// The libsecret functions this program calls, resolved from the shared library at run time rather
// than linked: libsecret brings GIO, GObject and their chain (libmount, libblkid, libselinux),
// which the desktop application needs only when an AI action first reads a key.
struct LibsecretLibrary {
    decltype(&secret_password_lookup_sync) passwordLookupSync;
    decltype(&secret_password_store_sync) passwordStoreSync;
    decltype(&secret_password_clear_sync) passwordClearSync;
    decltype(&secret_password_free) passwordFree;
    decltype(&g_error_free) errorFree;

    // The system's libsecret, loaded at the first call and kept for the life of the process;
    // every later call gives the same answer. Safe from several threads at once.
    static const Result<LibsecretLibrary>& shared();
    // Loads the shared object named `file` (as dlopen finds it) and resolves every function, or
    // says which library or function is missing. The library is never unloaded.
    static Result<LibsecretLibrary> load(const char* file);
};

} // namespace brimla
