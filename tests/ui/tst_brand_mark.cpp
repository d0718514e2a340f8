/*
 * Checks that the built-in brand mark equals the logo file pixel for pixel and that it uses the
 * resource's memory directly.
 */
#include "app/ui/brand_mark.h"
#include "tests/support/test_main.h"

#include <QResource>

using namespace orvex;

class TestBrandMark : public QObject {
    Q_OBJECT
private slots:
    void matchesTheLogoPicture()
    {
        // Images of different formats do not compare equal, so the file is brought to the mark's
        // format first.
        const QImage picture = QImage(test::sourcePath(QStringLiteral("assets/brand/logo.png")))
                                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!picture.isNull());
        QCOMPARE(brandMark().size(), QSize(336, 336));
        QCOMPARE(brandMark(), picture);
    }

    void isDrawnFromTheLibrarysOwnData()
    {
        // A compressed or copied mark would be decoded again at start-up.
        const QResource resource(QStringLiteral(":/assets/brand/logo.argb"));
        QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
        // This compares addresses, not pixels: the image must point into the resource, just past
        // its first 8 bytes.
        QCOMPARE(brandMark().constBits(), resource.data() + 2 * sizeof(quint32));
    }
};

ORVEX_TEST_MAIN(TestBrandMark)
#include "tst_brand_mark.moc"
