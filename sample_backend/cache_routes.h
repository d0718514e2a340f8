#pragma once

#include "sample_backend/http_types.h"

namespace orvex::sample {

class SampleBackend;

// Gives a successful answer an ETag (a digest of its body) and answers 304 without a body when
// the request's If-None-Match names it. Every cacheable route passes its answer through this.
HttpResponse withEtag(const HttpRequest &request, HttpResponse response);

// The sample pictures: plain, slow and failing. "?type=" overrides the picture's content type
// and "?bytes=" pads it to that size.
void installCacheRoutes(SampleBackend &backend);

} // namespace orvex::sample
