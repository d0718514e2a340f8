#pragma once

#include "sample_backend/http_types.h"

#include <QByteArray>
#include <QString>

namespace orvex::sample {

// A banner picture of the blog: a PNG whose colours follow `seed`.
QByteArray blogBannerPng(const QString &seed);

// A narration of `seconds`: a quiet tone as 8 kHz 8-bit mono WAV.
QByteArray narrationWav(int seconds);

// `body` whole, or the part a "Range: bytes=a-b" header asks for (206), as media players seek;
// 416 for a range outside it.
HttpResponse byteRange(const HttpRequest &request, const QByteArray &body, const QByteArray &type);

} // namespace orvex::sample
