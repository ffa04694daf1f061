#pragma once

#include "ai/HttpTransport.h"

namespace brimla {

// HTTP over libcurl: TLS peers and host names verified, redirects not followed, no retries, the
// request's time limit over the whole exchange. Refuses any scheme but https://, and http://
// except to a loopback address. Failures carry libcurl's own description.
class CurlHttpTransport final : public HttpTransport {
public:
    CurlHttpTransport();

    AIResult<HttpResponse> post(const HttpRequest& request) override;
};

} // namespace brimla
