// The integration tests talk to zelmarcd through QSslSocket, which wants a
// QCoreApplication. `--backend=postgres` runs them against PostgreSQL
// (see onPostgres() in harness.h).
#include <QCoreApplication>
#include <cstring>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--backend=postgres") == 0)
            qputenv("DAVU_TEST_BACKEND", "postgres");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
