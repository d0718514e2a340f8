/*
 * Gives a request text a random key and returns that same key until the request is answered.
 */
#include "app/admin/blog/blog_admin_jobs.h"

#include "app/core/random_uuid.h"

namespace orvex {

QString BlogStartKeys::keyFor(const QString &request)
{
    auto found = _pending.find(request);
    if (found == _pending.end())
        found = _pending.insert(request, randomUuid());
    return *found;
}

} // namespace orvex

#include "moc_blog_admin_jobs.cpp"
