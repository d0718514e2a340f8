#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace orvex::sample {

class SampleBackend;

// What the blog does on request, for tests and the demo.
class SampleBlog : public QObject {
    Q_OBJECT
public:
    static SampleBlog &of(SampleBackend &backend);

    // Every like and every take-back answers 503.
    bool failLikes = false;
    // Every article answers 503.
    bool failArticles = false;

private:
    using QObject::QObject;
};

// Reads "likes", "articles" joined with commas; none when the text is not understood.
std::optional<bool> applyBlogFaults(SampleBlog &blog, const QString &text);

// The blog: a paged index of about thirty articles about the sample companies, in Markdown or
// HTML, each with its banner picture and most with a narration served in byte ranges, each
// article with its body and sources, each user's likes and e-mail subscription.
void installBlogRoutes(SampleBackend &backend);

} // namespace orvex::sample
