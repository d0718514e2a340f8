/*
 * Builds the update card once and afterwards only rewrites it: the controller's changed signal
 * leads to refresh, which reads the state, the build record, the channel and the switches back
 * from the controller. Clicks go the other way, as coroutine steps run on the controller, except
 * for the restart button, which calls the function handed to the constructor. The progress bar
 * stands apart and moves its stripe with its own timer while no fraction is known. Scrolling the
 * card into view touches none of this state.
 */
#include "app/update/software_update_section.h"

#include "app/ui/box_painting.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_toggles.h"
#include "app/ui/palette.h"
#include "app/ui/research_markdown.h"
#include "app/ui/styled_text.h"
#include "app/update/update_controller.h"
#include "app/update/update_status.h"
#include "base/task_runner.h"
#include "engine/engine.h"

#include <QGridLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Each label is also the key of its value in _values and the end of that value's object name.
// refresh looks rows up by the same literals, and QHash's operator[] would give a null pointer for
// a spelling that is not listed here.
const char *const kRows[] = {"Version", "Build", "Commit", "Build date", "Channel", "Last checked"};

} // namespace

UpdateProgressBar::UpdateProgressBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("software-update-progress"));
    setFixedHeight(4);
}

void UpdateProgressBar::setFraction(std::optional<double> fraction)
{
    _fraction = fraction;
    // Under the test binding no timer starts, so the stripe stands still.
    const bool running = !fraction && !engine::Engine::isTestBinding();
    // refresh calls this on every change, so the timer id is checked first: a second call without
    // a fraction must not start another timer. An id of 0 means none is running.
    if (running && !_timer)
        _timer = startTimer(30);
    else if (!running && _timer) {
        killTimer(_timer);
        _timer = 0;
    }
    update();
}

void UpdateProgressBar::timerEvent(QTimerEvent *)
{
    // A hundred steps of 30 ms take the stripe across in about three seconds.
    _phase = (_phase + 1) % 100;
    update();
}

void UpdateProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    paintBox(painter, track, faintTeal(), Qt::transparent, 2);
    QRectF bar = track;
    if (_fraction) {
        bar.setWidth(track.width() * *_fraction);
    } else {
        // A stripe a third of the width running across.
        const qreal stripe = track.width() / 3;
        // On a track 300 wide the stripe is 100 wide and its left edge goes from -100 at phase 0
        // through 100 at phase 50 to 296 at phase 99. Cutting it to the track lets it slide in and
        // out at the ends.
        bar = QRectF(-stripe + (track.width() + stripe) * _phase / 100.0, 0, stripe, track.height())
                  .intersected(track);
    }
    // Nothing is drawn for a fraction of 0 or for the stripe at phase 0, which still lies wholly
    // outside the track.
    if (bar.width() > 0)
        paintBox(painter, bar, accent(), Qt::transparent, 2);
}

SoftwareUpdateSection::SoftwareUpdateSection(
    UpdateController &controller, std::function<void()> restart, Clock &clock, QWidget *parent)
    : QWidget(parent), _controller(controller), _restart(std::move(restart)), _clock(clock)
{
    setObjectName(QStringLiteral("software-update-body"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *table = new QGridLayout;
    table->setContentsMargins(0, 0, 0, 0);
    table->setHorizontalSpacing(16);
    table->setVerticalSpacing(4);
    int row = 0;
    for (const char *label : kRows) {
        const QString name = QString::fromLatin1(label);
        table->addWidget(new StyledText(name, {12}, &muted), row, 0);
        auto *value = new StyledText({}, {12}, &ink);
        value->setObjectName(QStringLiteral("software-update-") + name);
        // The Ignored policy keeps a long value from widening the card; the value gets whatever
        // width the stretched column has left.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        table->addWidget(value, row++, 1);
        _values.insert(name, value);
    }
    table->setColumnStretch(1, 1);
    column->addLayout(table);

    column->addSpacing(12);
    _status = new StyledText({}, {12.5, 400, 0, 1.4}, &muted);
    _status->setObjectName(QStringLiteral("software-update-status"));
    _status->setMaxLines(4);
    column->addWidget(_status);
    _progress = new UpdateProgressBar;
    // The bar sits in a wrapper so that hiding the wrapper also removes the 8 pixel gap above the
    // bar.
    _progressBlock = new QWidget;
    auto *progressColumn = new QVBoxLayout(_progressBlock);
    progressColumn->setContentsMargins(0, 8, 0, 0);
    progressColumn->addWidget(_progress);
    column->addWidget(_progressBlock);

    column->addSpacing(12);
    auto *buttons = new QWidget;
    auto *flow = new FlowLayout(buttons, 8, 8);
    _check = new KitButton(KitButton::Kind::outlined, QStringLiteral("Check now"));
    _check->setObjectName(QStringLiteral("software-update-check"));
    _check->setBorderColor(&line);
    _download = new KitButton(KitButton::Kind::filled, QStringLiteral("Download"));
    _download->setObjectName(QStringLiteral("software-update-download"));
    _restartButton = new KitButton(KitButton::Kind::filled, QStringLiteral("Restart now"));
    _restartButton->setObjectName(QStringLiteral("software-update-restart"));
    flow->addWidget(_check);
    flow->addWidget(_download);
    flow->addWidget(_restartButton);
    column->addWidget(buttons);

    column->addSpacing(8);
    _autoDownload = new SwitchRow(QStringLiteral("Automatically download updates"),
        QStringLiteral("Updates download in the background and install when you restart."));
    _autoDownload->setObjectName(QStringLiteral("software-update-auto-download"));
    _beta = new SwitchRow(QStringLiteral("Beta updates"),
        QStringLiteral("Get test builds before everyone else. Turning this off never downgrades."));
    _beta->setObjectName(QStringLiteral("software-update-beta"));
    column->addWidget(_autoDownload);
    column->addWidget(_beta);

    _notesBlock = new QWidget;
    auto *notesColumn = new QVBoxLayout(_notesBlock);
    notesColumn->setContentsMargins(0, 12, 0, 0);
    notesColumn->setSpacing(6);
    _notesHeading = new StyledText({}, {13, 600}, &ink);
    _notes = new ResearchMarkdown(
        {}, [](QString) {}, [](QString) {}, false, {}, clock);
    _notes->setObjectName(QStringLiteral("software-update-notes"));
    notesColumn->addWidget(_notesHeading);
    notesColumn->addWidget(_notes);
    column->addWidget(_notesBlock);

    // The connections keep copies of this lambda, and the guarded pointer is tested before the
    // controller is reached through the section. Each handler passes a step that turns the
    // controller into the task to run.
    QPointer<SoftwareUpdateSection> self(this);
    const auto run = [self](auto step) {
        if (self)
            spawn(self, step(self->_controller), {});
    };
    connect(_check, &QAbstractButton::clicked, this,
        [run] { run([](UpdateController &c) { return c.checkNow(); }); });
    connect(_download, &QAbstractButton::clicked, this,
        [run] { run([](UpdateController &c) { return c.download(); }); });
    // An empty function makes the click do nothing; the controller is not asked to restart from
    // here.
    connect(_restartButton, &QAbstractButton::clicked, this, [this] {
        if (_restart)
            _restart();
    });
    // Both switches listen to clicked, which setChecked does not emit, so refresh can set them
    // without sending the value back to the controller.
    connect(_autoDownload, &QAbstractButton::clicked, this,
        [run](bool on) { run([on](UpdateController &c) { return c.setAutoDownload(on); }); });
    connect(_beta, &QAbstractButton::clicked, this, [run](bool on) {
        run([on](UpdateController &c) {
            return c.setChannel(on ? UpdateChannel::beta : UpdateChannel::stable);
        });
    });
    connect(&controller, &UpdateController::changed, this, &SoftwareUpdateSection::refresh);
    // The signal reports only later changes, so the first filling is done by hand.
    refresh();
}

void SoftwareUpdateSection::refresh()
{
    const bool enabled = _controller.enabled();
    const UpdateState &state = _controller.state();
    const BuildInfo &build = _controller.build();
    _values["Version"]->setText(build.version);
    _values["Build"]->setText(build.build);
    _values["Commit"]->setText(build.commit);
    _values["Build date"]->setText(build.builtAt);
    // With updates off, the build's own channel text is shown as recorded, even when it names no
    // valid channel.
    _values["Channel"]->setText(enabled ? updateChannelName(_controller.channel()) : build.channel);
    _values["Last checked"]->setText(formatLastChecked(_controller.lastChecked(), _clock.now()));

    _status->setText(updateStatusText(_controller));
    const bool failed = enabled && std::holds_alternative<UpdateError>(state);
    _status->setColor(failed ? &negative : &muted);
    _status->setAccessibleDescription(_status->text());

    const auto *downloading = std::get_if<UpdateDownloading>(&state);
    _progressBlock->setVisible(enabled && downloading);
    _progress->setFraction(downloading ? downloading->fraction : std::nullopt);

    // The check button stays in place and is only disabled while the controller is busy. The other
    // two appear just in the state their step starts from, as download and restartNow return at
    // once in any other.
    _check->setEnabled(enabled && !isBusy(state));
    _download->setVisible(enabled && std::holds_alternative<UpdateAvailable>(state));
    _restartButton->setVisible(enabled && std::holds_alternative<UpdateReadyToInstall>(state));

    _autoDownload->setChecked(_controller.autoDownload());
    _autoDownload->setEnabled(enabled);
    _beta->setChecked(_controller.channel() == UpdateChannel::beta);
    _beta->setEnabled(enabled);

    const auto candidate = candidateOf(state);
    // Notes made of nothing but white space count as none.
    const bool notes = enabled && candidate && !candidate->notes.trimmed().isEmpty();
    _notesBlock->setVisible(notes);
    if (notes) {
        _notesHeading->setText(QStringLiteral("What's new in ") + candidate->version);
        // refresh also runs for each progress event of a download, so unchanged notes are not
        // handed over again.
        if (_notes->renderedData() != candidate->notes)
            _notes->setData(candidate->notes, false);
    }
}

void SoftwareUpdateSection::reveal()
{
    QPointer<SoftwareUpdateSection> self(this);
    // A zero timer fires after the events already waiting, so the positions below are read once
    // pending layout work has run. By then the section may be hidden, and there is nothing to
    // scroll to.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        QWidget *up = self->parentWidget();
        // The search starts at the parent and stops at the innermost scroll area. Without one it
        // ends at null, and the cast and test below give up quietly.
        while (up && !qobject_cast<QScrollArea *>(up))
            up = up->parentWidget();
        auto *area = qobject_cast<QScrollArea *>(up);
        if (!area || !area->widget())
            return;
        QScrollBar *bar = area->verticalScrollBar();
        // Measured in the scrolled content, not in the viewport, so it compares directly with the
        // scroll bar's value.
        const int top = self->mapTo(area->widget(), QPoint(0, 0)).y();
        const int viewport = area->viewport()->height();
        // Moves as little as possible. With a viewport of 500 at value 0, a section at 700 that is
        // 300 high ends at 1000 and gives 500, its bottom edge just in view. One 800 high would
        // give 1000, past its own top, so the smaller 700 is taken and the top shows.
        int target = bar->value();
        if (top < target)
            target = top;
        else if (top + self->height() > target + viewport)
            target = qMin(top, top + self->height() - viewport);
        // With no start value set, the animation sets out from the bar's current value. The bar is
        // its parent, so it cannot outlive the bar it moves.
        auto *animation = new QPropertyAnimation(bar, "value", bar);
        animation->setDuration(engine::Engine::isTestBinding() ? 0 : 200);
        animation->setEndValue(qBound(bar->minimum(), target, bar->maximum()));
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

} // namespace orvex

#include "moc_software_update_section.cpp"
