#pragma once

namespace orvex::sample {

class SampleBackend;

// Article pages as a publisher would serve them, for the article windows: "/articles/<n>" is the
// n-th stock story of the home feed as a web page.
void installArticleRoutes(SampleBackend &backend);

} // namespace orvex::sample
