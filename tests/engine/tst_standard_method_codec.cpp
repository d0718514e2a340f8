/*
 * Checks the byte format that carries values, method calls and results between the two sides of a
 * channel. Data tables feed values through encoding and decoding and compare both type and
 * content. Others hold values the encoder must refuse and bytes the decoder must refuse, in both
 * cases with a CodecError. Calls and result envelopes are checked by encoding and decoding them in
 * one go.
 */
#include "engine/platform_exception.h"
#include "engine/standard_method_codec.h"
#include "tests/support/test_main.h"

#include <QColor>
#include <QDateTime>

#include <limits>

using namespace orvex::engine;

class StandardMethodCodecTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("decoded");
        // For values that must come back with the same type and content; rows whose type changes
        // on the way are written out in full.
        const auto same
            = [](const char *name, const QVariant &v) { QTest::newRow(name) << v << v; };
        QTest::newRow("null") << QVariant() << QVariant();
        // Both kinds of null decode to an invalid variant, so a receiver can't tell them apart.
        QTest::newRow("nullptr") << QVariant::fromValue(nullptr) << QVariant();
        same("true", true);
        same("false", false);
        // Integers come back as 64-bit whatever their width was, so 42 as an int returns as a
        // qint64.
        QTest::newRow("int widens") << QVariant(42) << QVariant::fromValue<qint64>(42);
        same("int64 max", QVariant::fromValue(std::numeric_limits<qint64>::max()));
        same("int64 min", QVariant::fromValue(std::numeric_limits<qint64>::min()));
        same("double", 2024.0);
        same("negative zero", -0.0);
        // The smallest positive double; a detour through float would turn it into zero.
        same("tiny double", 5e-324);
        same("string", QStringLiteral("naïve ✓ 𝄞"));
        same("empty string", QString(""));
        // The explicit length is needed because the first byte is zero, which would otherwise end
        // the literal at once.
        same("bytes", QByteArray("\x00\x01\xff", 3));
        same("empty bytes", QByteArray());
        same("empty list", QVariantList());
        same("empty map", QVariantMap());
        // The inner 1 is written as a qint64, the form integers have after decoding.
        QVariantMap nested {{"list",
                                QVariantList {QVariant::fromValue<qint64>(1), 2.5,
                                    QVariantMap {{"deep", QVariantList {QString("x")}}}}},
            {"none", QVariant()}, {"bytes", QByteArray("ab")}};
        same("nested", nested);
        QTest::newRow("string list becomes list") << QVariant(
            QStringList {"a", "b"}) << QVariant(QVariantList {QString("a"), QString("b")});
    }

    void roundTrip()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, decoded);
        const QVariant back
            = StandardMethodCodec::decodeValue(StandardMethodCodec::encodeValue(value));
        // QVariant compares numbers across types, so an int 42 equals a qint64 42. Only the type
        // check notices a lost widening.
        QCOMPARE(back.typeId(), decoded.typeId());
        QCOMPARE(back, decoded);
        // -0.0 and 0.0 compare equal, so a lost sign shows only in the sign bit.
        if (decoded.typeId() == QMetaType::Double)
            QCOMPARE(std::signbit(back.toDouble()), std::signbit(decoded.toDouble()));
    }

    void refusesOtherTypesAtTheSender_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("date-time") << QVariant(QDateTime::currentDateTimeUtc());
        QTest::newRow("colour") << QVariant(QColor(Qt::red));
        // The date here is null and sits inside a map: the refusal goes by type, not content, and
        // reaches nested values.
        QTest::newRow("nested in a map") << QVariant(QVariantMap {{"when", QDateTime()}});
        // The value is 2^64 - 1, beyond the 2^63 - 1 a qint64 can hold, so accepting it would
        // change the number.
        QTest::newRow("huge unsigned") << QVariant::fromValue(std::numeric_limits<quint64>::max());
    }

    void refusesOtherTypesAtTheSender()
    {
        QFETCH(QVariant, value);
        QVERIFY_THROWS_EXCEPTION(CodecError, StandardMethodCodec::encodeValue(value));
    }

    void methodCallAndEnvelopes()
    {
        const MethodCall call = StandardMethodCodec::decodeMethodCall(
            StandardMethodCodec::encodeMethodCall({"read", QVariantMap {{"account", "x"}}}));
        QCOMPARE(call.method, QStringLiteral("read"));
        QCOMPARE(call.arguments.toMap().value("account").toString(), QStringLiteral("x"));

        const MethodResult error
            = StandardMethodCodec::decodeResult(StandardMethodCodec::encodeResult(
                MethodResult::error("keychain", "Keychain error -25300", QVariantList {1})));
        QCOMPARE(error.kind, MethodResult::Kind::Error);
        QCOMPARE(error.errorCode, QStringLiteral("keychain"));
        QCOMPARE(error.errorMessage, QStringLiteral("Keychain error -25300"));
        // The details pass through the same value encoding, so the int 1 given above returns as a
        // qint64.
        QCOMPARE(error.errorDetails, QVariant(QVariantList {QVariant::fromValue<qint64>(1)}));

        const MethodResult success = StandardMethodCodec::decodeResult(
            StandardMethodCodec::encodeResult(MethodResult::success(QVariant())));
        QCOMPARE(success.kind, MethodResult::Kind::Success);
        // A success without a value stays a success; it must not be confused with the empty answer
        // below.
        QVERIFY(!success.value.isValid());

        // Not implemented is sent as no bytes at all, and an empty answer is read back as the
        // same.
        QCOMPARE(StandardMethodCodec::encodeResult(MethodResult::notImplemented()), QByteArray());
        QCOMPARE(StandardMethodCodec::decodeResult(QByteArray()).kind,
            MethodResult::Kind::NotImplemented);
    }

    void malformedInputIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A valid encoding to spoil: one byte short in the first row, one byte too many in the
        // second.
        const QByteArray list = StandardMethodCodec::encodeValue(QVariantList {QString("abc")});
        QTest::newRow("truncated") << list.left(list.size() - 1);
        QTest::newRow("trailing") << list + QByteArray(1, '\0');
        QTest::newRow("unknown tag") << QByteArray(1, char(99));
        // The input stops after five bytes, so there is no content behind the length it announces.
        QTest::newRow("huge length") << QByteArray("\x05\xff\xff\xff\xff", 5);
    }

    void malformedInputIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(CodecError, StandardMethodCodec::decodeValue(bytes));
    }
};

ORVEX_TEST_MAIN(StandardMethodCodecTest)
#include "tst_standard_method_codec.moc"
