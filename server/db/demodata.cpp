/*
 * Fills an empty database with a reproducible demo: a distributor, staff users, an item catalogue
 * and three or four corporate accounts with their history and orders. loadDemoData checks the
 * options and the logins, refuses a database whose SY_Mastr already has a row, then writes
 * everything inside one IMMEDIATE transaction that is rolled back when any step throws. The
 * catalogue and each account draw from separate seeded streams derived from one seed, and accounts
 * are planned in memory before history, orders and account rows are written from them. The logo
 * file is written last, outside the transaction.
 */
#include "server/db/demodata.h"

#include "core/errors.h"
#include "server/db/demologo.h"
#include "server/db/demomodel.h"
#include "server/db/password.h"
#include "server/db/sqlstatement.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <iterator>
#include <memory>

namespace davu::server {

// The built-in logins text, used when no logins file is given.
extern const char* const kDemoLoginsTsv;

namespace {

struct Login {
    QString kind;
    QString login;
    QString password;
    QString description;
};

// Parses tab-separated lines of kind, login, password and an optional description; blank lines and
// lines starting with # are skipped, and any other line that does not fit throws with its
// one-based line number.
std::vector<Login> readLogins(const QString& path)
{
    QString text;
    if (path.isEmpty()) {
        text = QString::fromUtf8(kDemoLoginsTsv);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("reading the demo logins %1 failed: %2").arg(path, file.errorString()));
        text = QString::fromUtf8(file.readAll());
    }
    std::vector<Login> logins;
    int lineNumber = 0;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        ++lineNumber;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The fields come from the untrimmed line, so the kind must begin the line exactly as corp
        // or staff, while the other fields are trimmed.
        const QStringList f = raw.split(QLatin1Char('\t'));
        if (f.size() < 3 || (f[0] != QLatin1String("corp") && f[0] != QLatin1String("staff"))
            || f[1].trimmed().isEmpty())
            throw Error(QStringLiteral("demo logins line %1: expected kind (corp or staff), login, password, "
                                       "description separated by tabs")
                            .arg(lineNumber));
        // Logins are stored in upper case; a missing description becomes empty.
        logins.push_back({f[0], f[1].trimmed().toUpper(), f[2].trimmed(), f.size() > 3 ? f[3].trimmed() : QString()});
    }
    return logins;
}

// Independent streams per purpose, so that adding the large account leaves the
// small demo's rows as they were.
std::uint64_t streamSeed(std::uint64_t seed, std::uint64_t stream)
{
    // Adding the stream number plus one before mixing gives each stream its own value, stream 0
    // included; stream 0 is the catalogue and stream 1 + i account i.
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ull * (stream + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Reports whether the table has at least one row; a failed prepare, such as a missing table,
// throws instead.
bool tableHasRows(sqlite3* db, const char* table)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("SELECT 1 FROM ") + table + " LIMIT 1";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        throw Error(QStringLiteral("reading %1 failed: %2 (is the schema there?)")
                        .arg(QLatin1String(table), QString::fromUtf8(sqlite3_errmsg(db))));
    const bool rows = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return rows;
}

// The receivables major code, passed to both the options row and the history writer.
const char kArMajor[] = "1200";
const char kDomain[] = "bluestone-supply.example";

// Writes the distributor's system master, billing and receivables options, two warehouses, and a
// user and mail row for each staff login.
void writeDistributor(sqlite3* db, const QDate& anchor, const std::vector<Login>& staff)
{
    // The statement names no columns, so every bind below follows the column order of SY_Mastr.
    SqlStatement master(db,
                        "INSERT INTO SY_Mastr VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
                        "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                        "the system master insert");
    // The telephone keeps the trailing blanks of a fixed-width field.
    master.text("Bluestone Supply Co.").text("4410 Commerce Pkwy").text("Suite 200").text("Fairview").text("TN");
    master.text("37062").text("615-555-0142      ").text("615-555-0143").text("5.40").text("2026-03-02");
    master.text("STD").text("MAIN").text("").text("N").text("N").text("N").text("N").text("LAN").text("STD");
    master.text("N").text("N").text("N").text("Y").text("Y").integer(400);
    for (int i = 0; i < 5; ++i)
        master.text("Y");
    master.text("In stock").text("Y");
    master.text("Spring catalogue now available.\nAsk your service representative about contract pricing.");
    master.text("Y").text("Y").text("Y").text("Y").text("N").text(kDomain);
    master.text(QStringLiteral("https://www.%1").arg(QLatin1String(kDomain))).text("SMTP").text("192.168.1.");
    master.text("Y").text("N").text("http://webcat.bluestone.local/").text("http://192.168.1.20/");
    master.text(QStringLiteral("https://catalog.%1/").arg(QLatin1String(kDomain))).text("catalog/");
    master.text("SMTP").text(QStringLiteral("mail.%1").arg(QLatin1String(kDomain))).text("RELAY").text("FaxPrinter");
    master.text(QStringLiteral("fax@%1").arg(QLatin1String(kDomain))).text("N");
    // The current month and the one after it, wrapping so that 12 gives 1.
    master.integer(anchor.month()).integer(anchor.month() % 12 + 1);
    master.run();

    SqlStatement cbopt(db, "INSERT INTO OB_CBOPT VALUES (?,?,?,?,?,?,?,?)", "the billing options insert");
    cbopt.text("Y").text("Thank you for your business.").text("Questions? Call 615-555-0142.");
    cbopt.text("A service charge of 1.5% a month").text("applies to balances past due.");
    cbopt.text("Prepaid orders ship the same day.").text("").text("Freight").run();

    SqlStatement aropts(db, "INSERT INTO AR_OPTS VALUES (?,?,?,?,?)", "the receivables options insert");
    aropts.text(kArMajor).text("Please remit to the address above.").text("Balances over 30 days are past due.");
    aropts.text("Thank you for your prompt payment.").text("").run();

    SqlStatement wh(db, "INSERT INTO IC_WHOUS VALUES (?,?,?,?,?,?,?,?,?,?)", "the warehouse insert");
    wh.text("MAIN").text("Main Warehouse").text("Bluestone Supply Co.").text("4410 Commerce Pkwy").text("Dock 3");
    wh.text("Fairview").text("TN").text("37062").text("Receiving").text("615-555-0150").run();
    wh.text("EAST").text("East Branch").text("Bluestone Supply East").text("18 Depot St").text("");
    wh.text("Kingston").text("NY").text("12401").text("Shipping").text("845-555-0171").run();

    SqlStatement user(db, "INSERT INTO SY_USERS VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                      "the staff user insert");
    SqlStatement mail(db, R"(INSERT INTO EM_USERS ("Mail ID", "Mail Address") VALUES (?,?))",
                      "the mail address insert");
    static const char* const kStaffNames[] = {"Morgan Castellan", "Riley Sutherland", "Avery Lindqvist",
                                              "Quinn Halloran"};
    // No staff login means no user rows at all.
    for (size_t i = 0; i < staff.size(); ++i) {
        const Login& s = staff[i];
        // The first staff user prints the company heading; the others their branch's.
        const bool first = i == 0;
        // The user row keeps only what fit allows in 8 characters of the login, while the mail row
        // below uses the full login; names cycle through the four entries.
        user.text(fit(s.login, 8)).text(first ? "ADMIN" : "CSR").text(kStaffNames[i % std::size(kStaffNames)]);
        user.text(first ? "A" : "U").text(first ? "Y" : "N").text("Y").text(first ? "MAIN" : "EAST");
        user.text("N").text("Y").text("N").text("N").text("");
        for (int flag = 0; flag < 11; ++flag)
            user.text(first ? "Y" : "N");
        // Only a hash of the password is stored.
        user.text(first ? "N" : "Y").text(hashPassword(s.password)).run();
        mail.text(s.login).text(QStringLiteral("%1@%2").arg(s.login.toLower(), QLatin1String(kDomain))).run();
    }
}

// The fixed shape of one demo account; the defaults are whole currency units that loadDemoData
// turns into cents.
struct AccountSpec {
    DemoAccountKind kind;
    const char* name;
    const char* type;
    const char* code;
    const char* dept;
    const char* prefix;
    int startMonth;
    qint64 defaultCurrent;  // whole currency units
    qint64 defaultLast;
    qint64 defaultMaxOrder;
    const char* alert;
};

// The order matters: the small demo uses the first three entries and the large one all four, and
// corporate login i goes to entry i.
const AccountSpec kSpecs[] = {
    {DemoAccountKind::Department, "Harbor Health Partners", "Corporate", "HARBOR", "SURG", "HAR", 1, 24000, 22000, 1500,
     "purchasing@harborhealth.example"},
    {DemoAccountKind::AllDepartments, "Green Valley Schools", "District", "GRNVLY", "", "GVS", 1, 12000, 11500, 800,
     "supplies@greenvalley.example"},
    {DemoAccountKind::JulyYear, "Meridian Hotels", "Corporate", "MERID", "", "MER", 7, 18000, 17000, 1200,
     "procurement@meridianhotels.example"},
    {DemoAccountKind::Large, "Cobalt Facilities Group", "Corporate", "COBALT", "", "COB", 4, 30000, 28000, 2500,
     "buying@cobaltfacilities.example"},
};

}  // namespace

void loadDemoData(sqlite3* db, const DemoOptions& options)
{
    // Any size other than small or large is refused before anything is read or written.
    if (options.size != QLatin1String("small") && options.size != QLatin1String("large"))
        throw Error(QStringLiteral("unknown demo size \"%1\" (small or large)").arg(options.size));
    const bool large = options.size == QLatin1String("large");
    // Without an anchor the dates follow today, so two runs on different days differ.
    const QDate anchor = options.anchor.isValid() ? options.anchor : QDate::currentDate();
    const std::vector<Login> logins = readLogins(options.loginsFile);
    std::vector<Login> corp, staff;
    for (const Login& l : logins)
        (l.kind == QLatin1String("corp") ? corp : staff).push_back(l);
    // Extra corporate logins beyond the account count are ignored.
    const size_t accountCount = large ? 4 : 3;
    if (corp.size() < accountCount)
        throw Error(QStringLiteral("the demo logins name %1 corporate logins; the %2 demo needs %3")
                        .arg(corp.size())
                        .arg(options.size)
                        .arg(accountCount));
    // Checked before the transaction, so an existing distributor stops the load before anything is
    // written.
    if (tableHasRows(db, "SY_Mastr"))
        throw Error(QStringLiteral("the database already holds a distributor; demo data goes into a new database"));

    // IMMEDIATE takes the write lock at the start, and all rows commit together or not at all.
    execSql(db, "BEGIN IMMEDIATE", "starting the demo transaction");
    try {
        writeDistributor(db, anchor, staff);
        DemoRandom catalogRandom(streamSeed(options.seed, 0));
        const std::vector<DemoItem> catalog = makeDemoCatalog(catalogRandom);
        writeDemoCatalog(db, catalog);

        // owned holds the accounts until the block ends; accounts and isLarge are parallel,
        // non-owning views for the writers.
        std::vector<std::unique_ptr<DemoAccount>> owned;
        std::vector<DemoAccount*> accounts;
        std::vector<bool> isLarge;
        for (size_t i = 0; i < accountCount; ++i) {
            const AccountSpec& spec = kSpecs[i];
            auto acc = std::make_unique<DemoAccount>(streamSeed(options.seed, 1 + i));
            acc->login = corp[i].login;
            acc->password = hashPassword(corp[i].password);
            acc->name = QString::fromLatin1(spec.name);
            acc->type = QString::fromLatin1(spec.type);
            acc->code = QString::fromLatin1(spec.code);
            acc->dept = QString::fromLatin1(spec.dept);
            acc->prefix = QString::fromLatin1(spec.prefix);
            acc->startMonth = spec.startMonth;
            acc->defaultCurrent = spec.defaultCurrent * 100;
            acc->defaultLast = spec.defaultLast * 100;
            acc->defaultMaxOrder = spec.defaultMaxOrder * 100;
            acc->alertAddress = QString::fromLatin1(spec.alert);
            // The large account uses 30 days for signatureDays, the others 180.
            acc->signatureDays = spec.kind == DemoAccountKind::Large ? 30 : 180;
            planDemoAccount(*acc, spec.kind, catalog);
            isLarge.push_back(spec.kind == DemoAccountKind::Large);
            accounts.push_back(acc.get());
            owned.push_back(std::move(acc));
        }
        // Accounts are planned before the history and orders are written, and their own rows are
        // written after both.
        writeDemoHistory(db, accounts, isLarge, catalog, anchor, QString::fromLatin1(kArMajor));
        writeDemoOrders(db, accounts, isLarge, catalog, anchor);
        SqlStatement mail(db, R"(INSERT INTO EM_USERS ("Mail ID", "Mail Address") VALUES (?,?))",
                          "the mail address insert");
        for (DemoAccount* acc : accounts) {
            writeDemoAccount(db, *acc, catalog, anchor);
            // Only the first account has a mail row; the others fall back to login@domain.
            if (acc == accounts.front())
                mail.text(acc->login).text(acc->alertAddress).run();
        }
        execSql(db, "COMMIT", "committing the demo data");
    } catch (...) {
        // A failing ROLLBACK is ignored so that the original exception is the one rethrown.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }

    // The logo is written after the commit, so a failure here leaves the committed data in place.
    if (!options.filesDir.isEmpty()) {
        if (!QDir().mkpath(options.filesDir))
            throw Error(QStringLiteral("creating the files folder %1 failed").arg(options.filesDir));
        writeDemoLogo(QDir(options.filesDir).filePath(QStringLiteral("InvcLogo.jpg")));
    }
}

}  // namespace davu::server
