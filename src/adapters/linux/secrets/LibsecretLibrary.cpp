/*
 * Resolves libsecret's functions into a LibsecretLibrary table at run time. load fills the table
 * through loadLibrary, and shared keeps one result of loading the system library for the whole
 * process.
 */
#include "adapters/linux/secrets/LibsecretLibrary.h"

#include "base/RuntimeLibrary.h"

namespace brimla {

Result<LibsecretLibrary> LibsecretLibrary::load(const char* file)
{
    LibsecretLibrary library{};
    const Status loaded = loadLibrary(file, "libsecret", [&library](LibrarySymbols& symbols) {
        symbols.bind(library.passwordLookupSync, "secret_password_lookup_sync");
        symbols.bind(library.passwordStoreSync, "secret_password_store_sync");
        symbols.bind(library.passwordClearSync, "secret_password_clear_sync");
        symbols.bind(library.passwordFree, "secret_password_free");
        // GLib's, found through libsecret, which depends on it.
        symbols.bind(library.errorFree, "g_error_free");
    });
    // A failed load returns only its error, so a caller never gets a partly bound table.
    if (!loaded)
        return loaded.error();
    return library;
}

const Result<LibsecretLibrary>& LibsecretLibrary::shared()
{
    // A function-local static is initialised once, even under concurrent first calls, so a failed
    // load is kept as well and never tried again.
    static const Result<LibsecretLibrary> library = load("libsecret-1.so.0");
    return library;
}

} // namespace brimla
