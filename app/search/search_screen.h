#pragma once

#include "app/app_export.h"
#include "app/search/search_screen_controller.h"
#include "app/shared/page_host.h"

#include <QWidget>

class QLineEdit;
class QStackedLayout;
class QVBoxLayout;

namespace orvex {

class KitIconButton;
struct PageContext;
class StyledText;

// The Search page: the field with its suggestions, the results or the recent searches, and the
// note on what is searched. Its state lives in the controller.
class ORVEX_APP_EXPORT SearchScreen : public QWidget, public PageHost {
    Q_OBJECT
public:
    static constexpr int kMaxQueryLength = 100;

    explicit SearchScreen(const PageContext &context, QWidget *parent = nullptr);

    SearchScreenController &controller() const { return *_controller; }
    QLineEdit *field() const { return _field; }

    QWidget *widget() override { return this; }
    // Arriving on the page puts the cursor in the field.
    bool takeFocus() override;

private:
    void refresh();
    QWidget *buildBody();
    QWidget *buildRecentSearches();
    QWidget *buildResults();

    SearchScreenController *_controller;
    QLineEdit *_field;
    KitIconButton *_clear;
    QWidget *_chips;
    StyledText *_count;
    QWidget *_countRow;
    QVBoxLayout *_bodySlot;
    QWidget *_body = nullptr;
};

ORVEX_APP_EXPORT PageHost *makeSearchPage(const PageContext &context);

} // namespace orvex
