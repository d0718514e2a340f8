/*
 * Builds the blog administration page and keeps its widgets in step with a BlogAdminController and
 * a job list owned elsewhere. The constructor creates the cards first, then connects the signals
 * and calls refreshJobs() and refresh(), which need those widgets to exist. A button press reads
 * the inputs and spawns a controller coroutine; when the controller emits changed(), refresh()
 * updates the notice and the enabled states. A started job enters the list, whose own changed()
 * signal runs refreshJobs(), and that reuses the card of a job already shown.
 */
#include "app/admin/blog/blog_admin_screen.h"

#include "app/admin/admin_scope.h"
#include "app/admin/blog/blog_job_card.h"
#include "app/core/api_failure.h"
#include "app/shared/card_tone.h"
#include "app/ui/flow_layout.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_chip.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/kit_toggles.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include "base/task_runner.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

SectionCard *card(const QString &title, const QString &subtitle, char32_t icon, QWidget *content)
{
    return new SectionCard(
        title, content, {.subtitle = subtitle, .icon = icon, .padding = {10, 10, 10, 10}});
}

// A maxLength of 0 means no limit, as the slug field uses. A QLineEdit enforces the limit itself;
// QPlainTextEdit has no such property, so the multi-line field is cut back after a change.
KitTextField *field(const QString &label, const QString &key, const QString &hint, int maxLength,
    bool multiLine = false)
{
    auto *text = new KitTextField(
        {.label = label, .hint = hint, .multiLine = multiLine, .visibleLines = 3});
    text->editor()->setObjectName(key);
    if (auto *line = qobject_cast<QLineEdit *>(text->editor()); line && maxLength > 0)
        line->setMaxLength(maxLength);
    if (auto *lines = qobject_cast<QPlainTextEdit *>(text->editor()); lines && maxLength > 0)
        QObject::connect(lines, &QPlainTextEdit::textChanged, lines, [lines, maxLength] {
            if (lines->toPlainText().size() > maxLength) {
                // setPlainText() emits textChanged again, so this handler runs a second time
                // inside itself. With a limit of 2000, a text of 2005 is cut to 2000, and the
                // inner run finds 2000 > 2000 false and stops.
                lines->setPlainText(lines->toPlainText().left(maxLength));
                // Replacing the text puts the cursor at the start, so it is moved to the end for
                // typing to go on there.
                lines->moveCursor(QTextCursor::End);
            }
        });
    return text;
}

CheckRow *check(const QString &title, const QString &key, bool on)
{
    auto *row = new CheckRow(title);
    row->setObjectName(key);
    row->setChecked(on);
    return row;
}

QWidget *rowOf(QList<QWidget *> items, int spacing)
{
    auto *box = new QWidget;
    auto *flow = new FlowLayout(box, spacing, 10, Qt::AlignLeft | Qt::AlignVCenter);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QWidget *item : items)
        flow->addWidget(item);
    return box;
}

KitButton *button(KitButton::Kind kind, const QString &label, const QString &key, char32_t glyph)
{
    auto *made = new KitButton(kind, label);
    made->setObjectName(key);
    made->setGlyph(glyph, 16);
    made->setFixedButtonHeight(32);
    return made;
}

} // namespace

OrvexBlogAdminScreen::OrvexBlogAdminScreen(OrvexApi &api, Clock &clock, BlogAdminJobList &jobs,
    BlogAdminScreenOptions options, QWidget *parent)
    : QWidget(parent),
      _api(api),
      _clock(clock),
      _options(std::move(options)),
      _controller(new BlogAdminController(api, jobs, this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("blog-admin-screen"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(16, 16, 16, 16);
    auto *content = new QWidget;
    content->setMaximumWidth(860);
    centre->addWidget(content, 1, Qt::AlignTop | Qt::AlignHCenter);
    // setWidget() switches the page's autoFillBackground on, so it can only be switched off after
    // this call.
    scroll->setWidget(page);
    // The scroller fills its content; the page's own background shows through instead.
    page->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QList<QWidget *> header;
    // The button exists only when the owner supplied onClose, which is why the click handler can
    // call it without a test.
    if (_options.onClose) {
        auto *back = button(KitButton::Kind::outlined, QStringLiteral("Back to OrvexBlog"),
            QStringLiteral("blog-admin-back-button"), 0xE5C4);
        connect(back, &QAbstractButton::clicked, this, [this] { _options.onClose(); });
        header.append(back);
    }
    header.append(new StyledText(QStringLiteral("OrvexBlog admin"), {15, 700, -0.6}, &ink));
    header.append(new ToneBadge(QStringLiteral("ADMIN"), {&accent, &faintTeal, &line}, 10));
    column->addWidget(rowOf(header, 16));
    column->addSpacing(12);

    _noticeBox = new QWidget;
    _noticeBox->setObjectName(QStringLiteral("blog-admin-notice"));
    auto *noticeRow = new QVBoxLayout(_noticeBox);
    // The 16 pixel gap belongs to the box itself, so it disappears together with a hidden notice.
    noticeRow->setContentsMargins(0, 0, 0, 16);
    _notice = new StyledText(QString(), {13, 400, 0, 1.35}, &ink);
    _notice->setMaxLines(6);
    noticeRow->addWidget(_notice);
    column->addWidget(_noticeBox);

    auto *jobsContent = new QWidget;
    _jobsColumn = new QVBoxLayout(jobsContent);
    _jobsColumn->setContentsMargins(0, 0, 0, 0);
    _jobsColumn->setSpacing(12);
    _jobsCard = card(QStringLiteral("Jobs"),
        QStringLiteral("Live status. A failed stage can be retried here."), 0xE8EF, jobsContent);
    column->addWidget(_jobsCard);
    column->addSpacing(16);
    column->addWidget(card(QStringLiteral("Daily article"),
        QStringLiteral("Runs weekdays at 10:00 ET. This starts one now (about $0.10)."), 0xE8DF,
        buildDaily()));
    column->addSpacing(16);
    column->addWidget(card(QStringLiteral("Custom article"),
        QStringLiteral("A one-off article from a free-form question, with web search."), 0xE3C9,
        buildCustom()));
    column->addSpacing(16);
    column->addWidget(card(QStringLiteral("Article actions"),
        QStringLiteral("Acts on one article by its slug (the last part of its address)."), 0xE873,
        buildArticle()));
    column->addStretch(1);

    // The controller reports its failures here and also turns those of its actions into a notice.
    // Only a denial by the admin gate is passed on to the AdminScope.
    _controller->onFailure = [this](std::exception_ptr failure) {
        if (isAdminGateDenial(failure))
            AdminScope::reportFrom(this, failure);
    };
    connect(_controller, &BlogAdminController::changed, this, &OrvexBlogAdminScreen::refresh);
    connect(&jobs, &BlogAdminJobList::changed, this, &OrvexBlogAdminScreen::refreshJobs);
    // The list can already hold jobs from an earlier page, so the cards are built once now instead
    // of waiting for its next signal.
    refreshJobs();
    refresh();
}

QWidget *OrvexBlogAdminScreen::buildDaily()
{
    _skipDigest = check(QStringLiteral("Skip the digest email (still sent to admins for preview)"),
        QStringLiteral("blog-admin-skip-digest"), true);
    _skipDigest->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _generate = button(KitButton::Kind::filled, QStringLiteral("Generate OrvexBlog post now"),
        QStringLiteral("blog-admin-generate-button"), 0xE1B1);
    connect(_generate, &QAbstractButton::clicked, this, [this] {
        // The checkbox is read at the press, before the dialog opens, so the dialog and the
        // request use the same value. The controller catches failures of the call and shows them
        // as the notice, so nothing more is done with them here.
        spawn(this, _controller->generateDaily(this, _skipDigest->isChecked()), ignoreFailure);
    });
    return rowOf({_skipDigest, _generate}, 12);
}

QWidget *OrvexBlogAdminScreen::buildCustom()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _question
        = field(QStringLiteral("Editor's question"), QStringLiteral("blog-admin-prompt-field"),
            QStringLiteral("What has driven $COCO up today?"), 2000, true);
    column->addWidget(_question);
    _tickers = field(QStringLiteral("Focus tickers (optional, comma-separated)"),
        QStringLiteral("blog-admin-tickers-field"), QStringLiteral("AAPL, MSFT, NVDA"), 200);
    _titleHint = field(QStringLiteral("Title hint (optional)"),
        QStringLiteral("blog-admin-title-hint-field"), QString(), 120);
    auto *pair = new QWidget;
    auto *pairRow = new QHBoxLayout(pair);
    pairRow->setContentsMargins(0, 0, 0, 0);
    pairRow->setSpacing(16);
    pairRow->addWidget(_tickers, 1);
    pairRow->addWidget(_titleHint, 1);
    column->addWidget(pair);

    column->addWidget(new StyledText(QStringLiteral("Length"), {12, 600}, &ink));
    QList<QWidget *> chips;
    // The first text of a pair is sent as the requested length and also ends the chip's object
    // name, which refresh() uses to find the selected chip. The second is only the label.
    const std::pair<const char *, const char *> lengths[] = {{"short", "Short (about 400 words)"},
        {"standard", "Standard (about 900 words)"}, {"long", "Long (about 1800 words)"}};
    for (const auto &[value, label] : lengths) {
        auto *chip = new KitChip(QString::fromUtf8(label),
            {.style = {12, 500}, .padding = {10, 6, 10, 6}, .selectedFill = &faintTeal});
        chip->setObjectName(QStringLiteral("blog-admin-length-") + QLatin1String(value));
        // The click handler outlives this loop, so it captures its own QString copy of the value.
        const QString chosen = QString::fromLatin1(value);
        connect(chip, &QAbstractButton::clicked, this, [this, chosen] {
            _length = chosen;
            refresh();
        });
        _lengths.append(chip);
        chips.append(chip);
    }
    column->addWidget(rowOf(chips, 8));

    column->addWidget(new StyledText(QStringLiteral("Pipeline stages"), {12, 600}, &ink));
    _image = check(
        QStringLiteral("Generate hero image"), QStringLiteral("blog-admin-image-checkbox"), true);
    _audio = check(QStringLiteral("Generate narration audio"),
        QStringLiteral("blog-admin-audio-checkbox"), false);
    _sendDigest = check(QStringLiteral("Send the digest email to subscribers"),
        QStringLiteral("blog-admin-send-digest-checkbox"), false);
    _previewOnly = check(
        QStringLiteral("Preview only: admin subscribers (ignored unless the digest is sent)"),
        QStringLiteral("blog-admin-preview-only-checkbox"), true);
    auto *stages = new QWidget;
    auto *stageColumn = new QVBoxLayout(stages);
    stageColumn->setContentsMargins(0, 0, 0, 0);
    stageColumn->setSpacing(0);
    stageColumn->addWidget(_image);
    stageColumn->addWidget(_audio);
    stageColumn->addWidget(_sendDigest);
    // The indent places this box under the digest choice it depends on.
    auto *indented = new QHBoxLayout;
    indented->setContentsMargins(16, 0, 0, 0);
    indented->addWidget(_previewOnly);
    stageColumn->addLayout(indented);
    column->addWidget(stages);
    // Toggling the digest must run refresh(), because that is where the preview box is enabled or
    // disabled.
    connect(_sendDigest, &QAbstractButton::toggled, this, &OrvexBlogAdminScreen::refresh);

    _custom = button(KitButton::Kind::filled, QStringLiteral("Generate custom article"),
        QStringLiteral("blog-admin-custom-button"), 0xE3C9);
    // customRequest() copies the form at the press, so edits made while the dialog is open do not
    // reach this request. They do give the next one a different key.
    connect(_custom, &QAbstractButton::clicked, this,
        [this] { spawn(this, _controller->generateCustom(this, customRequest()), ignoreFailure); });
    column->addSpacing(4);
    column->addWidget(_custom, 0, Qt::AlignLeft);
    // The generate button depends on this text being non-empty, so it is re-evaluated on each
    // edit.
    connect(_question, &KitTextField::textEdited, this, &OrvexBlogAdminScreen::refresh);
    return box;
}

QWidget *OrvexBlogAdminScreen::buildArticle()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    _slug = field(QStringLiteral("Article slug"), QStringLiteral("blog-admin-slug-field"),
        QStringLiteral("fed-rate-cut-analysis"), 0);
    // The constructor calls refresh() after building the cards, so a slug set here enables the
    // article buttons without any typing.
    _slug->setText(_options.initialSlug);
    connect(_slug, &KitTextField::textEdited, this, &OrvexBlogAdminScreen::refresh);
    column->addWidget(_slug);
    auto *image = button(KitButton::Kind::outlined, QStringLiteral("Regenerate image"),
        QStringLiteral("blog-admin-regenerate-image-button"), 0xE3F4);
    auto *audio = button(KitButton::Kind::outlined, QStringLiteral("Regenerate audio"),
        QStringLiteral("blog-admin-regenerate-audio-button"), 0xE050);
    auto *unpublish = button(KitButton::Kind::outlined, QStringLiteral("Unpublish"),
        QStringLiteral("blog-admin-unpublish-button"), 0xE8F5);
    unpublish->setForeground(&negative);
    connect(image, &QAbstractButton::clicked, this,
        [this] { spawn(this, _controller->regenerateImage(this, slugText()), ignoreFailure); });
    connect(audio, &QAbstractButton::clicked, this,
        [this] { spawn(this, _controller->regenerateAudio(this, slugText()), ignoreFailure); });
    connect(unpublish, &QAbstractButton::clicked, this,
        [this] { spawn(this, _controller->unpublish(this, slugText()), ignoreFailure); });
    // refresh() goes through this list; a button left out of it would stay enabled during an
    // action or with an empty slug.
    _slugButtons = {image, audio, unpublish};
    column->addWidget(rowOf({image, audio, unpublish}, 10));
    return box;
}

void OrvexBlogAdminScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The probe runs once, and only inside the console.
    if (_accessChecked)
        return;
    // The flag is set even when there is no AdminScope, so a page first shown outside the console
    // does not probe on a later show either.
    _accessChecked = true;
    if (AdminScope::maybeOf(this))
        spawn(this, _controller->checkAccess(), ignoreFailure);
}

QString OrvexBlogAdminScreen::slugText() const
{
    // The enabled test and the requests both use this trimmed text, so a field holding only spaces
    // counts as empty and stray spaces around a slug are not sent.
    return _slug->text().trimmed();
}

BlogCustomRequest OrvexBlogAdminScreen::customRequest() const
{
    // The values are matched to BlogCustomRequest by position. The last four are all bools, so two
    // of them swapped would still compile and would ask for the wrong stages.
    return {_question->text().trimmed(), _tickers->text().trimmed(), _titleHint->text().trimmed(),
        _length, _image->isChecked(), _audio->isChecked(), _sendDigest->isChecked(),
        _previewOnly->isChecked()};
}

// Derives the widget states afresh from the controller and the inputs and keeps nothing between
// calls, so it can be connected to any signal that changes one of them.
void OrvexBlogAdminScreen::refresh()
{
    const bool busy = _controller->busy();
    _noticeBox->setVisible(_controller->notice().has_value());
    _notice->setText(_controller->notice().value_or(QString()));
    _notice->setColor(_controller->noticeIsError() ? &negative : &ink);
    _generate->setEnabled(!busy);
    _custom->setEnabled(!busy && !_question->text().trimmed().isEmpty());
    // Only the enabled state changes. The box keeps its check mark while disabled, and
    // customRequest() still sends that value.
    _previewOnly->setEnabled(_sendDigest->isChecked());
    for (KitButton *action : std::as_const(_slugButtons))
        action->setEnabled(!busy && !slugText().isEmpty());
    // The object name "blog-admin-length-short" ends with "-short", so that chip is selected when
    // the length is "short". The dash makes the comparison cover the whole last part of the name.
    for (KitChip *chip : std::as_const(_lengths))
        chip->setSelected(chip->objectName().endsWith(QLatin1Char('-') + _length));
}

// Empties the column and fills it again in list order, newest first, while the cards of known jobs
// survive. With jobs 12 and 11 and a card for 11 only, it builds one for 12, adds a line and puts
// the old card for 11 below it.
void OrvexBlogAdminScreen::refreshJobs()
{
    const QList<BlogAdminJob> &jobs = _controller->jobs().jobs();
    _jobsCard->setVisible(!jobs.isEmpty());
    while (QLayoutItem *item = _jobsColumn->takeAt(0)) {
        // Deleting a layout item does not delete its widget. Job cards are only detached, so they
        // can be added again below, while the separator lines are deleted and made anew.
        if (auto *jobCard = qobject_cast<BlogJobCard *>(item->widget()))
            jobCard->setParent(nullptr);
        else
            delete item->widget();
        delete item;
    }
    QHash<qint64, QPointer<BlogJobCard>> kept;
    for (int i = 0; i < jobs.size(); ++i) {
        // An unknown id gives a null pointer, and so does a card destroyed in the meantime,
        // because the map holds QPointers. Both cases build a new card.
        QPointer<BlogJobCard> jobCard = _cards.value(jobs[i].jobId);
        if (!jobCard)
            jobCard = new BlogJobCard(
                _api, _clock, jobs[i].title, jobs[i].jobId, _options.onOpenArticle);
        // The line goes before every card but the first, so three jobs get two lines and none at
        // either end.
        if (i > 0)
            _jobsColumn->addWidget(new Hairline);
        _jobsColumn->addWidget(jobCard);
        kept.insert(jobs[i].jobId, jobCard);
    }
    // The map is replaced as a whole, so it holds exactly the ids in the current list.
    _cards = kept;
}

} // namespace orvex

#include "moc_blog_admin_screen.cpp"
