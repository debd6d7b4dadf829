// What the demo generator plans before it writes: the item catalogue, the
// corporate accounts with their locations and contracted products, and the
// figures that later tables sum up (balances, pending totals, last sales).
// Internal to the generator.
#pragma once

#include "server/db/demorandom.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>
#include <vector>

struct sqlite3;

namespace davu::server {

struct DemoItem {
    QString prod;
    std::optional<QString> size;  // no size code: NULL in the database
    QString description;
    QString extended;
    QString subCategory;
    QString supplier;
    QString supplierPart;
    QString notes1;
    QString notes2;
    QString priceListNotes;
    QString itemNotes;
    QString msdsCode;  // empty: no safety data sheet needed
    QString priceUnit;
    qint64 priceCents = 0;
    bool taxable = true;
};

struct DemoContract {
    int item = 0;  // index into the catalogue
    qint64 priceCents = 0;
    int maxQty = 0;
    int currentBudgetQty = 0;
    int lastBudgetQty = 0;
    bool printOnOrderForm = true;
    QDate lastSale;
    double lastQty = 0;
};

struct DemoLocation {
    QString acct;
    QString name;
    QString address1;
    QString address2;
    QString city;
    QString state;
    QString zip;
    QString contact;
    QString telephone;
    QString fax;
    QString dept;
    QString salesman;
    QString terms;
    QString deliveryRoute;
    double taxRate = 0;
    std::optional<qint64> currentBudget;  // cents; zero or NULL: the account default applies
    std::optional<qint64> lastBudget;
    std::optional<qint64> maxOrderTotal;
    qint64 creditLimit = 0;
    bool hasBillingRow = true;
    bool billingFax = false;  // the billing row names its own invoice fax
    bool sendConfirm = false;
    std::vector<DemoContract> contracts;
    // Summed while the history and orders are written.
    qint64 balance = 0;
    std::array<qint64, 5> aging{};
    qint64 pendingOrders = 0;
};

struct DemoAccount {
    explicit DemoAccount(std::uint64_t seed) : random(seed) {}
    QString login;
    QString password;
    QString name;
    QString type;
    QString code;
    QString dept;    // the login's department; empty: all departments
    QString prefix;  // first letters of its locations' customer accounts
    int startMonth = 1;
    int historyDays = 730;
    int signatureDays = 180;  // invoices this recent carry a delivery signature
    qint64 defaultCurrent = 0;
    qint64 defaultLast = 0;
    qint64 defaultMaxOrder = 0;
    int lastBudgetPercent = 95;  // last year's account budget against this year's
    QString alertAddress;
    std::vector<DemoLocation> locations;
    DemoRandom random;
};

struct DemoNames {
    static const std::vector<QString>& firstNames();
    static const std::vector<QString>& lastNames();
    struct Place {
        const char* city;
        const char* state;
        const char* zip;
    };
    static const std::vector<Place>& places();
    static const std::vector<QString>& streets();
    static QString person(DemoRandom& random);
    static QString telephone(DemoRandom& random);
};

inline QString fit(const QString& text, int width) { return text.left(width); }
inline QString isoDate(const QDate& d) { return d.toString(Qt::ISODate); }

// democatalog.cpp
std::vector<DemoItem> makeDemoCatalog(DemoRandom& random);
void writeDemoCatalog(sqlite3* db, const std::vector<DemoItem>& items);

// demoaccounts.cpp: locations and contracted products of an account whose
// login, name, codes and sizes are set.
enum class DemoAccountKind { Department, AllDepartments, JulyYear, Large };
void planDemoAccount(DemoAccount& account, DemoAccountKind kind, const std::vector<DemoItem>& catalog);
// Customers, billing rows, contracted products and the account record
// (password already hashed); run after the history and orders.
void writeDemoAccount(sqlite3* db, const DemoAccount& account, const std::vector<DemoItem>& catalog,
                      const QDate& anchor);

// demohistory.cpp: invoices, lines, signatures, open invoices and payments.
void writeDemoHistory(sqlite3* db, std::vector<DemoAccount*>& accounts, const std::vector<bool>& large,
                      const std::vector<DemoItem>& catalog, const QDate& anchor, const QString& arMajor);

// demoorders.cpp: pending orders with their ship-to records and lines.
void writeDemoOrders(sqlite3* db, std::vector<DemoAccount*>& accounts, const std::vector<bool>& large,
                     const std::vector<DemoItem>& catalog, const QDate& anchor);

}  // namespace davu::server
