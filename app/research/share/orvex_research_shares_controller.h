#pragma once

#include "app/app_export.h"
#include "app/research/share/orvex_research_share_messages.h"
#include "app/research/share/orvex_research_shares.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvex {

class OrvexResearchApi;

// The public links of one run: the layers chosen for a new link, the server's preview of
// exactly what it would show, publishing that reviewed view, and listing and revoking links.
// A request whose outcome is unclear is never repeated: the list is read again instead. The
// link made is held only in memory until forgotten. Operations never throw; answers of another
// run or generation, or after `dispose`, are dropped.
class ORVEX_APP_EXPORT OrvexResearchSharesController : public QObject {
    Q_OBJECT
public:
    explicit OrvexResearchSharesController(
        std::shared_ptr<OrvexResearchApi> research, QObject *parent = nullptr);

    // Binds another run and resets; the bound run changes nothing.
    void setRun(const std::optional<QString> &runId);
    void reset();
    void toggleLayer(OrvexResearchShareLayer layer, bool on);
    QCoro::Task<> loadShares();
    QCoro::Task<> requestPreview();
    QCoro::Task<> publish();
    QCoro::Task<> revoke(QString shareId);
    void forgetCreatedLink();
    void dispose();

    const std::optional<QString> &runId() const { return _runId; }
    int generation() const { return _generation; }
    bool isLayerSelected(OrvexResearchShareLayer layer) const;
    // The wire words of the chosen layers in ascending order.
    QStringList chosenLayerWires() const;
    const std::optional<OrvexResearchSharePreview> &preview() const { return _preview; }
    const QStringList &previewedLayers() const { return _previewedLayers; }
    const QList<OrvexResearchShareRecord> &shares() const { return _shares; }
    const std::optional<OrvexResearchShareCreated> &createdLink() const { return _createdLink; }
    const std::optional<OrvexResearchShareOp> &operation() const { return _operation; }
    const std::optional<OrvexResearchShareMessage> &message() const { return _message; }
    bool uncertain() const { return _uncertain; }
    bool isDisposed() const { return _disposed; }
    bool canPublish() const;

Q_SIGNALS:
    void changed();

private:
    struct Ticket {
        int generation;
        QString runId;
    };
    std::optional<Ticket> validRun() const;
    // Static: it is asked after a wait, when the controller may be gone.
    static bool stale(const QPointer<OrvexResearchSharesController> &self, const Ticket &ticket);
    void notify();
    void finishWithMessage(OrvexResearchShareOp operation, QString text, bool isError);

    std::shared_ptr<OrvexResearchApi> _research;
    std::optional<QString> _runId;
    int _generation = 0;
    QList<OrvexResearchShareLayer> _selectedLayers;
    std::optional<OrvexResearchSharePreview> _preview;
    QStringList _previewedLayers;
    QList<OrvexResearchShareRecord> _shares;
    std::optional<OrvexResearchShareCreated> _createdLink;
    std::optional<OrvexResearchShareOp> _operation;
    std::optional<OrvexResearchShareMessage> _message;
    bool _uncertain = false;
    bool _disposed = false;
};

} // namespace orvex
