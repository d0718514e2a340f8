#include "app/admin/ops/admin_ops_load.h"

#include "moc_admin_ops_load.cpp"
