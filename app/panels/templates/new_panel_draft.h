#pragma once

#include "app/app_export.h"
#include "app/panels/panel_command_response.h"
#include "app/panels/templates/panel_recipes.h"
#include "base/clock.h"

#include <QObject>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace orvex {

class OrvexApi;

using PanelTickerSearch = std::function<QCoro::Task<QList<PanelTickerMatch>>(QString query)>;

// The panels ticker search of `api`, at most 8 matches, as the sheets ask it.
ORVEX_APP_EXPORT PanelTickerSearch panelTickerSearch(OrvexApi &api);

// What the New panel sheet holds while it is open: the kind, the screen preset, the companies
// of a comparison and the ticker search under the input. It sends nothing; create() gives the
// recipe's operations.
class ORVEX_APP_EXPORT NewPanelDraft : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kSearchDelay {250};
    static constexpr int kMaxCompanies = 10;
    static constexpr int kShownMatches = 3;

    NewPanelDraft(Clock &clock, PanelTickerSearch search, PanelTemplateKind initialKind,
        QObject *parent = nullptr);
    ~NewPanelDraft() override;

    PanelTemplateKind kind() const { return _kind; }
    const ScreenPreset &preset() const { return *_preset; }
    const QString &input() const { return _input; }
    const QStringList &companies() const { return _companies; }
    bool includePeers() const { return _includePeers; }
    bool limitReached() const { return _limitReached; }
    bool searching() const { return _searching; }
    const std::optional<QString> &searchError() const { return _searchError; }
    // The first matches not chosen yet.
    QList<PanelTickerMatch> shownMatches() const;
    QString peersTitle() const;
    QString compareNote() const;
    bool canCreate() const;

    void setKind(PanelTemplateKind kind);
    void setPreset(const ScreenPreset &preset);
    // Every change of the input; pasted lists are split into companies.
    void type(const QString &text);
    void submitInput();
    void chooseMatch(const PanelTickerMatch &match);
    void removeCompany(const QString &ticker);
    void setIncludePeers(bool on);
    void clearInput();
    // The operations of the panel to create; none unless it can be created.
    std::optional<boost::json::array> create() const;
    // The sheet closed: no search starts or lands any more.
    void close();

    // Upper case, 1 to 12 characters, starting with a letter or digit.
    static bool isChosenTicker(const QString &ticker);

Q_SIGNALS:
    void changed();

private:
    void addCompany(const QString &text);
    void startSearch(QString query);
    QCoro::Task<> search(QString query, quint64 generation);

    Clock &_clock;
    PanelTickerSearch _search;
    PanelTemplateKind _kind;
    const ScreenPreset *_preset;
    QString _input;
    QStringList _companies;
    bool _includePeers = false;
    bool _limitReached = false;
    QList<PanelTickerMatch> _matches;
    bool _searching = false;
    std::optional<QString> _searchError;
    std::unique_ptr<ClockTimer> _searchTimer;
    quint64 _searchGeneration = 0;
    bool _closed = false;
};

} // namespace orvex
