/*
 * Declares the article reader as a passive widget: its owner hands over the callbacks once, at
 * construction, and then passes the whole state to show when something changes. User actions leave
 * through the callbacks, and their effect comes back with a later call of show. The parts sit in
 * one column, and the values they were last built from are kept beside them.
 */
#pragma once

#include "app/app_export.h"
#include "app/markets/blog/narration_bar.h"
#include "app/models/blog.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace orvex {

class Clock;

struct OrvexBlogReaderActions {
    std::function<void()> back;
    std::function<void()> toggleLike;
    std::function<void(const QString &slug)> openAdmin;
    std::function<void(bool subscribe)> changeSubscription;
    std::function<void(const QString &symbol)> openStock;
    std::function<void(const QString &address)> openLink;
    NarrationAudioFactory createAudio;
};

struct OrvexBlogReaderInputs {
    std::optional<BlogArticleDetail> article;
    bool loading = false;
    std::optional<QString> error;
    bool liking = false;
    bool subscribing = false;
    bool isAdmin = false;
};

// One blog article: its banner and details, like, narration, newsletter banner, body and
// companies. Parts are built again only when what they show changed: a like keeps the narration
// playing and the body's selection.
class ORVEX_APP_EXPORT OrvexBlogReader : public QWidget {
    Q_OBJECT
public:
    OrvexBlogReader(
        QString origin, OrvexBlogReaderActions actions, Clock &clock, QWidget *parent = nullptr);

    // Hides QWidget::show(), so a plain show() on an OrvexBlogReader does not compile;
    // setVisible(true) does that job.
    void show(const OrvexBlogReaderInputs &inputs);
    NarrationBar *narrationBar() const { return _narration; }

private:
    QWidget *buildTopRow(const OrvexBlogReaderInputs &inputs);
    QWidget *buildArticleCard(const BlogArticleDetail &article);
    QWidget *buildBody(const OrvexBlogReaderInputs &inputs);
    void replace(QPointer<QWidget> &slot, QWidget *next, int index);

    QString _origin;
    OrvexBlogReaderActions _actions;
    // Held by reference, so the clock must outlive the reader.
    Clock &_clock;
    QVBoxLayout *_column;
    QPointer<QWidget> _top;
    QPointer<QWidget> _card;
    QPointer<NarrationBar> _narration;
    QPointer<QWidget> _banner;
    QPointer<QWidget> _body;
    QPointer<QWidget> _companies;
    // Copies, not references: the screen passes show a temporary that is gone after the call.
    std::optional<BlogCard> _cardShown;
    QStringList _tickersShown;
    std::optional<std::pair<bool, bool>> _bannerShown;
    std::optional<std::tuple<QString, bool, std::optional<QString>>> _bodyShown;
};

} // namespace orvex
