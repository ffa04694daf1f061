/*
 * Opens a shared library with dlopen and resolves its functions through LibrarySymbols. The first
 * missing symbol is recorded and later lookups are skipped, so loadLibrary closes the handle and
 * reports that one reason.
 */
#include "base/RuntimeLibrary.h"

#include <dlfcn.h>

namespace brimla {

namespace {

std::string dynamicLoaderError()
{
    const char* reason = dlerror();
    return reason ? reason : "unknown reason";
}

} // namespace

void* LibrarySymbols::find(const char* symbol)
{
    if (m_failure)
        return nullptr;
    // Clears any stale error so that the reason read after dlsym belongs to this lookup.
    dlerror();
    void* address = dlsym(m_handle, symbol);
    if (!address)
        m_failure = dynamicLoaderError();
    return address;
}

Status loadLibrary(const char* file, std::string_view name, const std::function<void(LibrarySymbols&)>& bind)
{
    const auto failure = [&](const std::string& reason) {
        return Error{std::string(name) + " could not be loaded: " + reason};
    };
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return failure(dynamicLoaderError());
    LibrarySymbols symbols(handle);
    bind(symbols);
    if (symbols.m_failure) {
        dlclose(handle);
        return failure(*symbols.m_failure);
    }
    return Status::success();
}

} // namespace brimla
