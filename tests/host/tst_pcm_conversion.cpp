/*
 * Checks the helpers that turn captured float samples into 16-bit PCM and turn PCM back into
 * floats and level values. The first cases drive small stateful objects and read their fields
 * between calls, so both the returned data and the remainder held for the next call are tested.
 * The conversion cases feed a generated signal through a resampler and judge the result by length,
 * frequency and RMS. Because a resampler carries state from one call to the next, each case
 * creates its own, and continuity and reset are proved by comparing bytes with a second instance.
 */
#include "host/audio/mic_resampler.h"
#include "host/audio/pcm16.h"
#include "tests/host/audio_signals.h"
#include "tests/support/test_main.h"

using namespace orvex::host;
using namespace orvex::test;

namespace {

// Converts in pieces of 1024 device frames, as capture delivers them.
QByteArray convertInPieces(MicResampler &resampler, const std::vector<float> &samples, double rate)
{
    QByteArray out;
    // The last piece holds whatever is left: 48000 samples make 46 pieces of 1024 and one of 896.
    for (std::size_t at = 0; at < samples.size(); at += 1024) {
        const std::size_t count = std::min<std::size_t>(1024, samples.size() - at);
        out += resampler.convert(std::span(samples).subspan(at, count), rate);
    }
    return out;
}

} // namespace

class PcmConversionTest : public QObject {
    Q_OBJECT
private slots:
    void reassemblerKeepsSamplesWhole()
    {
        PCM16Reassembler reassembler;
        // Three bytes are one and a half samples, so the first two come out and the third waits in
        // carry.
        QCOMPARE(reassembler.push(QByteArray("\x01\x02\x03", 3)), QByteArray("\x01\x02", 2));
        QCOMPARE(reassembler.carry, std::optional<char>('\x03'));
        // An empty push must neither flush nor drop the waiting byte.
        QCOMPARE(reassembler.push({}), QByteArray());
        QCOMPARE(reassembler.carry, std::optional<char>('\x03'));
        // The waiting byte goes in front of the new one; the other order would swap the sample's
        // halves.
        QCOMPARE(reassembler.push(QByteArray("\x04", 1)), QByteArray("\x03\x04", 2));
        QVERIFY(!reassembler.carry);
    }

    void chunkerCutsWholeFrames()
    {
        PCMFrameChunker chunker {640, {}};
        auto frames = chunker.append(QByteArray(1000, 'a'));
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames[0].size(), 640);
        QCOMPARE(chunker.buffer.size(), 360);
        // The 360 bytes left over plus these 280 make exactly 640, so one frame spans both appends
        // and the buffer ends empty.
        frames = chunker.append(QByteArray(280, 'b'));
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames[0], QByteArray(360, 'a') + QByteArray(280, 'b'));
        QVERIFY(chunker.buffer.isEmpty());
        QVERIFY(chunker.append(QByteArray(639, 'c')).isEmpty());
        QCOMPARE(chunker.buffer.size(), 639);
    }

    void frameBytesAreTwentyMilliseconds_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bytes");
        // A fiftieth of the rate, times two bytes a sample: 16000 / 50 = 320 samples = 640 bytes.
        QTest::newRow("16000") << 16000 << 640;
        QTest::newRow("8000") << 8000 << 320;
        QTest::newRow("22050") << 22050 << 882;
        QTest::newRow("44100") << 44100 << 1764;
        QTest::newRow("96000") << 96000 << 3840;
        // 11025 / 50 is 220.5, cut to 220 samples before doubling. Doubling first would give 441
        // bytes and split a sample.
        QTest::newRow("11025 rounds down to whole samples") << 11025 << 440;
    }
    void frameBytesAreTwentyMilliseconds()
    {
        QFETCH(int, rate);
        QFETCH(int, bytes);
        QCOMPARE(PCMFrameChunker::frameBytesFor(rate), bytes);
    }

    void levelIsScaledRms_data()
    {
        QTest::addColumn<QByteArray>("pcm");
        QTest::addColumn<double>("level");
        // One byte holds no whole sample, so the level has to be 0 without dividing by a sample
        // count of zero.
        QTest::newRow("one byte") << QByteArray(1, '\x7f') << 0.0;
        QTest::newRow("silence") << QByteArray(640, '\0') << 0.0;
        // With the gain of 5 this would come to about 5, so the expected 1.0 shows the upper limit
        // at work.
        QTest::newRow("full scale") << pcm16(std::vector<qint16>(320, 32767)) << 1.0;
        // 3277 / 32768 is about 0.100006, and five times that is 0.50003.
        QTest::newRow("a tenth of full scale") << pcm16(std::vector<qint16>(320, 3277)) << 0.50003;
        QTest::newRow("odd last byte ignored")
            << pcm16(std::vector<qint16>(2, 3277)) + QByteArray(1, '\x7f') << 0.50003;
    }
    void levelIsScaledRms()
    {
        QFETCH(QByteArray, pcm);
        QFETCH(double, level);
        QVERIFY2(std::abs(PCM16::level(pcm, 5.0) - level) < 1e-4,
            qPrintable(QString::number(PCM16::level(pcm, 5.0))));
    }

    void timelineCompletesWindowsAcrossBuffers()
    {
        OutputLevelTimeline timeline;
        timeline.append(std::vector<float>(1000, 0.1f));
        // A window here is 800 frames: 1000 frames complete one and leave 200 counted towards the
        // next.
        QCOMPARE(timeline.levels.size(), 1u);
        QCOMPARE(timeline.counted, 200);
        timeline.append(std::vector<float>(600, 0.1f));
        QCOMPARE(timeline.levels.size(), 2u);
        QCOMPARE(timeline.counted, 0);
        // A constant 0.1 has an RMS of 0.1, and the level is six times that.
        QVERIFY(std::abs(timeline.levels[0] - 0.6) < 1e-6);
        // Frame 799 is the last of the first window. Two windows cover frames 0 to 1599, so 1600
        // and negative positions read as silence.
        QCOMPARE(timeline.levelAt(799), timeline.levels[0]);
        QCOMPARE(timeline.levelAt(1600), 0.0);
        QCOMPARE(timeline.levelAt(-1), 0.0);

        timeline.clear();
        timeline.append(std::vector<float>(800, 0.5f));
        // Six times 0.5 is 3, limited to 1.0. The single entry also shows that clear dropped the
        // two earlier levels.
        QCOMPARE(timeline.levels, std::vector<double>({1.0}));
    }

    void levelWindowsAreAThirtiethOfASecond_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("frames");
        QTest::newRow("24000") << 24000 << 800;
        QTest::newRow("22050") << 22050 << 735;
        QTest::newRow("8000 rounds up") << 8000 << 267;
        // 15 / 30 is 0.5; rounding it down or to even would give a window of no frames.
        QTest::newRow("a half rounds away from zero") << 15 << 1;
    }
    void levelWindowsAreAThirtiethOfASecond()
    {
        QFETCH(int, rate);
        QFETCH(int, frames);
        QCOMPARE(OutputLevelTimeline::windowFramesFor(rate), frames);
    }

    void playbackBufferScalesSamples()
    {
        QVERIFY(!makePlaybackBuffer(QByteArray(1, '\x01')));
        // Three bytes hold one sample, and the odd byte is left out.
        QCOMPARE(makePlaybackBuffer(QByteArray(3, '\0'))->size(), 1u);
        const auto buffer = *makePlaybackBuffer(pcm16({-32768, 32767, 0}));
        // Dividing by 32768 makes the lowest sample exactly -1, while 32767 stays just below 1.
        QCOMPARE(buffer[0], -1.0f);
        QVERIFY(std::abs(buffer[1] - 0.99997f) < 1e-5f);
        QCOMPARE(buffer[2], 0.0f);
    }

    void resamplerBuildsItsConverterPerSourceRate()
    {
        auto resampler = *MicResampler::create(16000);
        // Neither an empty input nor a rate of 0 may build a converter, so the source rate still
        // reads 0 afterwards.
        QVERIFY(resampler.convert({}, 48000).isEmpty());
        QVERIFY(resampler.convert(sineWave(440, 0.5, 48000, 480), 0).isEmpty());
        QCOMPARE(resampler.converterSourceRate(), 0.0);
        QVERIFY(!resampler.convert(sineWave(440, 0.5, 48000, 4800), 48000).isEmpty());
        QCOMPARE(resampler.converterSourceRate(), 48000.0);
        // A new source rate in mid-stream replaces the converter built for the old one.
        QVERIFY(!resampler.convert(sineWave(440, 0.5, 44100, 4410), 44100).isEmpty());
        QCOMPARE(resampler.converterSourceRate(), 44100.0);
        QVERIFY(!MicResampler::create(0));
    }

    // A tone keeps its frequency and level through conversion, and one second in gives about
    // one second out.
    void tonesSurviveConversion_data()
    {
        QTest::addColumn<int>("sourceRate");
        QTest::addColumn<int>("targetRate");
        QTest::addColumn<double>("tone");
        QTest::addColumn<double>("amplitude");
        QTest::newRow("48000 to 16000") << 48000 << 16000 << 1000.0 << 0.5;
        QTest::newRow("44100 to 16000") << 44100 << 16000 << 440.0 << 0.25;
        QTest::newRow("48000 to 24000, high tone") << 48000 << 24000 << 7000.0 << 0.5;
        QTest::newRow("8000 up to 16000") << 8000 << 16000 << 1000.0 << 0.5;
        QTest::newRow("96000 to 8000") << 96000 << 8000 << 300.0 << 0.5;
        QTest::newRow("same rate") << 16000 << 16000 << 1000.0 << 0.5;
        // 47999 and 16000 share no common factor, so the ratio cannot be reduced to small whole
        // numbers.
        QTest::newRow("uneven rates") << 47999 << 16000 << 1000.0 << 0.5;
    }
    void tonesSurviveConversion()
    {
        QFETCH(int, sourceRate);
        QFETCH(int, targetRate);
        QFETCH(double, tone);
        QFETCH(double, amplitude);
        auto resampler = *MicResampler::create(targetRate);
        // The source rate is passed as the sample count too, which makes the tone one second long.
        const auto out = samplesOf(convertInPieces(
            resampler, sineWave(tone, amplitude, sourceRate, sourceRate), sourceRate));
        // Nothing flushes the resampler at the end, so up to 64 output samples may be missing, but
        // there may be none too many.
        QVERIFY2(
            out.size() <= std::size_t(targetRate) && out.size() >= std::size_t(targetRate - 64),
            qPrintable(QString::number(out.size())));
        // The first and last tenths are left out so that the edges of the stream do not disturb
        // the measurement: of 16000 samples, 1600 to 14400 count.
        const std::size_t from = out.size() / 10;
        const std::size_t to = out.size() - out.size() / 10;
        const double measured = frequency(out, from, to, targetRate);
        QVERIFY2(std::abs(measured - tone) < tone * 0.005, qPrintable(QString::number(measured)));
        const double level = rms(out, from, to);
        // A sine's RMS is its amplitude over the square root of two: 0.5 gives about 0.354,
        // accepted within 0.01.
        QVERIFY2(std::abs(level - amplitude / std::sqrt(2.0)) < amplitude * 0.02,
            qPrintable(QString::number(level)));
    }

    // A tone above the target's Nyquist frequency must not fold back into the voice band.
    void toneAboveTheTargetBandIsFilteredOut()
    {
        auto resampler = *MicResampler::create(16000);
        // At 16000 the highest frequency that fits is 8000, so an unfiltered 12000 Hz tone would
        // reappear at 4000 Hz.
        const auto out
            = samplesOf(convertInPieces(resampler, sineWave(12000, 0.5, 48000, 48000), 48000));
        QVERIFY2(rms(out, 1000, out.size()) < 0.5 * 0.005,
            qPrintable(QString::number(rms(out, 1000, out.size()))));
    }

    void piecesMakeOneContinuousStream()
    {
        const auto tone = sineWave(1000, 0.5, 44100, 44100);
        auto whole = *MicResampler::create(16000);
        auto pieces = *MicResampler::create(16000);
        const QByteArray all = whole.convert(tone, 44100);
        QByteArray cut;
        // Pieces of 317 samples do not line up with the 44100 to 16000 ratio, so equal bytes
        // require the position between samples to survive each call.
        for (std::size_t at = 0; at < tone.size(); at += 317)
            cut += pieces.convert(
                std::span(tone).subspan(at, std::min<std::size_t>(317, tone.size() - at)), 44100);
        QCOMPARE(cut, all);
    }

    void resetStartsANewStream()
    {
        const auto tone = sineWave(1000, 0.5, 48000, 4800);
        auto used = *MicResampler::create(16000);
        // 4801 is not a multiple of three, the ratio of the rates, so the stream stops partway to
        // the next output sample and reset has something to clear.
        used.convert(sineWave(300, 0.9, 48000, 4801), 48000);
        used.reset();
        auto fresh = *MicResampler::create(16000);
        QCOMPARE(used.convert(tone, 48000), fresh.convert(tone, 48000));
    }

    void loudSamplesClipInsteadOfWrapping()
    {
        auto resampler = *MicResampler::create(16000);
        const auto out = samplesOf(resampler.convert(std::vector<float>(4800, 1.5f), 16000));
        // The largest 16-bit value is slightly below 1, hence the loose bound here and the exact
        // -1.0 for the low side.
        QVERIFY(std::all_of(out.begin(), out.end(), [](double v) { return v > 0.99; }));
        const auto low = samplesOf(resampler.convert(std::vector<float>(4800, -1.5f), 16000));
        QVERIFY(std::all_of(low.begin(), low.end(), [](double v) { return v == -1.0; }));
    }
};

ORVEX_TEST_MAIN(PcmConversionTest)
#include "tst_pcm_conversion.moc"
