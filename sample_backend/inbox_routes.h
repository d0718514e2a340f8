#pragma once

#include <QString>

namespace orvex::sample {

class SampleBackend;

// The signed-in user's alerts inbox about companies of the sample universe: three weeks of
// alerts of every kind, newest first in pages, a new alert now and then, the unread count and
// read marks.
void installInboxRoutes(SampleBackend &backend);

// A new unread alert every `ms` milliseconds of the backend's clock after a user's first
// request; 0 (the default) stops them.
void setInboxTrickle(SampleBackend &backend, int ms);

// Faults on request, joined with commas: "unavailable" (every inbox route answers 503),
// "count" (the unread count fails), "pages" (every page fails), "older" (pages before a cursor
// fail), "marks" (read marks fail). False for an unknown name.
bool applyInboxFaults(SampleBackend &backend, const QString &names);

} // namespace orvex::sample
