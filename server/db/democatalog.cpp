// The demo distributor's item catalogue and the name lists the generator draws
// people, places and streets from.
#include "server/db/demomodel.h"
#include "server/db/sqlstatement.h"

#include <algorithm>

namespace davu::server {

// Each name list is built once, on first use, and reused through the reference after that.
const std::vector<QString>& DemoNames::firstNames()
{
    static const std::vector<QString> k{"Alex",  "Jordan", "Morgan", "Casey",   "Taylor",  "Riley", "Jamie",
                                        "Avery", "Quinn",  "Dana",   "Robin",   "Cameron", "Drew",  "Harper",
                                        "Reese", "Parker", "Skyler", "Emerson", "Rowan",   "Sage"};
    return k;
}

const std::vector<QString>& DemoNames::lastNames()
{
    static const std::vector<QString> k{"Whitfield", "Marlowe",    "Castellan", "Brightwater", "Okafor",
                                        "Lindqvist", "Moreau",     "Tanabe",    "Alvarado",    "Petrova",
                                        "Halloran",  "Sutherland", "Vance",     "Delacourt",   "Nakamura",
                                        "Osei",      "Fairbanks",  "Kowalczyk", "Ramires",     "Thorne"};
    return k;
}

const std::vector<DemoNames::Place>& DemoNames::places()
{
    // Each place pairs a city and state with a three-digit zip prefix, kept as text so leading
    // zeros survive; planDemoAccount appends two digits.
    static const std::vector<Place> k{
        {"Springfield", "IL", "627"}, {"Riverton", "WY", "825"},   {"Fairview", "TN", "370"},
        {"Madison", "WI", "537"},     {"Georgetown", "KY", "403"}, {"Salem", "OR", "973"},
        {"Clinton", "IA", "527"},     {"Franklin", "MA", "020"},   {"Greenville", "SC", "296"},
        {"Ashland", "OR", "975"},     {"Dover", "DE", "199"},      {"Milford", "CT", "064"},
        {"Oxford", "MS", "386"},      {"Burlington", "VT", "054"}, {"Marion", "OH", "433"},
        {"Lexington", "KY", "405"},   {"Bristol", "RI", "028"},    {"Auburn", "AL", "368"},
        {"Kingston", "NY", "124"},    {"Newport", "RI", "028"},    {"Columbia", "MO", "652"},
        {"Arlington", "TX", "760"},   {"Jackson", "MI", "492"},    {"Lancaster", "PA", "176"},
        {"Hudson", "NH", "030"},      {"Chester", "VA", "238"},    {"Monroe", "LA", "712"},
        {"Winchester", "VA", "226"},  {"Plymouth", "MN", "554"},   {"Bedford", "IN", "474"},
    };
    return k;
}

const std::vector<QString>& DemoNames::streets()
{
    static const std::vector<QString> k{"Main St",   "Oak Ave",       "Harbor Blvd",   "Elm St",
                                        "Maple Dr",  "Commerce Pkwy", "Industrial Rd", "Lake Rd",
                                        "Park Ave",  "Washington St", "Mill St",       "Church St",
                                        "Center St", "River Rd",      "Hillside Ave",  "Depot St"};
    return k;
}

// Two draws from the stream, first name then last name.
QString DemoNames::person(DemoRandom& random)
{
    return random.pick(firstNames()) + QLatin1Char(' ') + random.pick(lastNames());
}

QString DemoNames::telephone(DemoRandom& random)
{
    // An area code from 201 to 989 and a line number padded to four digits, from 0100 to 0199.
    return QStringLiteral("(%1) 555-%2")
        .arg(random.between(201, 989))
        .arg(random.between(100, 199), 4, 10, QLatin1Char('0'));
}

namespace {

// A product category: its sub-category code, the letter that starts its product codes, and its
// item names.
struct Category {
    const char* code;
    char letter;
    std::vector<const char*> items;
};

const std::vector<Category>& categories()
{
    static const std::vector<Category> k{
        {"PAPER",
         'A',
         {"Copy Paper 8.5x11 20lb", "Copy Paper 8.5x14 20lb", "Legal Pad Yellow", "Steno Book", "Sticky Notes 3x3",
          "File Folders Letter", "Hanging Folders Letter", "Envelopes #10", "Index Cards 3x5",
          "Address Labels 1x2-5/8"}},
        {"WRITING",
         'W',
         {"Ballpoint Pen Black", "Ballpoint Pen Blue", "Gel Pen Assorted", "Highlighter Yellow", "Dry Erase Marker Set",
          "Permanent Marker Fine", "Pencil #2", "Mechanical Pencil 0.7mm"}},
        {"DESK",
         'D',
         {"Stapler Full Strip", "Staples Standard", "Paper Clips Jumbo", "Binder Clips Medium", "Tape Dispenser",
          "Clear Tape 3/4in", "Scissors 8in", "Ring Binder 1in", "Ring Binder 2in", "Sheet Protectors"}},
        {"JANITOR",
         'J',
         {"Trash Liners 33gal", "Trash Liners 55gal", "Paper Towels Multifold", "Toilet Tissue 2-Ply",
          "Hand Soap Foam Refill", "Glass Cleaner", "Disinfectant Spray", "Floor Cleaner Neutral",
          "Mop Head Wet Loop"}},
        {"BREAK",
         'B',
         {"Coffee Ground Regular", "Coffee Filters", "Hot Cups 12oz", "Cold Cups 16oz", "Cup Lids", "Stir Sticks",
          "Sugar Packets", "Creamer Singles", "Paper Plates 9in", "Napkins"}},
        {"MEDICAL",
         'M',
         {"Exam Gloves Nitrile M", "Exam Gloves Nitrile L", "Gauze Sponges 4x4", "Adhesive Bandages",
          "Alcohol Prep Pads", "Exam Table Paper", "Face Masks Earloop", "Sharps Container 1qt", "Tongue Depressors",
          "Cotton Tipped Applicators"}},
        {"TECH",
         'T',
         {"Toner Cartridge Black", "Toner Cartridge Cyan", "Inkjet Cartridge Black", "USB Flash Drive 32GB",
          "Batteries AA", "Batteries AAA", "Surge Protector 6-Outlet", "Wireless Mouse"}},
    };
    return k;
}

// A packaging size: the size code, its words for the extended description and the multiple of the
// unit price it sells for.
struct Pack {
    const char* code;
    const char* words;
    int factor;  // price multiple of one unit
};

const std::vector<Pack>& packs()
{
    static const std::vector<Pack> k{{"EA", "Each", 1},         {"DZ", "Dozen", 11},     {"BX", "Box of 12", 10},
                                     {"PK", "Pack of 5", 5},    {"CS", "Case of 6", 28}, {"RM", "Ream", 1},
                                     {"CT", "Carton of 10", 45}};
    return k;
}

// Supplier names; the first two letters start every supplier part number.
const std::vector<QString> kSuppliers{"KESTREL", "ORIONPK", "VANTAGE", "HALCYON", "BRISKLN", "TIDEWTR"};

// A case-sensitive substring test on the item's description, which decides whether the item gets
// an MSDS code.
bool needsSafetySheet(const QString& name)
{
    for (const char* word : {"Cleaner", "Disinfectant", "Soap", "Toner", "Batteries", "Alcohol"})
        if (name.contains(QLatin1String(word)))
            return true;
    return false;
}

// Rich item notes as an RTF document kept in raw strings, used for products with an odd number.
const char kRichItemNotes[] =
    R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Arial;}}{\colortbl;\red0\green0\blue128;})"
    R"(\f0\fs20 Store in a \b cool, dry\b0  place, between 5\'b0C and 25\'b0C.\par )"
    R"(See the \i catalogue\i0  for substitutes: https://catalog.bluestone-supply.example/substitutes\par })";

}  // namespace

// Builds the catalogue from the stream in a fixed order of draws; every extra or missing draw
// shifts all later items, so the same seed gives the same catalogue only while that order holds.
std::vector<DemoItem> makeDemoCatalog(DemoRandom& random)
{
    std::vector<DemoItem> items;
    // Each product raises the number by 1 to 9, so product numbers strictly increase and, with the
    // category letter, no two products share a code: a first step of 3 gives A1003.
    int number = 1000;
    for (const Category& cat : categories()) {
        for (const char* name : cat.items) {
            number += random.between(1, 9);
            const QString prod = QStringLiteral("%1%2").arg(QLatin1Char(cat.letter)).arg(number);
            // Unit prices are multiples of 25 cents, from 50 to 1500.
            const qint64 unitCents = random.range(2, 60) * 25;
            const QString supplier = random.pick(kSuppliers);
            const QString part = QStringLiteral("%1-%2").arg(supplier.left(2)).arg(random.between(10000, 99999));
            // A product comes without a size code, in one size, or in two.
            const int sizes = random.chance(0.25) ? 0 : (random.chance(0.35) ? 2 : 1);
            std::vector<const Pack*> chosen;
            // A null pack stands for the sizeless row, so the while loop below is skipped and one
            // row is still made.
            if (sizes == 0)
                chosen.push_back(nullptr);
            while (int(chosen.size()) < sizes) {
                // Packs are compared by address within the shared list, which keeps the two sizes
                // of a product distinct.
                const Pack* p = &random.pick(packs());
                if (std::find(chosen.begin(), chosen.end(), p) == chosen.end())
                    chosen.push_back(p);
            }
            // One catalogue row per size, all sharing the product code, so catalogue indexes count
            // sizes rather than products.
            for (const Pack* pack : chosen) {
                DemoItem item;
                item.prod = prod;
                if (pack)
                    item.size = QString::fromLatin1(pack->code);
                item.description = fit(QString::fromLatin1(name), 30);
                item.extended = pack ? QString::fromLatin1(pack->words) : QStringLiteral("Sold individually");
                item.subCategory = QString::fromLatin1(cat.code);
                item.supplier = supplier;
                // A sized row appends its size code to the part number, so each size keeps its own
                // part.
                item.supplierPart = part + (pack ? QLatin1Char('-') + QString::fromLatin1(pack->code) : QString());
                item.priceUnit = pack ? QString::fromLatin1(pack->code) : QStringLiteral("EA");
                // The size's factor times the unit price: 300 cents sold in case of 6 gives 8400.
                item.priceCents = unitCents * (pack ? pack->factor : 1);
                // Everything but the medical category is taxable.
                item.taxable = cat.letter != 'M';
                item.notes1 = random.chance(0.5) ? QStringLiteral("Contract item") : QString();
                item.notes2 = random.chance(0.3) ? QStringLiteral("Ships from the main warehouse") : QString();
                item.priceListNotes = QStringLiteral(
                                          "Price held through the contract year. Details: "
                                          "https://catalog.bluestone-supply.example/items/%1")
                                          .arg(prod);
                // Item notes as the distributor's staff write them: plain, or rich text for every
                // other product number.
                item.itemNotes = !random.chance(0.5) ? QString()
                                 : number % 2        ? QString::fromLatin1(kRichItemNotes)
                                                     : QStringLiteral(
                                                         "Store in a cool, dry place.\nSee the "
                                                                "catalogue for substitutes.");
                // The test sees the description after fit, not the raw item name.
                if (needsSafetySheet(item.description))
                    item.msdsCode = QStringLiteral("MS%1").arg(random.between(10000, 99999));
                items.push_back(item);
            }
        }
    }
    return items;
}

// Inserts one item master row per catalogue row, in catalogue order, with the prepared statement
// reused for every row.
void writeDemoCatalog(sqlite3* db, const std::vector<DemoItem>& items)
{
    SqlStatement insert(db,
                        R"(INSERT INTO IC_ITEMS ("Prod Code", "Size Code", "Item Description",
                           "Item Extended Description", Supplier, "Supplier Part #", "Notes 1", "Notes 2",
                           "Price List Notes", "Item Notes", "MSDS Reqd?", "MSDS Code")
                           VALUES (?,?,?,?,?,?,?,?,?,?,?,?))",
                        "the item master insert");
    for (const DemoItem& item : items) {
        // optText receives the size, which is empty for a sizeless product.
        insert.text(item.prod).optText(item.size).text(item.description).text(item.extended).text(item.supplier);
        insert.text(item.supplierPart).text(item.notes1).text(item.notes2).text(item.priceListNotes);
        // The MSDS flag is Y exactly when the row has an MSDS code.
        insert.text(item.itemNotes).text(item.msdsCode.isEmpty() ? "N" : "Y").text(item.msdsCode);
        insert.run();
    }
}

}  // namespace davu::server
