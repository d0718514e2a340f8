/*
 * Keeps one never-expiring pool thread and drains its queued jobs before being destroyed.
 */
#include "app/core/disk_worker.h"

namespace orvex {

DiskWorker::DiskWorker()
{
    _pool.setMaxThreadCount(1);
    _pool.setExpiryTimeout(-1);
}

DiskWorker::~DiskWorker()
{
    _pool.waitForDone();
}

void DiskWorker::waitForIdle()
{
    _pool.waitForDone();
}

} // namespace orvex
