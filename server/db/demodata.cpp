#include "server/db/demodata.h"

namespace davu::server {

void loadDemoData(sqlite3*, const DemoOptions&) {}

}  // namespace davu::server
