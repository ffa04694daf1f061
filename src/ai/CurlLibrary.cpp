/*
 * Resolves the libcurl entry points from the shared object at run time and keeps one process-wide
 * copy of the outcome.
 */
#include "ai/CurlLibrary.h"

#include "base/RuntimeLibrary.h"

namespace brimla {

Result<CurlLibrary> CurlLibrary::load(const char* file)
{
    CurlLibrary library{};
    // Each bind fills one pointer of the struct. If loadLibrary fails, its error is returned
    // instead of the library.
    const Status loaded = loadLibrary(file, "libcurl", [&library](LibrarySymbols& symbols) {
        symbols.bind(library.globalInit, "curl_global_init");
        symbols.bind(library.easyInit, "curl_easy_init");
        symbols.bind(library.easyCleanup, "curl_easy_cleanup");
        symbols.bind(library.easySetopt, "curl_easy_setopt");
        symbols.bind(library.easyPerform, "curl_easy_perform");
        symbols.bind(library.easyGetinfo, "curl_easy_getinfo");
        symbols.bind(library.easyStrerror, "curl_easy_strerror");
        symbols.bind(library.slistAppend, "curl_slist_append");
        symbols.bind(library.slistFreeAll, "curl_slist_free_all");
        symbols.bind(library.url, "curl_url");
        symbols.bind(library.urlCleanup, "curl_url_cleanup");
        symbols.bind(library.urlSet, "curl_url_set");
        symbols.bind(library.urlGet, "curl_url_get");
        symbols.bind(library.free, "curl_free");
    });
    if (!loaded)
        return loaded.error();
    return library;
}

const Result<CurlLibrary>& CurlLibrary::shared()
{
    // libcurl's soname has been 4 since 7.16.
    static const Result<CurlLibrary> library = load("libcurl.so.4");
    return library;
}

} // namespace brimla
