#include "ai/CurlLibrary.h"

#include <dlfcn.h>
#include <string>
#include <type_traits>

namespace brimla {

namespace {

// The run-time name of the libcurl this program is built against (soname 4 since libcurl 7.16).
constexpr const char* systemLibcurl = "libcurl.so.4";

Error loadFailure(const char* reason)
{
    return Error{std::string("libcurl could not be loaded: ") + (reason ? reason : "unknown reason")};
}

} // namespace

Result<CurlLibrary> CurlLibrary::load(const char* file)
{
    // Resolved at once, so that a missing function shows here and not at some later call.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return loadFailure(dlerror());

    CurlLibrary library{};
    const char* failure = nullptr;
    const auto resolve = [&](auto& function, const char* name) {
        if (failure)
            return;
        dlerror();
        void* symbol = dlsym(handle, name);
        if (!symbol) {
            failure = dlerror();
            return;
        }
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
    };
    resolve(library.globalInit, "curl_global_init");
    resolve(library.easyInit, "curl_easy_init");
    resolve(library.easyCleanup, "curl_easy_cleanup");
    resolve(library.easySetopt, "curl_easy_setopt");
    resolve(library.easyPerform, "curl_easy_perform");
    resolve(library.easyGetinfo, "curl_easy_getinfo");
    resolve(library.easyStrerror, "curl_easy_strerror");
    resolve(library.slistAppend, "curl_slist_append");
    resolve(library.slistFreeAll, "curl_slist_free_all");
    resolve(library.url, "curl_url");
    resolve(library.urlCleanup, "curl_url_cleanup");
    resolve(library.urlSet, "curl_url_set");
    resolve(library.urlGet, "curl_url_get");
    resolve(library.free, "curl_free");
    if (failure) {
        Error error = loadFailure(failure);
        dlclose(handle);
        return error;
    }
    // Never closed: libcurl and the TLS libraries it started must stay while threads may use them.
    return library;
}

const Result<CurlLibrary>& CurlLibrary::shared()
{
    static const Result<CurlLibrary> library = load(systemLibcurl);
    return library;
}

} // namespace brimla
