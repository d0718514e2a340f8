#pragma once

#include "sample_backend/market_routes.h"
#include "sample_backend/strategy_lab_runs.h"
#include "tests/support/endpoint_fixture.h"

#include <QTest>

namespace orvex::test {

// The sample backend with a lab that compiles at once and a clock the client shares with it.
struct StrategyLabFixture : EndpointFixture {
    StrategyLabFixture()
    {
        lab().setCompileTime(Millis(0));
        sample::SampleMarketClock::of(backend).setNow(clock.now());
    }

    sample::SampleStrategyLab &lab() { return sample::SampleStrategyLab::of(backend); }

    // The client's clock and the backend's moved together; due timers fire.
    void advance(int seconds)
    {
        sample::SampleMarketClock::of(backend).setNow(clock.now().addSecs(seconds));
        clock.advance(Millis(seconds * 1000));
    }

    int reads(const QString &below = {})
    {
        return backend.requestCount(QStringLiteral("/api/v1/strategy-lab/runs/{id}") + below);
    }
};

} // namespace orvex::test
