/*
 * Takes each idempotency key from the shared UUID helper, unchanged.
 */
#include "app/research/orvex_research_idempotency_key.h"

#include "app/core/random_uuid.h"

namespace orvex {

QString generateOrvexResearchBuilderIdempotencyKey()
{
    return randomUuid();
}

} // namespace orvex
