#pragma once

#include "app/app_export.h"
#include "app/shared/card_tone.h"

#include <QString>

// How the quality card names and colours the backend's grades.
namespace orvex::quality {

ORVEX_APP_EXPORT CardTone toneElite();
ORVEX_APP_EXPORT CardTone toneHigh();
ORVEX_APP_EXPORT CardTone toneSolid();
ORVEX_APP_EXPORT CardTone toneCaution();
ORVEX_APP_EXPORT CardTone toneWeak();
ORVEX_APP_EXPORT CardTone toneBad();
ORVEX_APP_EXPORT CardTone toneNone();

// By the first letter, any case: A elite, B high, C caution, D weak, F bad, else none.
ORVEX_APP_EXPORT CardTone letterTone(const QString &letter);
// By the exact tier key ("elite", "high_quality", …).
ORVEX_APP_EXPORT CardTone tierTone(const QString &tierKey);
// By the exact lower-case verdict or status ("clean", "moderate_risk", "distress", …).
ORVEX_APP_EXPORT CardTone verdictTone(const QString &verdict);
// "low_risk" → "LOW RISK".
ORVEX_APP_EXPORT QString verdictDisplay(const QString &verdict);
// 1st, 2nd, 3rd, 4th, 11th, 112th, 121st.
ORVEX_APP_EXPORT QString ordinal(qint64 n);
// "grey_zone" → "Grey Zone"; the rest of each word is kept as it is.
ORVEX_APP_EXPORT QString titleCase(const QString &key);

} // namespace orvex::quality
