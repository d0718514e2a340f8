#pragma once

#include "app/app_export.h"
#include "app/markets/wire/orvex_wire_controller.h"
#include "app/markets/wire/orvex_wire_reader.h"
#include "app/shared/page_context.h"
#include "app/shared/page_host.h"

#include <QWidget>

#include <optional>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace orvex {

class KitButton;
class OrvexWireCardList;

// The OrvexWire page: tabs of briefings with their counts, the paged cards, generation on
// request with its banner, and the in-page reader.
class ORVEX_APP_EXPORT OrvexWireScreen : public QWidget, public PageHost {
    Q_OBJECT
public:
    OrvexWireScreen(const PageContext &context, bool timersAllowed, QWidget *parent = nullptr);

    OrvexWireController &controller() const { return *_controller; }
    // Opens a briefing a link or a dashboard card asked for; each call is a new request.
    void openRequested(qint64 id);

    QWidget *widget() override { return this; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void refreshHeader();
    void refreshTabs();
    void refreshBanner();
    void refreshBody();
    void refreshReader();
    QWidget *buildHeader();
    QWidget *buildPagination();
    void showGenerateMenu();
    void confirmArchiveAll();
    OrvexWireActions actions();

    PageContext _context;
    OrvexWireController *_controller;
    bool _started = false;
    int _requestNumber = 0;
    QStackedLayout *_faces;
    QScrollArea *_feedScroll;
    QScrollArea *_readerScroll;
    KitButton *_generate;
    KitButton *_archiveAll;
    QWidget *_tabs;
    QVBoxLayout *_bannerSlot;
    QVBoxLayout *_bodySlot;
    QWidget *_body = nullptr;
    OrvexWireCardList *_list = nullptr;
    QWidget *_listFace = nullptr;
    QWidget *_pagination = nullptr;
    std::optional<OrvexWireReaderState> _readerShown;
};

ORVEX_APP_EXPORT PageHost *makeOrvexWirePage(const PageContext &context);

} // namespace orvex
