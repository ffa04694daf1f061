#pragma once

#include "base/Result.h"

#include <curl/curl.h>

namespace brimla {

// The libcurl functions this program calls, resolved from the shared library at run time rather
// than linked. libcurl brings a chain of TLS, SSH, LDAP and Kerberos libraries, some of which
// start themselves as soon as they are mapped (GnuTLS through librtmp, libcrypto): loading it at
// the first URL check or request keeps them out of a desktop application whose user never asks a
// model. Calls through these pointers skip the type checks libcurl's macros add to
// curl_easy_setopt and curl_easy_getinfo: pass `long` for numbers, as libcurl reads them.
struct CurlLibrary {
    decltype(&curl_global_init) globalInit;
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_easy_setopt) easySetopt;
    decltype(&curl_easy_perform) easyPerform;
    decltype(&curl_easy_getinfo) easyGetinfo;
    decltype(&curl_easy_strerror) easyStrerror;
    decltype(&curl_slist_append) slistAppend;
    decltype(&curl_slist_free_all) slistFreeAll;
    decltype(&curl_url) url;
    decltype(&curl_url_cleanup) urlCleanup;
    decltype(&curl_url_set) urlSet;
    decltype(&curl_url_get) urlGet;
    decltype(&curl_free) free;

    // The system's libcurl, loaded at the first call and kept for the life of the process; every
    // later call gives the same answer. Safe from several threads at once.
    static const Result<CurlLibrary>& shared();
    // Loads the shared object named `file` (as dlopen finds it) and resolves every function, or
    // says which library or function is missing. The library is never unloaded.
    static Result<CurlLibrary> load(const char* file);
};

} // namespace brimla
