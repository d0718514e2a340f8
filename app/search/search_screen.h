#pragma once

#include "app/app_export.h"
#include "app/search/search_screen_controller.h"

#include <QWidget>

class QLineEdit;
class QStackedLayout;
class QVBoxLayout;

namespace orvex {

class KitIconButton;
class StyledText;

// The Search page: the field with its suggestions, the results or the recent searches, and the
// note on what is searched. Its state lives in the controller.
class ORVEX_APP_EXPORT SearchScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxQueryLength = 100;

    SearchScreen(OrvexApi &api, SearchHistoryStore &history, Clock &clock,
        std::function<void(const Stock &)> onSelect, QWidget *parent = nullptr);

    SearchScreenController &controller() const { return *_controller; }
    QLineEdit *field() const { return _field; }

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

} // namespace orvex
