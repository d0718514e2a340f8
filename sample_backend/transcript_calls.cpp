/*
 * Writes made-up earnings calls whose wording, speakers and lengths are drawn from a generator
 * seeded with the symbol, year and quarter. callQuarters decides which quarters have a call, and
 * hasCall asks it; callText and callSpeakers do not check, so callers have to. Those two share
 * analystsOf and financeChief, which keeps the listed speakers in step with the names in the text.
 * The text is built as a list of lines, one paragraph each, and joined at the end.
 */
#include "sample_backend/transcript_calls.h"

#include "sample_backend/sample_fundamentals.h"

#include <array>

namespace orvex::sample {

namespace {

// Counted back from kLatest, eight quarters run from Q3 2026 to Q4 2024.
constexpr int kQuarters = 8;
// Each analyst asks once a round.
constexpr int kRounds = 4;
constexpr CallQuarter kLatest {2026, 3};

struct Analyst {
    const char *name;
    const char *initials; // as a label once in the call
    const char *firm;
};

// The order matters: analystsOf puts entry 0 in every line-up and rotates through the other seven.
constexpr std::array<Analyst, 8> kAnalysts {{
    {"Dana Whitfield", "D. Whitfield", "Kestrel Partners"},
    {"Marcus Oyelaran", "M. Oyelaran", "Harbourline Securities"},
    {"Helen Cho", "H. Cho", "Northgate Capital"},
    {"Rafael Quint", "R. Quint", "Bellwether Research"},
    {"Sofia Lindqvist", "S. Lindqvist", "Arden & Vale"},
    {"Owen Prescott", "O. Prescott", "Ridgeway Markets"},
    {"Amara Nwosu", "A. Nwosu", "Cobalt Street Advisors"},
    {"Julian Ferreira", "J. Ferreira", "Tidewater Equity"},
}};

// A small deterministic generator: the same company and quarter always give the same call.
class Dice {
public:
    explicit Dice(quint64 seed) : _state(seed) { }
    quint64 next()
    {
        // The SplitMix64 steps: a fixed increment, then shifts and multiplications that rely on
        // unsigned wrap-around. Every draw moves the state on, so adding or removing one changes
        // all that are drawn after it from the same Dice.
        quint64 z = (_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must be above zero.
    int below(int n) { return int(next() % quint64(n)); }
    template<typename T, std::size_t N>
    const T &pick(const std::array<T, N> &from)
    {
        return from[std::size_t(below(int(N)))];
    }

private:
    quint64 _state;
};

// Mixes in the symbol one character at a time, so the order of the letters counts, then the
// quarter as one number: Q3 of 2026 is 20263. With quarters of one digit, no two quarters share
// that number.
quint64 seedOf(const SampleCompany &company, int year, int quarter)
{
    quint64 hash = 1469598103934665603ULL;
    for (const QChar c : company.symbol)
        hash = (hash ^ c.unicode()) * 1099511628211ULL;
    return hash ^ quint64(year * 10 + quarter);
}

// Settled by the symbol alone, so a company keeps its finance chief from quarter to quarter.
// "HLXS" has four letters, an even number, and gets the first name; a three-letter symbol that
// does not start with "A" gets the second.
QString financeChief(const SampleCompany &company)
{
    return company.symbol.startsWith(u'A') || company.symbol.size() % 2 == 0
        ? QStringLiteral("Priya Natarajan")
        : QStringLiteral("Tomas Brandt");
}

QList<Analyst> analystsOf(const SampleCompany &company, int year, int quarter)
{
    // Dana Whitfield covers every company; the rest of the line-up rotates.
    QList<Analyst> line {kAnalysts[0]};
    // The offset gives the line-up its own sequence, apart from the one callText draws its wording
    // from. Both callers therefore get the same analysts without disturbing the text.
    Dice dice(seedOf(company, year, quarter) + 7);
    // Four to six analysts, the fixed first one included.
    const int count = 4 + dice.below(3);
    const int start = 1 + dice.below(int(kAnalysts.size()) - 1);
    for (int i = 0; int(line.size()) < count && i < int(kAnalysts.size()); ++i) {
        // The remainder runs from 0 to 6, so adding 1 steps around entries 1 to 7 and skips entry
        // 0. A start of 7 with a count of 4 picks entries 1, 2 and 3. At most five are added, so
        // nobody appears twice.
        const Analyst &analyst = kAnalysts[std::size_t(1 + (start + i) % (kAnalysts.size() - 1))];
        line.append(analyst);
    }
    return line;
}

QString money(double value)
{
    // 1.234e9 reads "$1.23 billion" and 9.5e8 reads "$950.0 million"; smaller and negative amounts
    // stay in millions.
    return value >= 1e9 ? QStringLiteral("$%1 billion").arg(value / 1e9, 0, 'f', 2)
                        : QStringLiteral("$%1 million").arg(value / 1e6, 0, 'f', 1);
}

QString percent(double value)
{
    // Takes a ratio, so 0.123 becomes "12.3%".
    return QStringLiteral("%1%").arg(value * 100.0, 0, 'f', 1);
}

using Phrases = std::array<const char *, 8>;

// "%I" stands for the company's industry and is replaced by fill. The verbs and tails are used
// without fill, so the mark would stay visible in those two lists.
constexpr Phrases kOpeners {"Looking at the quarter as a whole,", "On the demand side,",
    "Turning to our operations,", "As we said last quarter,", "Stepping back for a moment,",
    "Within the %I business,", "Across our regions,", "From a customer perspective,"};
constexpr Phrases kSubjects {"our core %I franchise", "the enterprise segment",
    "our installed base", "the services line", "our newest product family",
    "the international business", "our channel partners", "the team on the ground"};
constexpr Phrases kVerbs {"delivered steady growth", "performed ahead of our plan",
    "continued to gain share", "held up better than we expected", "showed encouraging momentum",
    "absorbed some pricing pressure", "benefited from disciplined execution",
    "remained the main driver of margin"};
constexpr Phrases kTails {"and we expect that to carry into next year.",
    "even as some customers stretched their buying cycles.",
    "which supports the guidance we are giving today.",
    "while we kept a close eye on costs and working capital.",
    "and our pipeline entering the next quarter is healthy.",
    "with R&amp;D spending focused on the highest-return projects.",
    "as we&#39;re seeing the benefit of last year&#39;s investments.",
    "although the timing of large orders remains hard to call."};
// Entities are part of the text. "&amp;lt;18" is escaped twice: decoding it once still leaves
// "&lt;18".
constexpr Phrases kRemarks {
    "We continue to invest behind the opportunities we see, and we&#39;re disciplined about it.",
    "Our guidance assumes no meaningful change in the macro environment from here.",
    "Free cash flow conversion stayed strong, and we returned capital through buybacks.",
    "Pricing actions taken earlier in the year are now fully reflected in the run-rate.",
    "Payback on new customer programmes is running at &amp;lt;18 months, in line with plan.",
    "Supply&nbsp;chain conditions have largely normalised across our key components.",
    "We raised the low end of our full-year guidance, reflecting the strength we saw.",
    "Operating expenses grew more slowly than revenue, which is what drives the leverage."};
constexpr Phrases kQuestions {"Could you talk a little more about how guidance for the "
                              "coming quarter was built?",
    "How should we think about gross margin over the next few quarters?",
    "Can you unpack the growth in the %I segment between volume and price?",
    "What are you hearing from customers about budgets for next year?",
    "How much of the operating leverage is structural rather than timing?",
    "Could you update us on capital allocation priorities and the buyback?",
    "Where are you seeing the most competitive pressure today?",
    "What would have to change for you to revisit the full-year guidance?"};

QString fill(const char *phrase, const SampleCompany &company)
{
    return QString::fromUtf8(phrase).replace(QLatin1String("%I"), company.industry.toLower());
}

// A paragraph of a sentence, now and then two.
QString paragraph(Dice &dice, const SampleCompany &company)
{
    QStringList sentences;
    // One paragraph in five has two sentences.
    const int count = dice.below(5) == 0 ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        // One sentence in four is a ready-made remark; the others are put together from four
        // parts.
        if (dice.below(4) == 0) {
            sentences.append(fill(dice.pick(kRemarks), company));
            continue;
        }
        // Giving all four parts to one arg call fills the places in a single pass, so a percent
        // sign inside a phrase is not taken for another place.
        sentences.append(
            QStringLiteral("%1 %2 %3 %4")
                .arg(fill(dice.pick(kOpeners), company), fill(dice.pick(kSubjects), company),
                    dice.pick(kVerbs), dice.pick(kTails)));
    }
    return sentences.join(u' ');
}

QString span(const QString &name)
{
    return QStringLiteral("<span class=\"speaker-name\">%1:</span>").arg(name);
}

QString stamp(int seconds)
{
    // 874 seconds give "[00:14:34]".
    return QStringLiteral("[%1:%2:%3]")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// A turn: the label line, then its paragraphs, one per line.
void turn(QStringList &lines, const QString &label, const QString &first, Dice &dice,
    const SampleCompany &company, int paragraphs)
{
    // The opening words share the label's line, so a turn adds one line more than `paragraphs`.
    lines.append(label + u' ' + first);
    for (int i = 0; i < paragraphs; ++i)
        lines.append(paragraph(dice, company));
}

} // namespace

QList<CallQuarter> callQuarters(const SampleCompany &company)
{
    QList<CallQuarter> quarters;
    if (company.symbol == QLatin1String(kNoCalls))
        return quarters;
    CallQuarter at = kLatest;
    for (int i = 0; i < kQuarters; ++i) {
        // Stops at the first quarter outside the latest year, which leaves Q3, Q2 and Q1 of 2026.
        if (company.symbol == QLatin1String(kSingleYearCalls) && at.year != kLatest.year)
            break;
        quarters.append(at);
        // The quarter before Q1 is Q4 of the year before.
        at = at.quarter == 1 ? CallQuarter {at.year - 1, 4} : CallQuarter {at.year, at.quarter - 1};
    }
    return quarters;
}

bool hasCall(const SampleCompany &company, int year, int quarter)
{
    const QList<CallQuarter> quarters = callQuarters(company);
    return std::any_of(quarters.begin(), quarters.end(),
        [&](const CallQuarter &q) { return q.year == year && q.quarter == quarter; });
}

QDate callDate(int year, int quarter)
{
    // Starts from the first day of the quarter's last month: Q3 2026 goes from 1 September to 1
    // October to 28 October. Q4 lands on 28 January of the next year.
    return QDate(year, quarter * 3, 1).addMonths(1).addDays(27);
}

bool listsSpeakers(int quarter)
{
    // callSpeakers does not look at this and returns names for second quarters too; the caller has
    // to ask here first.
    return quarter != 2;
}

QStringList callSpeakers(const SampleCompany &company, int year, int quarter)
{
    QStringList names {QStringLiteral("Operator"), company.ceo, financeChief(company)};
    for (const Analyst &analyst : analystsOf(company, year, quarter))
        names.append(QString::fromUtf8(analyst.name));
    return names;
}

QString callText(const SampleCompany &company, int year, int quarter)
{
    Dice dice(seedOf(company, year, quarter));
    const IncomeLines income = financialsOf(company, {year, quarter}).income;
    // The same quarter one year earlier is the base for the growth figure: 1.1 billion after 1.0
    // billion reads "10.0%". It is divided by, so it must not be zero.
    const double yearBefore = financialsOf(company, {year - 1, quarter}).income.revenue;
    const QString label = QStringLiteral("Q%1 %2").arg(quarter).arg(year);
    const QString cfo = financeChief(company);
    const QList<Analyst> analysts = analystsOf(company, year, quarter);

    QStringList lines;
    lines.append(QStringLiteral("# %1 %2 Earnings Call").arg(company.name, label));
    lines.append(QStringLiteral("## Prepared Remarks"));
    lines.append(QStringLiteral("**Operator:** Good afternoon and welcome to the %1 %2 earnings "
                                "call. All participants are in listen-only mode.")
                     .arg(company.name, label));
    turn(lines, span(company.ceo),
        QStringLiteral("Thank you, and good afternoon, everyone. %1 brought revenue of %2, %3 "
                       "more than a year ago.")
            .arg(label, money(income.revenue), percent(income.revenue / yearBefore - 1)),
        dice, company, 85 + dice.below(20));
    turn(lines, stamp(14 * 60 + dice.below(60)) + u' ' + span(cfo),
        QStringLiteral("Thanks. Net margin was %1, and operating income reached %2.")
            .arg(percent(income.netIncome / income.revenue), money(income.operatingIncome)),
        dice, company, 75 + dice.below(20));
    lines.append(QStringLiteral("<br>"));
    lines.append(QStringLiteral("## Q&amp;A"));
    // The answers' clock starts at 31 minutes and moves on 150 to 269 seconds with each question,
    // whether or not the answer shows a stamp. The first answer thus falls between 00:33:30 and
    // 00:35:29.
    int clock = 31 * 60;
    // Rounds are the outer loop, so the whole line-up asks before anyone asks again. Four to six
    // analysts make 16 to 24 questions.
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < analysts.size(); ++i) {
            const Analyst &analyst = analysts.at(i);
            const QString name = QString::fromUtf8(analyst.name);
            // The first analyst is labelled by initials once, as transcribers do.
            const QString asking
                = round == 1 && i == 0 ? QString::fromUtf8(analyst.initials) : name;
            // Two different questions; the operator hands over on the same line.
            const int first = dice.below(int(kQuestions.size()));
            // Steps 1 to 7 places on from the first question among eight, so it cannot land on the
            // same one: from 6, a draw of 3 gives (6 + 1 + 3) % 8 = 2.
            const int second
                = (first + 1 + dice.below(int(kQuestions.size()) - 1)) % int(kQuestions.size());
            lines.append(QStringLiteral("Operator: The next question comes from %1 with %2. %3 "
                                        "Hi, thanks for taking my question. %4 %5")
                             .arg(name, QString::fromUtf8(analyst.firm), span(asking),
                                 fill(kQuestions[std::size_t(first)], company),
                                 fill(kQuestions[std::size_t(second)], company)));
            clock += 150 + dice.below(120);
            const QString answerer = dice.below(2) == 0 ? company.ceo : cfo;
            // Answers switch at random between a bold label and a time-stamped span, so a reader
            // of the text meets both forms within one call.
            const QString answerLabel = dice.below(2) == 0 ? QStringLiteral("**%1:**").arg(answerer)
                                                           : stamp(clock) + u' ' + span(answerer);
            turn(lines, answerLabel, QStringLiteral("Thanks for the question."), dice, company,
                9 + dice.below(6));
        }
    }
    lines.append(QStringLiteral("Operator: This concludes today&#39;s call. Thank you for "
                                "participating &amp; have a good day."));
    return lines.join(u'\n');
}

} // namespace orvex::sample
