/*
 * Works the share dialog as a user would, by clicking widgets found by name, and checks the
 * outcome in the widgets, the controller and the requests seen by the backend. A helper window
 * opens the dialog over a share fixture and collects the addresses that it asks to open. Loading,
 * previewing, publishing and revoking finish later, so the tests wait for each result before the
 * next click. The last test saves pictures at set stages of the same flow.
 */
#include "app/research/share/orvex_research_share_sheet.h"
#include "app/shared/ui_preferences.h"
#include "app/ui/display_controller.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/styled_text.h"
#include "tests/research/share/share_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

using namespace orvex;

namespace orvex::test {

// A window with the share dialog open over it.
struct ShareDialogWindow {
    // The fixture must outlive this window, because the dialog works on its controller. Without an
    // origin the backend's own is used, so that links built from it match the server the run lives
    // on.
    ShareDialogWindow(test::ShareFixture &f, QSize size = {1100, 860},
        std::optional<QString> origin = std::nullopt, bool canShare = true)
    {
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The task is stored, not awaited, so the test can go on while the dialog is open. The
        // callback only notes the address, which lets a test see what would have been opened.
        dialog.emplace(showOrvexResearchShareSheet(&window, *f.controller,
            origin.value_or(f.session->backend.origin().toString()), canShare, QString(),
            [this](const QString &address) { opened << address; }));
        // Looked up straight after the call, which relies on the sheet having been created by
        // then.
        sheet = window.findChild<OrvexResearchShareSheet *>();
    }
    // Finds a widget by its object name, in the window or the dialog over it, and gives null if
    // there is none. A hidden widget is found as well, so presence and visibility are separate
    // checks.
    template<class W = QWidget>
    W *part(const QString &key) const
    {
        return window.findChild<W *>(key);
    }
    // Requires the button to be enabled, as click() on a disabled one would do nothing and the
    // test would only fail later, at some other step. The failure message names the key.
    void click(const QString &key)
    {
        auto *button = part<QAbstractButton>(key);
        QVERIFY2(button, qPrintable(key));
        QVERIFY2(button->isEnabled(), qPrintable(key));
        button->click();
    }
    void confirm()
    {
        auto *confirm = part<QAbstractButton>(QStringLiteral("confirmation-confirm-btn"));
        // The confirmation may not be there yet when the revoke click returns, so its button is
        // waited for.
        QTRY_VERIFY(confirm);
        confirm->click();
    }

    // Declared before dialog, so the task is dropped while the window still exists.
    QWidget window;
    std::optional<QCoro::Task<>> dialog;
    OrvexResearchShareSheet *sheet = nullptr;
    QStringList opened;
};

} // namespace orvex::test

using orvex::test::ShareDialogWindow;

namespace {

// Reads the text of either kind of label. A null or any other widget gives an empty string, so a
// missing label fails a comparison and does not crash the test.
QString labelText(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *text = qobject_cast<StyledText *>(widget))
        return text->text();
    return {};
}

} // namespace

class ResearchShareSheetTest : public QObject {
    Q_OBJECT
private slots:
    void previewPublishCopyOpenAndRevoke()
    {
        test::ShareFixture f;
        ShareDialogWindow w(f);
        // Opening the dialog fetches the links by itself. Waiting for the request first matters:
        // before it starts there is no operation either, and the next check would pass too early.
        QTRY_VERIFY(!f.sent(test::ShareFixture::kSharesRoute).empty());
        QTRY_VERIFY(!f.controller->operation());
        QVERIFY(!w.part(QStringLiteral("orvex-research-share-publish"))->isVisible());

        w.click(QStringLiteral("orvex-research-share-layer-debate"));
        w.click(QStringLiteral("orvex-research-share-preview"));
        QTRY_VERIFY(w.part(QStringLiteral("orvex-research-share-preview-panel")));
        // The line with the hash also names the chosen layers, which ties this preview to the
        // click on "debate".
        QVERIFY(labelText(w.part(QStringLiteral("orvex-research-share-preview-hash")))
                    .endsWith(u"layers debate"));
        w.click(QStringLiteral("orvex-research-share-publish"));
        QTRY_VERIFY(w.part(QStringLiteral("orvex-research-share-created")));
        const QString address = labelText(w.part(QStringLiteral("orvex-research-share-url")));
        QCOMPARE(
            address, f.session->backend.origin().toString() + f.controller->createdLink()->path);
        w.click(QStringLiteral("orvex-research-share-copy"));
        QCOMPARE(QGuiApplication::clipboard()->text(), address);
        w.click(QStringLiteral("orvex-research-share-open"));
        QCOMPARE(w.opened, QStringList {address});

        // The id is copied now because the created link is gone once it has been revoked.
        const QString id = f.controller->createdLink()->id;
        // The row in the list of links is waited for separately from the panel of the new link.
        QTRY_VERIFY(w.part(QStringLiteral("orvex-research-share-record-") + id));
        w.click(QStringLiteral("orvex-research-share-revoke-") + id);
        w.confirm();
        QTRY_VERIFY(!f.controller->shares()[0].active);
        // Revoking the link just made takes its one-time panel away.
        QTRY_VERIFY(!w.part(QStringLiteral("orvex-research-share-created")));
        // The revoke button is still in the window after revoking, only hidden.
        QVERIFY(!w.part(QStringLiteral("orvex-research-share-revoke-") + id)->isVisible());
        // The clipboard is shared by the whole application, so the link is not left there for
        // later tests.
        QGuiApplication::clipboard()->clear();
    }

    void linkOutsideTheOriginIsNotShown()
    {
        test::ShareFixture f;
        // "no origin" cannot serve as the start of an address. Publishing still succeeds; the
        // dialog then shows a refusal in place of the address and its copy and open buttons.
        ShareDialogWindow w(f, {1100, 860}, QStringLiteral("no origin"));
        // No layer is chosen first, so a preview without extra layers is enough to publish.
        w.click(QStringLiteral("orvex-research-share-preview"));
        QTRY_VERIFY(f.controller->canPublish());
        w.click(QStringLiteral("orvex-research-share-publish"));
        QTRY_VERIFY(w.part(QStringLiteral("orvex-research-share-created")));
        QVERIFY(w.part(QStringLiteral("orvex-research-share-url-refused")));
        QVERIFY(!w.part(QStringLiteral("orvex-research-share-url")));
        QVERIFY(!w.part(QStringLiteral("orvex-research-share-copy")));
        QVERIFY(!w.part(QStringLiteral("orvex-research-share-open")));
        w.click(QStringLiteral("orvex-research-share-done"));
        QTRY_VERIFY(!f.controller->createdLink());
    }

    void withoutTheRightOnlyTheReasonShows()
    {
        test::ShareFixture f;
        ShareDialogWindow w(f, {1100, 860}, std::nullopt, false);
        QVERIFY(w.part(QStringLiteral("orvex-research-share-disabled")));
        QVERIFY(!w.part(QStringLiteral("orvex-research-share-preview")));
        // A few turns of the event loop give a delayed fetch the chance to go out; without them
        // the check below could pass merely because nothing had run yet.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(f.sent(test::ShareFixture::kSharesRoute).empty());
    }

    // Not a check: pictures of the dialog in both palettes, for the eye.
    void pictures()
    {
        const QString folder = test::outputPath(QStringLiteral("research-share")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Set before the window is built and, being declared first, undone only after the
            // window is gone.
            const test::PictureDisplayMode palette(mode);
            const QString suffix = u'-' + displayModeName(mode) + QStringLiteral(".png");
            test::ShareFixture f;
            ShareDialogWindow w(f, {1100, 900});
            // Scrolls to the named part if one is given, with 40 pixels to spare above and below,
            // then lets pending layout and painting run before the window is grabbed. The file
            // name joins the step, the mode and ".png".
            const auto shoot = [&](const QString &name, const QString &scrollTo) {
                if (!scrollTo.isEmpty()) {
                    auto *scroll
                        = w.part<QScrollArea>(QStringLiteral("orvex-research-share-scroll"));
                    scroll->ensureWidgetVisible(w.part(scrollTo), 0, 40);
                }
                for (int turn = 0; turn < 5; ++turn)
                    QCoreApplication::processEvents();
                QVERIFY(w.window.grab().save(folder + name + suffix));
            };
            QTRY_VERIFY(!f.controller->operation());
            w.click(QStringLiteral("orvex-research-share-layer-analysts"));
            w.click(QStringLiteral("orvex-research-share-layer-debate"));
            w.click(QStringLiteral("orvex-research-share-preview"));
            QTRY_VERIFY(f.controller->canPublish());
            shoot(QStringLiteral("1-preview-top"), QString());
            shoot(QStringLiteral("2-preview-bottom"),
                QStringLiteral("orvex-research-share-preview-hash"));

            w.click(QStringLiteral("orvex-research-share-publish"));
            // Waits for the link and also for the operation to end, so the following steps do not
            // meet a busy controller.
            QTRY_VERIFY(f.controller->createdLink() && !f.controller->operation());
            // Saved before the link is forgotten, since the first link is the one revoked at the
            // end.
            const QString first = f.controller->createdLink()->id;
            f.controller->forgetCreatedLink();
            QTest::qWait(0);
            // Leaves only "debate" chosen, so the two links in the last picture differ in their
            // layers. The changed choice is previewed again before publishing.
            f.controller->toggleLayer(OrvexResearchShareLayer::analysts, false);
            w.click(QStringLiteral("orvex-research-share-preview"));
            QTRY_VERIFY(f.controller->canPublish());
            w.click(QStringLiteral("orvex-research-share-publish"));
            QTRY_VERIFY(f.controller->createdLink() && !f.controller->operation());
            shoot(
                QStringLiteral("3-one-time-link"), QStringLiteral("orvex-research-share-created"));

            w.click(QStringLiteral("orvex-research-share-revoke-") + first);
            w.confirm();
            // The controller was already idle before the click, so idleness alone could pass too
            // soon. The message from the revoke operation shows that it has really run.
            QTRY_VERIFY(!f.controller->operation() && f.controller->message()
                && f.controller->message()->operation == OrvexResearchShareOp::revoke);
            shoot(QStringLiteral("4-links-one-revoked"),
                QStringLiteral("orvex-research-share-record-") + first);
        }
    }
};

ORVEX_TEST_MAIN(ResearchShareSheetTest)
#include "tst_research_share_sheet.moc"
