#pragma once

namespace orvex::sample {

class SampleBackend;

// The blog: a paged index of articles about the sample companies, each article with its body
// and sources, each user's likes and e-mail subscription.
void installBlogRoutes(SampleBackend &backend);

} // namespace orvex::sample
