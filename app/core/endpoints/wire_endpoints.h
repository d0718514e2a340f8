#pragma once

#include "app/app_export.h"
#include "app/core/orvex_api.h"
#include "app/models/wire_articles.h"

#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

// The wire of briefings. Besides their requests these keep the client's unread briefing count
// (`OrvexApi::unreadNewsCount`) in line with what the server last said, and only after a
// request succeeded.
//
// Views and types are the screen's names ("unread", "saved", "archived", "all"; "changes",
// "morning", "closing"); an empty text means none.
namespace orvex::endpoints {

// Takes the unread count from the page's tab counts. A server that sends the client elsewhere
// is asked once more for the unread view; a second redirect fails.
ORVEX_APP_EXPORT QCoro::Task<OrvexWireFeedPage> orvexWirePage(
    OrvexApi &api, qint64 page, QString view = {}, QString type = {});
// Lowers the unread count when this view marked the briefing read.
ORVEX_APP_EXPORT QCoro::Task<OrvexWireArticleDetail> orvexWireArticle(
    OrvexApi &api, qint64 id, QString type = {}, QString view = {});
// Lowers the unread count by one.
ORVEX_APP_EXPORT QCoro::Task<> archiveArticle(OrvexApi &api, qint64 id);
// Sets the unread count to 0; yields how many briefings the server archived.
ORVEX_APP_EXPORT QCoro::Task<qint64> archiveAllArticles(OrvexApi &api, QString type = {});
// Asks the server to write a briefing of `articleType` now.
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> generateOrvexWireArticle(
    OrvexApi &api, QString articleType);

} // namespace orvex::endpoints
