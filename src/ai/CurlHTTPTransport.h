#pragma once

#include "ai/HTTPTransport.h"

namespace brimla {

// HTTP over libcurl: TLS peers and host names verified, redirects not followed, no retries, the
// request's time limit over the whole exchange. Refuses any scheme but https://, and http://
// except to a loopback address. Failures carry libcurl's own description.
class CurlHTTPTransport final : public HTTPTransport {
public:
    CurlHTTPTransport();

    AIResult<HTTPResponse> post(const HTTPRequest& request) override;
};

} // namespace brimla
