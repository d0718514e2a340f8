/*
 * Draws the assistant's start button and its card over a page, and passes clicks and pointer holds
 * on to the controller or session. VaunHud::refresh() is the path from state to widgets: the
 * changed signals of the controller and the session lead there, and it binds to the current
 * session, then either hides the card or fills it in again. VaunHudOverlay keeps the card in its
 * corner, following controller changes as well as events of the page and the card.
 */
#include "app/voice/vaun_hud.h"

#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "app/voice/vaun_controller.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orvex {

namespace {

constexpr char32_t kMicGlyph = 0xe029;
constexpr char32_t kStopGlyph = 0xe047;
constexpr char32_t kVoiceGlyph = 0xe91f;

const TextStyle kTitleStyle {13, 600};
const TextStyle kBodyStyle {12, 400};

// The output level as a thin bar, read from the session when it paints.
class LevelBar : public QWidget {
public:
    explicit LevelBar(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("vaun-level"));
        setFixedHeight(3);
    }
    void setLevel(double level)
    {
        // refresh() passes the level on again whatever has changed, so an equal value is dropped
        // here to save a repaint.
        if (level == _level)
            return;
        _level = level;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), line());
        // The clamp keeps the fill inside the bar: a level of 0.25 fills 100 of a width of 400,
        // and 1.7 fills the whole width.
        painter.fillRect(QRectF(0, 0, width() * std::clamp(_level, 0.0, 1.0), height()), accent());
    }

private:
    double _level = 0;
};

// Hold to talk from the HUD: pressed while the pointer is down on it.
class HeldMic : public QWidget {
public:
    HeldMic(std::function<void(bool)> held, QWidget *parent)
        : QWidget(parent), _held(std::move(held))
    {
        setObjectName(QStringLiteral("vaun-held-mic"));
        setAccessibleName(QStringLiteral("Hold to speak to Vaun"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(36, 36);
        auto *layout = new QHBoxLayout(this);
        // Margins of 8 on both sides and the glyph's 20 add up to the fixed 36.
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(new IconGlyph(kMicGlyph, 20, ink, this));
    }
    void setActive(bool active)
    {
        if (active == _active)
            return;
        _active = active;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(line(), 1));
        // The fill follows the session's pressed state, handed in by refresh(), not the mouse
        // events below.
        painter.setBrush(_active ? faintTeal() : QColor(Qt::transparent));
        // The half-pixel inset centres the one-wide pen on whole pixels, which keeps the border
        // sharp and inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    void mousePressEvent(QMouseEvent *) override { _held(true); }
    void mouseReleaseEvent(QMouseEvent *) override { _held(false); }
    // A widget hidden during a hold may not see the release, so hiding ends the hold too. The
    // callback must therefore accept an end without a matching press.
    void hideEvent(QHideEvent *) override { _held(false); }

private:
    std::function<void(bool)> _held;
    bool _active = false;
};

QColor errorText()
{
    return negative();
}

} // namespace

// Negative values show as "0:00". Minutes are not turned into hours: 605 gives "10:05" and 3600
// gives "60:00".
QString formatRemaining(int seconds)
{
    seconds = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString hudHint(VaunInputMode mode, const QString &heard, const QString &keyLabel)
{
    // Heard text replaces the hint in both modes.
    if (!heard.isEmpty())
        return heard;
    return mode == VaunInputMode::handsFree
        ? QStringLiteral("Hands-free listening")
        : QStringLiteral("Hold %1 or the microphone to speak.").arg(keyLabel);
}

bool hudVisible(const VaunSnapshot &snapshot)
{
    return snapshot.isLive() || snapshot.error || snapshot.notice;
}

VaunStartButton::VaunStartButton(VaunController &controller, QWidget *parent)
    : QWidget(parent), _controller(&controller)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 0, 0);
    _button = new KitButton(KitButton::Kind::outlined, QStringLiteral("Vaun"), this);
    _button->setObjectName(QStringLiteral("vaun-start"));
    _button->setAccessibleName(QStringLiteral("vaun-start"));
    _button->setGlyph(kMicGlyph);
    layout->addWidget(_button);
    connect(_button, &QAbstractButton::clicked, this, [this] {
        // The controller is held through a QPointer, so a click after it is gone does nothing.
        if (_controller)
            _controller->start();
    });
    connect(&controller, &VaunController::changed, this, &VaunStartButton::refresh);
    refresh();
}

void VaunStartButton::refresh()
{
    setVisible(_controller && _controller->available());
}

VaunHud::VaunHud(VaunController &controller, QWidget *parent)
    : QWidget(parent), _controller(&controller)
{
    setObjectName(QStringLiteral("vaun-hud"));
    setAccessibleName(QStringLiteral("vaun-hud"));
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(new IconGlyph(kVoiceGlyph, 18, accent, this));
    row->addSpacing(10);
    _title = new StyledText(QString(), kTitleStyle, ink, this);
    _title->setObjectName(QStringLiteral("vaun-title"));
    row->addWidget(_title, 1);
    _remaining = new StyledText(QString(), kBodyStyle, muted, this);
    _remaining->setObjectName(QStringLiteral("vaun-remaining"));
    row->addWidget(_remaining);
    row->addSpacing(12);
    _heldMic = new HeldMic(
        [this](bool held) {
            // The microphone is built once and looks up the bound session at the time of the
            // press, so it serves later sessions as well. With none bound, the press or the hide
            // is ignored.
            if (!_session)
                return;
            if (held)
                _session->beginPushToTalk(VaunPushSource::hud);
            else
                _session->endPushToTalk(VaunPushSource::hud);
        },
        this);
    row->addWidget(_heldMic);
    row->addSpacing(4);
    _stop = new KitIconButton(kStopGlyph, ink, this);
    _stop->setObjectName(QStringLiteral("vaun-stop"));
    _stop->setToolTip(QStringLiteral("Stop Vaun"));
    _stop->setAccessibleName(QStringLiteral("vaun-stop"));
    connect(_stop, &QAbstractButton::clicked, this, [this] {
        if (_session)
            _session->stop();
    });
    row->addWidget(_stop);
    column->addLayout(row);

    column->addSpacing(4);
    _heard = new StyledText(QString(), kBodyStyle, ink, this);
    _heard->setObjectName(QStringLiteral("vaun-heard"));
    _heard->setMaxLines(3);
    column->addWidget(_heard);
    column->addSpacing(8);
    _level = new LevelBar(this);
    column->addWidget(_level);
    _headphones = new StyledText(QStringLiteral("Use headphones"), kBodyStyle, muted, this);
    _headphones->setObjectName(QStringLiteral("vaun-headphones"));
    _headphones->setContentsMargins(0, 8, 0, 0);
    column->addWidget(_headphones);
    _message = new StyledText(QString(), kBodyStyle, ink, this);
    _message->setObjectName(QStringLiteral("vaun-message"));
    _message->setMaxLines(3);
    _message->setContentsMargins(0, 8, 0, 0);
    column->addWidget(_message);

    connect(&controller, &VaunController::changed, this, &VaunHud::refresh);
    connect(&controller, &VaunController::focusRequested, this, [this] { setFocus(); });
    // Without a session to show, this hides the card explicitly; otherwise Qt would show it along
    // with its parent page.
    refresh();
}

// Follows the controller to a new session, since a start replaces the old object. Returning early
// for the same session matters: connecting again would run refresh() more than once per signal.
void VaunHud::bindSession()
{
    VaunSession *session = _controller ? _controller->session() : nullptr;
    if (session == _session)
        return;
    // Dropping the old connections keeps a session that is winding down from refreshing a card
    // that now belongs to another.
    if (_session)
        _session->disconnect(this);
    _session = session;
    if (_session) {
        connect(_session, &VaunSession::changed, this, &VaunHud::refresh);
        connect(_session, &VaunSession::valuesChanged, this, &VaunHud::refresh);
    }
}

void VaunHud::refresh()
{
    bindSession();
    if (!_session || !hudVisible(_session->snapshot())) {
        hide();
        return;
    }
    const VaunSnapshot &snapshot = _session->snapshot();
    _title->setText(QStringLiteral("Vaun · ") + statusName(snapshot.status));
    _remaining->setText(formatRemaining(_session->secondsRemaining()));
    // Hiding the microphone during a hold, for instance when the session stops being live, ends
    // the hold through its hideEvent().
    _heldMic->setVisible(_session->mode() == VaunInputMode::pushToTalk && snapshot.isLive());
    // The header knows this member as a plain QWidget because HeldMic is local to this file; the
    // constructor creates it with that type, which makes the cast valid.
    static_cast<HeldMic *>(_heldMic)->setActive(_session->pressed());
    _heard->setText(hudHint(_session->mode(), _session->heardText(), _controller->talkKeyLabel()));
    static_cast<LevelBar *>(_level)->setLevel(_session->outputLevel());
    _headphones->setVisible(snapshot.aec == false);
    // When both are held, the error wins over the notice, and the colour below follows the same
    // choice.
    const auto message = snapshot.error ? snapshot.error : snapshot.notice;
    _message->setVisible(message.has_value());
    _message->setText(message.value_or(QString()));
    _message->setColor(snapshot.error ? errorText : ink);
    show();
    updateGeometry();
}

void VaunHud::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(line(), 1));
    painter.setBrush(surface());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

// The card and this overlay are both children of the page. _hudObject is read from _hud, so it has
// to stay declared after it.
VaunHudOverlay::VaunHudOverlay(VaunController &controller, QWidget *page)
    : QObject(page), _page(page), _hud(new VaunHud(controller, page)), _hudObject(_hud.data())
{
    page->installEventFilter(this);
    // The card connected itself to the same signal in its constructor, and Qt runs slots in the
    // order of connection, so it is refreshed before it is placed.
    connect(&controller, &VaunController::changed, this, &VaunHudOverlay::place);
    _hud->installEventFilter(this);
    place();
}

VaunHudOverlay::~VaunHudOverlay()
{
    // The page may already have deleted the card, in which case the QPointer is null. The filter
    // is removed before the delete so that the dying card's events do not come back here.
    if (_hud) {
        _hud->removeEventFilter(this);
        delete _hud.data();
    }
}

bool VaunHudOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // The HUD is compared as a plain object: it may be part-destroyed while it reports.
    const QObject *hud = _hudObject;
    // Three things can move the card: a resized page, the card appearing, and a layout request
    // after its contents changed.
    if ((watched == _page && event->type() == QEvent::Resize)
        || (watched == hud
            && (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)))
        place();
    // The filter just watches; the page and the card still handle the event themselves.
    return false;
}

void VaunHudOverlay::place()
{
    if (!_page || !_hud)
        return;
    // The width comes first because the height of wrapped text depends on it. On a page of 1000 by
    // 700, a card 120 high is 620 wide and sits at 364, 564. On a page 400 wide it shrinks to 368,
    // which leaves 16 on both sides.
    const int width = std::min(620, _page->width() - 32);
    const int height
        = _hud->heightForWidth(width) > 0 ? _hud->heightForWidth(width) : _hud->sizeHint().height();
    _hud->setGeometry(_page->width() - 16 - width, _page->height() - 16 - height, width, height);
    // Keeps the card above siblings added to the page after it.
    _hud->raise();
}

} // namespace orvex

#include "moc_vaun_hud.cpp"
