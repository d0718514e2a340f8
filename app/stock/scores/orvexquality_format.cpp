/*
 * Turns the grade letters, tier keys and verdict keys of a quality answer into card colours and
 * readable text. The tone functions bundle three colour getters for text, background and border,
 * and the lookups choose among those bundles. Colours are therefore worked out when a getter is
 * called, not when the tone is chosen. Input that no lookup knows falls back to toneNone(), so a
 * new key still displays.
 */
#include "app/stock/scores/orvexquality_format.h"

#include <QStringList>

namespace orvex::quality {

namespace {

// Borders drawn at 0x59 of 0xFF.
QColor at35(QColor color)
{
    // 0x59 is 89, and 89 / 255 is about 0.35, hence 35 percent opacity. The colour is passed by
    // value, so the caller's own is untouched.
    color.setAlpha(0x59);
    return color;
}

// A tone stores plain function pointers that take no arguments, so each tinted border needs its
// own function.
QColor eliteBorder()
{
    return at35(pick(QColor(0x157A4D), QColor(0x4CC38A)));
}
QColor highBorder()
{
    return at35(pick(QColor(0x0D786A), QColor(0x3DBBA6)));
}
QColor badBorder()
{
    return at35(pick(QColor(0xC22E2E), QColor(0xF27470)));
}

} // namespace

CardTone toneElite()
{
    return {&positive, &positiveSurface, &eliteBorder};
}
CardTone toneHigh()
{
    return {&accent, &faintTeal, &highBorder};
}
CardTone toneSolid()
{
    return {&toneBlueText, &toneBlueBackground, &toneBlueBorder};
}
CardTone toneCaution()
{
    return {&toneAmberText, &warningSurface, &warningBorder};
}
CardTone toneWeak()
{
    return {&toneOrangeText, &toneOrangeBackground, &toneOrangeBorder};
}
CardTone toneBad()
{
    return {&negative, &negativeSurface, &badBorder};
}
CardTone toneNone()
{
    return {&toneNeutralText, &paper, &toneNeutralBorder};
}

// Only the first character counts, in either case, so "B+", "B" and "b-" share a tone. The empty
// check must come first because front() needs at least one character.
CardTone letterTone(const QString &letter)
{
    if (letter.isEmpty())
        return toneNone();
    switch (letter.front().toUpper().unicode()) {
    case 'A':
        return toneElite();
    case 'B':
        return toneHigh();
    case 'C':
        return toneCaution();
    case 'D':
        return toneWeak();
    case 'F':
        return toneBad();
    default:
        return toneNone();
    }
}

// Matches the exact lower-case key: "elite" is found, "Elite" gets the neutral tone.
CardTone tierTone(const QString &tierKey)
{
    if (tierKey == QLatin1String("elite"))
        return toneElite();
    if (tierKey == QLatin1String("high_quality"))
        return toneHigh();
    if (tierKey == QLatin1String("solid"))
        return toneSolid();
    if (tierKey == QLatin1String("established"))
        return toneCaution();
    if (tierKey == QLatin1String("vulnerable"))
        return toneWeak();
    if (tierKey == QLatin1String("distressed"))
        return toneBad();
    return toneNone();
}

// Takes the raw key, before verdictDisplay() changes it.
CardTone verdictTone(const QString &verdict)
{
    static const QStringList good {QStringLiteral("clean"), QStringLiteral("aligned"),
        QStringLiteral("low_risk"), QStringLiteral("positive"), QStringLiteral("safe")};
    static const QStringList middling {QStringLiteral("caution"), QStringLiteral("neutral"),
        QStringLiteral("moderate_risk"), QStringLiteral("grey"), QStringLiteral("gray")};
    static const QStringList poor {QStringLiteral("warning"), QStringLiteral("misaligned"),
        QStringLiteral("elevated_risk"), QStringLiteral("negative"), QStringLiteral("distress")};
    if (good.contains(verdict))
        return toneElite();
    if (middling.contains(verdict))
        return toneCaution();
    if (poor.contains(verdict))
        return toneBad();
    return toneNone();
}

QString verdictDisplay(const QString &verdict)
{
    return QString(verdict).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
}

// Numbers ending in 11 to 13 keep "th", so the last two digits are tested before the last one: 112
// gives "112th", but 122 gives "122nd". Adding the modulus and reducing again keeps both
// remainders non-negative for negative input.
QString ordinal(qint64 n)
{
    const qint64 hundreds = ((n % 100) + 100) % 100;
    const qint64 tens = ((n % 10) + 10) % 10;
    const char *suffix = "th";
    if (hundreds < 11 || hundreds > 13) {
        if (tens == 1)
            suffix = "st";
        else if (tens == 2)
            suffix = "nd";
        else if (tens == 3)
            suffix = "rd";
    }
    return QString::number(n) + QLatin1String(suffix);
}

// "grey_area" becomes "Grey Area". Empty parts must be skipped, since word[0] needs a character;
// the remaining letters keep their case.
QString titleCase(const QString &key)
{
    QStringList words = QString(key)
                            .replace(QLatin1Char('_'), QLatin1Char(' '))
                            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &word : words)
        word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

} // namespace orvex::quality
