/*
 * Builds the two screens seen before an account is open: a fixed waiting row, and the sign-in form
 * driven by the session object. The form's constructor lays out its widgets once, wires the button
 * clicks straight to the session and connects the session's changed signal to refresh(). That
 * method reads the flags and the error again at each signal, so the widgets hold no sign-in state
 * of their own. The helpers above the screens return widgets without a parent, which the layout or
 * button they are handed to then adopts.
 */
#include "app/shell/sign_in_screen.h"

#include "app/core/orvex_api.h"
#include "app/shell/sign_in_session.h"
#include "app/ui/brand_mark.h"
#include "app/ui/google_logo.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvex {

namespace {

// The colour helpers are functions because the button and text widgets take the address of a
// getter, as in setColors(&googleButtonBackground, &white).
QColor googleButtonBackground()
{
    return QColor(0x1E, 0x29, 0x3B);
}
QColor googleButtonBorder()
{
    return QColor(0x33, 0x41, 0x55);
}
QColor white()
{
    return Qt::white;
}
QColor dividerLabel()
{
    // Starts from whatever muted() returns at the time of the call and changes only the alpha, to
    // 70 percent.
    QColor color = muted();
    color.setAlphaF(0.7);
    return color;
}

// A one-pixel line with no width of its own. The caller adds one on each side of a label with
// equal stretch, which keeps the label in the middle.
QWidget *divider()
{
    auto *rule = new QFrame;
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    rule->setStyleSheet(QStringLiteral("background: palette(mid);"));
    return rule;
}

// A button's 16-pixel icon, or a 14-pixel progress ring in its place while busy.
class BusyIcon : public QWidget {
public:
    BusyIcon(QWidget *idle, ColorGetter ringColor) : _idle(idle)
    {
        setFixedSize(16, 16);
        // Takes ownership of the idle icon, so the caller passes a fresh widget and keeps no claim
        // to it.
        idle->setParent(this);
        _ring = new ProgressRing(14, 2, ringColor, this);
        // One pixel in from each side: 1 + 14 + 1 fills the 16-pixel square.
        _ring->move(1, 1);
        // Without this first call both children would appear together when the button is shown,
        // the ring on top of the icon.
        setBusy(false);
    }
    void setBusy(bool busy)
    {
        _idle->setVisible(!busy);
        _ring->setVisible(busy);
    }

private:
    QWidget *_idle;
    ProgressRing *_ring;
};

QWidget *brandLogo()
{
    auto *logo = new QLabel;
    logo->setObjectName(QStringLiteral("sign-in-logo"));
    logo->setAccessibleName(QStringLiteral("OrvexTolvin logo"));
    logo->setFixedSize(32, 32);
    // Keeping the aspect ratio means that a mark that isn't square fills only one dimension of the
    // 32-pixel label.
    logo->setPixmap(QPixmap::fromImage(
        brandMark().scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return logo;
}

// Equal stretches on all four sides share out the spare room, so the content stays in the middle
// as the window is resized. The returned widget becomes the content's parent.
QWidget *centred(QWidget *content)
{
    auto *outer = new QWidget;
    auto *rows = new QVBoxLayout(outer);
    rows->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(content);
    row->addStretch(1);
    rows->addLayout(row);
    rows->addStretch(1);
    return outer;
}

} // namespace

RestoringScreen::RestoringScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("session-restoring"));
    auto *row = new QWidget;
    auto *items = new QHBoxLayout(row);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(12);
    items->addWidget(new ProgressRing(18, 2, &accent));
    items->addWidget(new StyledText(QStringLiteral("Restoring your session…"), {12}, &muted));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(centred(row));
}

SignInScreen::SignInScreen(OrvexApi &api, SignInSession &session, QWidget *parent)
    : QWidget(parent), _session(session)
{
    setObjectName(QStringLiteral("sign-in-view"));
    auto *box = new QWidget;
    // The column is centred, so a fixed width keeps its left edge still while button labels and
    // messages change length.
    box->setFixedWidth(340);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(brandLogo());
    column->addSpacing(12);
    column->addWidget(new StyledText(QStringLiteral("Connect to OrvexTolvin"), {15, 600}, &ink));
    column->addSpacing(6);
    for (const char *line : {"Your favorites. Your research.",
             "A quieter place to follow the companies you care about."})
        column->addWidget(new StyledText(QString::fromUtf8(line), {12}, &muted));
    column->addSpacing(12);

    _google = new KitButton(KitButton::Kind::filled, QStringLiteral("Sign in with Google"));
    _google->setObjectName(QStringLiteral("google-login-button"));
    _google->setAccessibleName(QStringLiteral("google-login-button"));
    _google->setColors(&googleButtonBackground, &white);
    _google->setBorderColor(&googleButtonBorder);
    _google->setFixedButtonHeight(28);
    // Held as a plain QWidget in the class, because BusyIcon is local to this source file;
    // refresh() casts it back.
    _googleIcon = new BusyIcon(new GoogleLogo, &white);
    _google->setLeadingWidget(_googleIcon);
    connect(_google, &QAbstractButton::clicked, &session, &SignInSession::loginGoogle);
    // Left alignment lets the button keep its own width instead of stretching over the 340-pixel
    // column.
    column->addWidget(_google, 0, Qt::AlignLeft);

    _browserHint
        = new StyledText(QStringLiteral("Complete sign-in in your browser window…"), {11}, &accent);
    _browserHint->setObjectName(QStringLiteral("sign-in-browser-hint"));
    // The gap above the hint is part of the hint's own margins, so it vanishes with the hint. A
    // spacing item in the column would leave a hole while it is hidden.
    _browserHint->setContentsMargins(0, 12, 0, 0);
    column->addWidget(_browserHint);
    column->addSpacing(12);
    for (const char *line : {"Secure authentication via Google OpenID Connect.",
             "Your session is kept in the macOS Keychain; sign out to remove it."})
        column->addWidget(new StyledText(QString::fromUtf8(line), {11, 400, 0, 1.5}, &muted));

    // Asked once, at construction. Against any other backend _dev and _devIcon stay null, which is
    // why refresh() tests _dev before touching either.
    if (api.isLocal()) {
        column->addSpacing(16);
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(divider(), 1);
        auto *label
            = new StyledText(QStringLiteral("OR FOR LOCAL DEV"), {10, 600, 0.6}, &dividerLabel);
        label->setContentsMargins(12, 0, 12, 0);
        row->addWidget(label);
        row->addWidget(divider(), 1);
        column->addLayout(row);
        column->addSpacing(16);
        _dev = new KitButton(KitButton::Kind::outlined, QStringLiteral("Instant Dev Login"));
        _dev->setObjectName(QStringLiteral("dev-login-button"));
        _dev->setAccessibleName(QStringLiteral("dev-login-button"));
        _devIcon = new BusyIcon(new IconGlyph(0xE86F, 16, &ink), &accent);
        _dev->setLeadingWidget(_devIcon);
        connect(_dev, &QAbstractButton::clicked, &session, &SignInSession::login);
        column->addWidget(_dev, 0, Qt::AlignLeft);
    }
    _error = new StyledText({}, {12, 400, 0, 1.5}, &negative);
    _error->setObjectName(QStringLiteral("sign-in-error"));
    _error->setMaxLines(6);
    _error->setContentsMargins(0, 12, 0, 0);
    column->addWidget(_error);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(centred(box));
    connect(&session, &SignInSession::changed, this, &SignInScreen::refresh);
    // The session may already be busy or hold an error from the restore, so the first state is
    // read here and not left to the next signal.
    refresh();
}

void SignInScreen::refresh()
{
    const bool googleBusy = _session.googleSignInBusy();
    _google->setText(googleBusy ? QStringLiteral("Signing in with Google…")
                                : QStringLiteral("Sign in with Google"));
    // busy() covers both ways of signing in, so either one disables both buttons, while only the
    // button that was pressed changes its label and shows the ring.
    _google->setEnabled(!_session.busy());
    static_cast<BusyIcon *>(_googleIcon)->setBusy(googleBusy);
    // The new label has another width, so the layout has to ask for the size hint again.
    _google->updateGeometry();
    _browserHint->setVisible(googleBusy);
    if (_dev) {
        _dev->setText(_session.devSignInBusy() ? QStringLiteral("Connecting…")
                                               : QStringLiteral("Instant Dev Login"));
        _dev->setEnabled(!_session.busy());
        static_cast<BusyIcon *>(_devIcon)->setBusy(_session.devSignInBusy());
        _dev->updateGeometry();
    }
    _error->setText(_session.error().value_or(QString()));
    // Visibility follows the presence of an error, not its text; hiding the widget also removes
    // its 12-pixel top margin.
    _error->setVisible(_session.error().has_value());
}

} // namespace orvex

#include "moc_sign_in_screen.cpp"
