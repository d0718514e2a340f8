#pragma once

#include "sample_backend/sample_universe.h"

#include <QList>
#include <QString>
#include <QStringList>

// The earnings calls of the sample companies, written the way the backend delivers them:
// Markdown headings, speaker-name spans (some in the middle of a line), bold and time-stamped
// labels and HTML entities, about ten thousand words a call. Everything is derived from the
// company and the quarter, so every run reads the same.
namespace orvex::sample {

struct CallQuarter {
    int year = 0;
    int quarter = 0;
};

// A company with calls in one fiscal year only.
inline constexpr const char *kSingleYearCalls = "HLXS";
// A company without any call on record.
inline constexpr const char *kNoCalls = "IRNW";
// A company served only under the "/api/v1/stock/" root.
inline constexpr const char *kSingularRootOnly = "RVRS";
// A company whose oldest list item carries its whole text.
inline constexpr const char *kInlineCall = "FRNK";

// The quarters with a call, newest first.
QList<CallQuarter> callQuarters(const SampleCompany &company);
bool hasCall(const SampleCompany &company, int year, int quarter);
// Calls are held about four weeks after the quarter closes.
QDate callDate(int year, int quarter);
// The people on the call as the backend lists them; second-quarter items list none.
QStringList callSpeakers(const SampleCompany &company, int year, int quarter);
bool listsSpeakers(int quarter);
QString callText(const SampleCompany &company, int year, int quarter);

} // namespace orvex::sample
