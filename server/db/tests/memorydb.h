// An SQLite connection owned by a smart pointer, for the database tests.
#pragma once

#include <sqlite3.h>

#include <memory>

namespace davu::test {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

}  // namespace davu::test
