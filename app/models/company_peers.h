#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace orvex {

// One peer company of the peers section.
class ORVEX_APP_EXPORT CompanyPeer {
public:
    struct Fields {
        QString symbol;
        QString name;
        std::optional<double> marketCap;
        std::optional<double> price;
        std::optional<double> change;
        std::optional<double> changePercent; // in percent
        std::optional<double> priceCagr; // a fraction or a percent, see formatPeerCagr
        std::optional<double> peRatio;
    };

    explicit CompanyPeer(Fields fields);
    // Throws JsonTypeError when a text key holds another JSON type.
    static CompanyPeer fromJson(const json::Object &object);

    const Fields &fields() const { return m; }
    const QString &symbol() const { return m.symbol; }
    const QString &name() const { return m.name; }
    std::optional<double> marketCap() const { return m.marketCap; }
    std::optional<double> price() const { return m.price; }
    std::optional<double> change() const { return m.change; }
    std::optional<double> changePercent() const { return m.changePercent; }
    std::optional<double> priceCagr() const { return m.priceCagr; }
    std::optional<double> peRatio() const { return m.peRatio; }

private:
    Fields m;
};

// One live quote of a peer.
class ORVEX_APP_EXPORT PeerQuote {
public:
    struct Fields {
        std::optional<double> price;
        std::optional<double> change;
        std::optional<double> changePercent;
        std::optional<double> marketCap;
    };

    explicit PeerQuote(Fields fields);
    static PeerQuote fromJson(const json::Object &object);

    std::optional<double> price() const { return m.price; }
    std::optional<double> change() const { return m.change; }
    std::optional<double> changePercent() const { return m.changePercent; }
    std::optional<double> marketCap() const { return m.marketCap; }

private:
    Fields m;
};

// Live quotes of peers by upper-cased symbol.
class ORVEX_APP_EXPORT PeerQuotes {
public:
    explicit PeerQuotes(QMap<QString, PeerQuote> quotes);
    // Throws JsonTypeError when "market_open" is present and not a boolean.
    static PeerQuotes fromJson(const json::Object &object);

    const QMap<QString, PeerQuote> &quotes() const { return _quotes; }

private:
    QMap<QString, PeerQuote> _quotes;
};

// The peers section of one company. No peers with confirmedEmpty means the company has none;
// no peers without it means the analysis has not produced a result yet.
class ORVEX_APP_EXPORT CompanyPeersData {
public:
    struct Fields {
        QString symbol;
        QString status;
        bool confirmedEmpty = false;
        QList<CompanyPeer> peers;
        std::optional<QString> asOf;
    };

    explicit CompanyPeersData(Fields fields);
    // Throws JsonTypeError on a text that is not a string or peers that are not a list.
    static CompanyPeersData fromJson(const json::Object &object);

    // These peers with the quotes merged in; nothing when the quotes change no figure.
    std::optional<CompanyPeersData> applyQuotes(const PeerQuotes &quotes) const;

    const QString &symbol() const { return m.symbol; }
    const QString &status() const { return m.status; }
    bool confirmedEmpty() const { return m.confirmedEmpty; }
    const QList<CompanyPeer> &peers() const { return m.peers; }
    const std::optional<QString> &asOf() const { return m.asOf; }

private:
    Fields m;
};

} // namespace orvex
