/*
 * Drives the evidence detail, sheet and layer of a research run against the sample backend and
 * compares the texts, sizes and widgets they end up with. Each test builds its own fixture, which
 * starts a run, advances it and binds an evidence loader to it; the loader is then handed to the
 * view under test, whose parts are looked up by object name. Loading is asynchronous, so a test
 * that reads a loaded item first waits for its view to exist. The last test saves pictures in
 * light and dark mode.
 */
#include "app/core/external_opener.h"
#include "app/research/evidence/orvex_research_evidence_drawer.h"
#include "app/research/evidence/orvex_research_evidence_layer.h"
#include "app/research/evidence/orvex_research_evidence_snapshot_list.h"
#include "app/ui/display_mode.h"
#include "app/ui/styled_text.h"
#include "sample_backend/research_evidence.h"
#include "tests/research/research_controller_fixture.h"
#include "tests/support/await.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>

using namespace orvex;
using Evidence = sample::SampleResearchEvidence;

namespace {

// A finished sample run read as the report reads it, with an evidence loader and a window.
struct EvidenceViewsFixture : test::ResearchControllerFixture {
    // Needs the base fixture's API objects, which exist by the time the loader is made. The
    // default size is wide enough for the drawer; a test of the page or of a lower window passes
    // its own size.
    explicit EvidenceViewsFixture(QSize size = {1240, 860})
        : loader(OrvexResearchEvidenceLoader::fromApi(research))
    {
        runId = startRun();
        runs->advance(runId, 200);
        // Possible only once startRun() has given an id. layerSelectsItems() takes this binding
        // away again to see the layer make it.
        loader->setRun(runId);
        window.resize(size);
        window.show();
    }

    // Fetches the run, its stages and their current artifacts in the form that the layer's
    // setRun() takes. A stage without a current artifact is passed over, so the map has no entry
    // for it.
    void readRun()
    {
        run = test::await(research->getRun(runId));
        stages = test::await(research->listStages(runId)).stages;
        for (const OrvexResearchStageView &stage : stages) {
            if (stage.currentArtifactId)
                artifacts.insert(*stage.currentArtifactId,
                    test::await(research->getArtifact(runId, *stage.currentArtifactId)));
        }
    }

    // Opens the item over the window and returns once the entrance has had time to finish. The
    // item itself may still be loading then, so a caller that needs its content waits for
    // detail()->view(). Leaving out the pointer means that no location is cited, which differs
    // from an empty pointer, the whole item.
    OrvexResearchEvidenceSheet *open(const char *evidenceId, std::optional<QString> pointer = {})
    {
        auto *sheet = showOrvexResearchEvidence(&window, QString::fromLatin1(evidenceId), *loader,
            preferences, OrvexResearchInputMode::refresh, std::move(pointer));
        settle();
        return sheet;
    }

    // The wait turns the event loop for the length of the animation. The passes after it handle
    // events that were posted while others were handled, such as a layout request that follows a
    // resize.
    static void settle()
    {
        QTest::qWait(220); // the drawer's entrance
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<OrvexResearchEvidenceLoader> loader;
    QTemporaryDir folder;
    // Initialised from the folder's path, so the folder has to be declared above it. Each fixture
    // has its own temporary folder, so preferences saved by one test do not reach the next.
    UiPreferences preferences {folder.filePath(QStringLiteral("ui_preferences.json"))};
    QString runId;
    OrvexResearchRunView run;
    QList<OrvexResearchStageView> stages;
    OrvexResearchArtifactMap artifacts;
    // Declared last and therefore destroyed first. Views that are children of the window go with
    // it while the loader and the preferences they were given still exist; moving it above them
    // would turn that round.
    QWidget window;
};

// Gathers the texts of both label types below root, QLabel first and StyledText after, so the
// order is not that of the screen. Hidden widgets are included too. The tests therefore only ask
// whether a text is contained.
QStringList labelTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        texts << label->text();
    for (const StyledText *text : root->findChildren<StyledText *>())
        texts << text->text();
    return texts;
}

// The found pointer turns into a bool: true means that the button exists, not that it is visible.
bool hasRetry(const QWidget *root)
{
    return root->findChild<QAbstractButton *>(QStringLiteral("orvex-research-evidence-retry"));
}

} // namespace

class ResearchEvidenceViewsTest : public QObject {
    Q_OBJECT

private slots:
    void states_data();
    void states();
    void citedValues_data();
    void citedValues();
    void itemView();
    void pageBelow760();
    void citedRowInView();
    void layerSelectsItems();
    void pictures();
};

// A failure of 0 lets the backend answer normally, so the evidence id alone leads to the state;
// 401 and 503 are injected for an id that otherwise loads. Only the 404 and 503 rows expect a
// retry button.
void ResearchEvidenceViewsTest::states_data()
{
    QTest::addColumn<QString>("evidenceId");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("retry");
    QTest::newRow("404") << "5e0c1a2b-0009-4000-8000-00000000e009" << 0 << "Source not found"
                         << true;
    QTest::newRow("401") << QString::fromLatin1(Evidence::kProfileId) << 401
                         << "Sign in to open this source" << false;
    QTest::newRow("503") << QString::fromLatin1(Evidence::kProfileId) << 503
                         << "Source could not be loaded" << true;
    QTest::newRow("schema 2") << QString::fromLatin1(Evidence::kVersion2Id) << 0
                              << "Source format not supported" << false;
    QTest::newRow("another run") << QString::fromLatin1(Evidence::kForeignId) << 0
                                 << "Source belongs to another run" << false;
    QTest::newRow("uppercase id") << QString::fromLatin1(Evidence::kProfileId).toUpper() << 0
                                  << "Source reference not valid" << false;
}

void ResearchEvidenceViewsTest::states()
{
    QFETCH(QString, evidenceId);
    QFETCH(int, failure);
    QFETCH(QString, title);
    QFETCH(bool, retry);
    EvidenceViewsFixture f;
    // Set up before the detail is built, because the request that should fail is the one made for
    // that detail.
    if (failure != 0)
        Evidence::of(f.session->backend).failNext(f.runId, failure);
    // Lives on the stack although it has a parent. Being declared after f it is destroyed first
    // and leaves the window's children, so the window does not delete it again.
    OrvexResearchEvidenceDetail detail(
        *f.loader, evidenceId, std::nullopt, OrvexResearchInputMode::refresh, {}, &f.window);
    // Checked before the event loop turns again, while the loading state has not yet given way to
    // an answer.
    QVERIFY(detail.findChild<QWidget *>("orvex-research-evidence-state-loading"));
    QTRY_VERIFY(labelTexts(&detail).contains(title));
    QCOMPARE(hasRetry(&detail), retry);
    if (!retry)
        return;
    // "Try again" asks once more; the 503 was for one request only.
    detail.findChild<QAbstractButton *>("orvex-research-evidence-retry")->click();
    // After a 503 the second request succeeds and a view appears. The 404 id stays unknown and
    // never gets a view, so that row counts requests instead: one for opening and one for the
    // click make 2.
    if (failure == 503)
        QTRY_VERIFY(detail.view());
    else
        QTRY_COMPARE(f.requests("/api/v1/orvex-research/runs/{run_id}/evidence/{evidence_id}"), 2);
}

void ResearchEvidenceViewsTest::citedValues_data()
{
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("missing");
    // In JSON Pointer the empty string addresses the whole document, so this is a valid location
    // and not a missing one.
    QTest::newRow("whole item") << ""
                                << "Cited location (whole item): a group of values, shown in the "
                                   "frozen snapshot below"
                                << false;
    // JSON Pointer writes a slash inside a name as ~1 and a tilde as ~0. The path therefore leads
    // to member "p~e" of "ratios/ttm", while the sentence keeps the pointer as it was written.
    QTest::newRow("scalar") << "/ratios~1ttm/p~0e"
                            << "Cited location /ratios~1ttm/p~0e: 21.4" << false;
    // The member exists and holds null, so missing stays false and the wording differs from that
    // of an absent location.
    QTest::newRow("null") << "/delisted_at"
                          << "Cited location /delisted_at: Not provided (null)" << false;
    // Only the first 600 characters are expected, followed by the marker that says the text was
    // cut.
    QTest::newRow("long text") << "/description"
                               << "Cited location /description: " + QString(600, u'x')
            + " … (shortened)" << false;
    // JSON Pointer allows no leading zero in an array index, so 01 must not be read as element 1.
    QTest::newRow("leading zero index") << "/exchanges/01"
                                        << "The cited location /exchanges/01 is not present in "
                                           "this frozen snapshot, so the cited value cannot be "
                                           "shown."
                                        << true;
}

void ResearchEvidenceViewsTest::citedValues()
{
    QFETCH(QString, pointer);
    QFETCH(QString, text);
    QFETCH(bool, missing);
    EvidenceViewsFixture f;
    // Takes the payload straight from the loader and calls the text function without a view, which
    // keeps the wording apart from layout.
    const auto load = test::await(f.loader->load(QString::fromLatin1(Evidence::kProfileId)));
    const OrvexResearchCitedValueText cited
        = orvexResearchCitedValueText(load.result->payload, pointer);
    QCOMPARE(cited.text, text);
    QCOMPARE(cited.missing, missing);
}

void ResearchEvidenceViewsTest::itemView()
{
    EvidenceViewsFixture f;
    auto *sheet = f.open(Evidence::kStatementsId);
    QTRY_VERIFY(sheet->detail()->view());
    const QStringList texts = labelTexts(sheet);
    QVERIFY(texts.contains("Using evidence captured on 2026-11-02"));
    QVERIFY(texts.contains("Stale: The latest quarter was not yet filed."));
    QVERIFY(texts.contains("Statement acceptance bound"));
    QVERIFY(texts.contains("Unit: USD · Currency: USD · Period: FY2026"));
    QVERIFY(texts.contains("9f2c4e1a7b3d5f6081a2c3e4"));
    // The list stops at 200 rows and the rest is only counted: 200 shown and 50 omitted stand for
    // 250 recorded values.
    QCOMPARE(sheet->findChild<StyledText *>("orvex-research-evidence-omitted")->text(),
        "50 more recorded values are not shown.");
    QCOMPARE(sheet->detail()->view()->snapshot()->rows().size(), 200);
    // No address in this snapshot: no source button.
    QVERIFY(!sheet->findChild<QWidget *>("orvex-research-evidence-source-url"));
}

// Tests both sides of the width limit. At 759 the sheet is a page as wide as the window; at 760 it
// is a drawer of 520, which leaves 240 for the barrier.
void ResearchEvidenceViewsTest::pageBelow760()
{
    for (const int width : {759, 760}) {
        EvidenceViewsFixture f({width, 700});
        auto *sheet = f.open(Evidence::kProfileId);
        QCOMPARE(sheet->isPage(), width < 760);
        QWidget *form = sheet->findChild<QWidget *>(width < 760
                ? QStringLiteral("orvex-research-evidence-page")
                : QStringLiteral("orvex-research-evidence-drawer"));
        QVERIFY(form);
        QCOMPARE(form->width(), width < 760 ? width : 520);
        // Becomes null when the sheet is destroyed, so the wait further down shows that closing
        // deletes the sheet and does not merely hide it.
        const QPointer<QWidget> alive(sheet);
        if (width < 760) {
            // The page fills the width and leaves no barrier to click, so it is closed by key.
            QTest::keyClick(sheet, Qt::Key_Escape);
        } else {
            // A tap on the barrier beside the drawer closes it.
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(20, 20));
        }
        QTRY_VERIFY(!alive);
        // Closing leaves the loaded item in the loader.
        QTRY_COMPARE(f.loader->loadFor(QString::fromLatin1(Evidence::kProfileId))->status,
            OrvexResearchEvidenceLoadStatus::loaded);
    }
}

void ResearchEvidenceViewsTest::citedRowInView()
{
    EvidenceViewsFixture f({1240, 700});
    auto *sheet = f.open(Evidence::kStatementsId, QStringLiteral("/line_180"));
    QTRY_VERIFY(sheet->detail()->view());
    // The view may have arrived after open() settled, so layout and scrolling to the cited row get
    // their time here.
    EvidenceViewsFixture::settle();
    OrvexResearchSnapshotList *list = sheet->detail()->view()->snapshot();
    QCOMPARE(list->citedRow(), 180);
    const QRect row = list->rowRect(180);
    // Puts the row's top edge into viewport coordinates. The row is fully visible when that edge
    // is not negative and edge plus height does not pass the viewport's bottom; on failure the
    // edge is printed.
    const QPoint top = list->mapTo(sheet->scrollArea()->viewport(), row.topLeft());
    QVERIFY2(top.y() >= 0 && top.y() + row.height() <= sheet->scrollArea()->viewport()->height(),
        qPrintable(QString::number(top.y())));
    QCOMPARE(sheet->findChild<QLabel *>("orvex-research-evidence-cited")->text(),
        "Cited location /line_180: 1180");
}

void ResearchEvidenceViewsTest::layerSelectsItems()
{
    EvidenceViewsFixture f;
    f.readRun();
    // Undoes the fixture's binding; otherwise the check of runId() would pass without the layer
    // doing anything.
    f.loader->setRun(std::nullopt);
    OrvexResearchEvidenceLayer layer(*f.loader, {}, &f.window);
    layer.setRun(f.run, f.stages, f.artifacts);
    // The layer binds the loader to its run itself.
    QTRY_COMPARE(f.loader->runId(), std::optional<QString>(f.runId));
    QVERIFY(layer.findChild<QWidget *>("orvex-research-evidence-coverage-card"));
    // Searches anew on every call, so no pointer is kept to a row that loading or selecting might
    // replace.
    const auto rowOf = [&](const QString &id) {
        return layer.findChild<QAbstractButton *>("orvex-research-evidence-row-" + id);
    };
    QVERIFY(!rowOf("ev-legacy")->isEnabled());
    const QString profile = QString::fromLatin1(Evidence::kProfileId);
    // Before the item is loaded its row can show only the id. After the click the same row shows
    // the title and the source.
    QCOMPARE(rowOf(profile)->text(), profile);
    rowOf(profile)->click();
    QTRY_VERIFY(layer.selectedDetail() && layer.selectedDetail()->view());
    QVERIFY(rowOf(profile)->isChecked());
    QCOMPARE(rowOf(profile)->text(), "Company profile · platform:get_company_profile");

    // Another run clears the selection.
    OrvexResearchRunView other = f.run;
    other.id = f.startRun();
    layer.setRun(other, f.stages, {});
    // Read directly after setRun() without waiting, so the old selection has to be gone by the
    // time that call returns.
    QVERIFY(!layer.selected());
    QVERIFY(!layer.selectedDetail());
}

void ResearchEvidenceViewsTest::pictures()
{
    const QString folder = test::outputPath(QStringLiteral("research-evidence")) + u'/';
    QVERIFY(QDir().mkpath(folder));
    // Puts in a launcher that finishes without doing anything, so the test cannot open a browser.
    // The inner coroutine lambda captures nothing and so does not depend on its closure, which is
    // gone after the expression.
    const auto previous = ExternalOpener::setLauncher(
        [](QString) { return []() -> QCoro::Task<> { co_return; }(); });
    // Restores the launcher on every way out, including the early return of a failed QVERIFY.
    const auto restore = qScopeGuard([&] { ExternalOpener::setLauncher(previous); });
    for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
        // Made before the fixtures of this round and destroyed after them, so their widgets live
        // entirely under one palette.
        const test::PictureDisplayMode palette(mode);
        const QString suffix = QStringLiteral("-%1.png").arg(displayModeName(mode));
        {
            // Each block has its own fixture, so the sheets and window size of one group of
            // pictures are gone before the next begins.
            EvidenceViewsFixture f({1240, 860});
            f.readRun();
            auto *layer = new OrvexResearchEvidenceLayer(*f.loader, {}, &f.window);
            auto *scroll = new QScrollArea(&f.window);
            scroll->setWidgetResizable(true);
            scroll->setWidget(layer);
            // Leaves a margin of 16 on each side: a window of 1240 by 860 gives a scroll area of
            // 1208 by 828.
            scroll->setGeometry(f.window.rect().adjusted(16, 16, -16, -16));
            scroll->show();
            layer->setRun(f.run, f.stages, f.artifacts);
            layer->select(QString::fromLatin1(Evidence::kProfileId));
            QTRY_VERIFY(layer->selectedDetail() && layer->selectedDetail()->view());
            EvidenceViewsFixture::settle();
            QVERIFY(f.window.grab().save(folder + "1-layer" + suffix));

            auto *sheet = f.open(Evidence::kProfileId, QStringLiteral("/ratios~1ttm/p~0e"));
            QTRY_VERIFY(sheet->detail()->view());
            EvidenceViewsFixture::settle();
            QVERIFY(f.window.grab().save(folder + "2-drawer-1240" + suffix));
            // The click brings up a confirmation dialog in the same window, which the third
            // picture shows.
            sheet->findChild<QAbstractButton *>("orvex-research-evidence-source-url")->click();
            QTRY_VERIFY(f.window.findChild<QWidget *>("external-url-dialog"));
            EvidenceViewsFixture::settle();
            QVERIFY(f.window.grab().save(folder + "3-source-confirmation" + suffix));
        }
        {
            EvidenceViewsFixture f({759, 760});
            auto *sheet = f.open(Evidence::kNestedId, QStringLiteral("/level_1/level_2"));
            QTRY_VERIFY(sheet->detail()->view());
            EvidenceViewsFixture::settle();
            QVERIFY(f.window.grab().save(folder + "4-page-759" + suffix));
        }
        {
            EvidenceViewsFixture f({1240, 700});
            auto *sheet = f.open(Evidence::kStatementsId, QStringLiteral("/line_180"));
            QTRY_VERIFY(sheet->detail()->view());
            EvidenceViewsFixture::settle();
            QVERIFY(f.window.grab().save(folder + "5-drawer-cited-row" + suffix));
            f.open(Evidence::kVersion2Id)->close();
            auto *failed = f.open(Evidence::kForeignId);
            // A failed item gets no view, so the wait is for the widget of its state.
            QTRY_VERIFY(failed->findChild<QWidget *>("orvex-research-evidence-state-foreignRun"));
            EvidenceViewsFixture::settle();
            QVERIFY(f.window.grab().save(folder + "6-drawer-state" + suffix));
        }
    }
}

ORVEX_TEST_MAIN(ResearchEvidenceViewsTest)
#include "tst_research_evidence_views.moc"
