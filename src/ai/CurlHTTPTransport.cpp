#include "ai/CurlHTTPTransport.h"

#include "BuildVersion.h"
#include "ai/AIEndpoints.h"
#include "ai/CurlLibrary.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace brimla {

namespace {

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target)
{
    auto* body = static_cast<Bytes*>(target);
    const std::size_t length = size * count;
    body->insert(body->end(), data, data + length);
    return length;
}

int checkAbort(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// At least a millisecond: libcurl reads 0 as "no limit".
long timeoutMilliseconds(double seconds)
{
    const double milliseconds = std::ceil(seconds * 1000.0);
    if (!(milliseconds >= 1.0))
        return 1;
    return static_cast<long>(std::min(milliseconds, 1e9));
}

} // namespace

CurlHTTPTransport::CurlHTTPTransport() = default;

AIResult<HTTPResponse> CurlHTTPTransport::post(const HTTPRequest& request)
{
    const Result<CurlLibrary>& library = CurlLibrary::shared();
    if (!library)
        return TransportError{library.error().description};
    const CurlLibrary& curl = library.value();
    // Once per process, at the first request: starting the TLS library costs memory that a user
    // who never asks a model should not carry. libcurl 7.84 and later may be started while other
    // threads run; it is never cleaned up, as other threads may still be sending at exit.
    static std::once_flag initialised;
    std::call_once(initialised, [&curl] { curl.globalInit(CURL_GLOBAL_DEFAULT); });

    if (std::optional<std::string> refusal = urlRefusal(request.url))
        return TransportError{*refusal};

    const std::unique_ptr<CURL, void (*)(CURL*)> easy(curl.easyInit(), curl.easyCleanup);
    if (!easy)
        return TransportError{curl.easyStrerror(CURLE_FAILED_INIT)};

    curl_slist* rawHeaders = nullptr;
    for (const auto& [name, value] : request.headers) {
        // "Name;" is libcurl's way to send a header with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        rawHeaders = curl.slistAppend(rawHeaders, line.c_str());
    }
    // Send the body at once rather than wait for a "100 Continue" on large image requests.
    rawHeaders = curl.slistAppend(rawHeaders, "Expect:");
    const std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(rawHeaders, curl.slistFreeAll);

    Bytes body;
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* handle = easy.get();
    const auto set = curl.easySetopt;
    set(handle, CURLOPT_ERRORBUFFER, errorText);
    set(handle, CURLOPT_URL, request.url.c_str());
    set(handle, CURLOPT_PROTOCOLS_STR, "https,http");
    // Sent as built: a Gemini model id must not have "." segments folded away.
    set(handle, CURLOPT_PATH_AS_IS, 1L);
    set(handle, CURLOPT_POST, 1L);
    set(handle, CURLOPT_POSTFIELDS, request.body.data());
    set(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    set(handle, CURLOPT_HTTPHEADER, headers.get());
    static const std::string userAgent = "BrimlaClipboard/" + std::string(build::version);
    set(handle, CURLOPT_USERAGENT, userAgent.c_str());
    set(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    set(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    set(handle, CURLOPT_FOLLOWLOCATION, 0L);
    set(handle, CURLOPT_TIMEOUT_MS, timeoutMilliseconds(request.timeout));
    // Worker threads: no signals for name resolution time-outs.
    set(handle, CURLOPT_NOSIGNAL, 1L);
    set(handle, CURLOPT_WRITEFUNCTION, appendBody);
    set(handle, CURLOPT_WRITEDATA, &body);
    if (request.abort) {
        set(handle, CURLOPT_NOPROGRESS, 0L);
        set(handle, CURLOPT_XFERINFOFUNCTION, checkAbort);
        set(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.abort));
    }

    const CURLcode code = curl.easyPerform(handle);
    if (code != CURLE_OK)
        return TransportError{errorText[0] ? std::string(errorText) : std::string(curl.easyStrerror(code))};

    long status = 0;
    curl.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return HTTPResponse{static_cast<int>(status), std::move(body)};
}

} // namespace brimla
