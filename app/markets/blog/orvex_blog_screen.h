/*
 * Declares the blog page, which owns its controller and shows one of three faces at a time. The
 * controller's state decides the face, and the private builders turn that state into widgets. The
 * page is also its own PageHost, so the shell gets widget and host in one object.
 */
#pragma once

#include "app/admin/blog/blog_admin_screen.h"
#include "app/app_export.h"
#include "app/markets/blog/orvex_blog_controller.h"
#include "app/markets/blog/orvex_blog_reader.h"
#include "app/shared/page_context.h"
#include "app/shared/page_host.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace orvex {

// The OrvexBlog page: the feed of articles, the reader with narration, and for administrators
// the blog administration in place of the page.
class ORVEX_APP_EXPORT OrvexBlogScreen : public QWidget, public PageHost {
    Q_OBJECT
public:
    OrvexBlogScreen(
        const PageContext &context, NarrationAudioFactory createAudio, QWidget *parent = nullptr);

    OrvexBlogController &controller() const { return *_controller; }
    // Null until an article is opened and again once the feed returns, so callers should not keep
    // the pointer.
    OrvexBlogReader *reader() const { return _reader; }
    OrvexBlogAdminScreen *admin() const { return _admin; }

    QWidget *widget() override { return this; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void refreshFeed();
    QWidget *buildHeader();
    QWidget *buildPagination();
    QWidget *buildEmptyState();
    QWidget *buildErrorState();
    void showReader();
    void showAdmin();

    PageContext _context;
    NarrationAudioFactory _createAudio;
    OrvexBlogController *_controller;
    bool _started = false;
    // Holds both scroll areas permanently, and the administration only while it is open.
    QStackedLayout *_faces;
    QScrollArea *_feedScroll;
    QScrollArea *_readerScroll;
    QVBoxLayout *_headerSlot;
    QVBoxLayout *_bodySlot;
    QPointer<QWidget> _header;
    QPointer<QWidget> _body;
    QPointer<OrvexBlogReader> _reader;
    QPointer<OrvexBlogAdminScreen> _admin;
    // Empty also when the administration was opened without an article.
    std::optional<QString> _adminShownFor;
};

ORVEX_APP_EXPORT PageHost *makeOrvexBlogPage(const PageContext &context);

} // namespace orvex
