/*
 * Checks which notifications a table sends to its display links. A Recorder collects each reset,
 * rowChanged and currentChanged call as text, and each case compares the joined list after one
 * action. Cursor moves report the new current row, a posted edit reports only its row, and changes
 * to the set of rows report a reset. Paired disableControls and enableControls calls hold back
 * every notification until the last enable, which then sends a single reset.
 */
#include "dataset/table.h"

#include "tablefixture.h"

#include <gtest/gtest.h>

namespace davu {
namespace {

// Records every call a table makes to a bound grid.
class Recorder : public DisplayLink {
public:
    void reset(Table&) override { calls.push_back("reset"); }
    void rowChanged(Table&, int row) override { calls.push_back("row " + std::to_string(row)); }
    void currentChanged(Table&, int row) override { calls.push_back("current " + std::to_string(row)); }
    // Joins the calls with commas, so a link that heard nothing gives an empty string.
    std::string joined() const
    {
        std::string s;
        for (const auto& c : calls)
            s += (s.empty() ? "" : ", ") + c;
        return s;
    }
    std::vector<std::string> calls;
};

struct LinkCase {
    const char* name;
    void (*action)(Table&);
    const char* calls;
};

TEST(TableLinks, EachChangeIsReported)
{
    // A move to the row already current and a post with no changed value send nothing. Append,
    // delete, sort, filter and removeAll send a reset rather than per-row calls.
    const LinkCase cases[] = {
        {"cursor move", [](Table& t) { t.next(); }, "current 1"},
        {"move to where it is already", [](Table& t) { t.first(); }, ""},
        {"edit posted",
         [](Table& t) {
             t.edit();
             t.setValue("Type", "CM");
             t.post();
         },
         "row 0"},
        {"edit posted without changes",
         [](Table& t) {
             t.edit();
             t.post();
         },
         ""},
        {"append", [](Table& t) { testing::addRow(t, {"A9"}); }, "reset"},
        {"delete", [](Table& t) { t.deleteRow(); }, "reset"},
        {"sort", [](Table& t) { t.sort("Invoice", {true}); }, "reset"},
        {"filter",
         [](Table& t) {
             t.setFilter("Type = 'CM'");
             t.setFiltered(true);
         },
         "reset"},
        {"rejected filter",
         [](Table& t) {
             // Filtering goes on with the blank expression, and the unknown field is then refused;
             // only one reset is heard for the pair.
             t.setFiltered(true);
             t.setFilter("Nope = 1");
         },
         "reset"},
        {"locate", [](Table& t) { t.locate(u"Invoice", {"A3"}); }, "current 2"},
        {"locate that misses", [](Table& t) { t.locate(u"Invoice", {"Z"}); }, ""},
        {"remove all", [](Table& t) { t.removeAll(); }, "reset"},
    };
    for (const auto& c : cases) {
        auto t = testing::fourInvoices();
        Recorder rec;
        t->addLink(&rec);
        try {
            c.action(*t);
        } catch (const FilterError&) {}
        EXPECT_EQ(rec.joined(), c.calls) << c.name;
    }
}

TEST(TableLinks, SuspendedLinksHearOneResetWhenAllEnablesMatch)
{
    auto t = testing::fourInvoices();
    Recorder rec;
    t->addLink(&rec);
    t->disableControls();
    t->disableControls();
    t->next();
    t->sort("Invoice");
    testing::addRow(*t, {"A5"});
    t->enableControls();
    // Two disables need two enables; after the first, the table still counts as disabled.
    EXPECT_TRUE(t->controlsDisabled());
    EXPECT_EQ(rec.joined(), "") << "no call while any disable is unmatched";
    t->enableControls();
    EXPECT_FALSE(t->controlsDisabled());
    EXPECT_EQ(rec.joined(), "reset");
    t->enableControls();  // an extra enable changes nothing
    t->next();
    EXPECT_EQ(rec.joined(), "reset, current 5");
}

TEST(TableLinks, SuspendingWithoutChangesCallsNothing)
{
    auto t = testing::fourInvoices();
    Recorder rec;
    t->addLink(&rec);
    // Reading a value while suspended changes nothing, so enabling sends no reset.
    t->disableControls();
    (void)t->valueAt(2, 0);
    t->enableControls();
    EXPECT_EQ(rec.joined(), "");
}

TEST(TableLinks, RemovedLinkHearsNothing)
{
    auto t = testing::fourInvoices();
    Recorder a, b;
    t->addLink(&a);
    t->addLink(&b);
    t->addLink(&a);  // once only
    // Adding a link twice keeps one registration, so a hears a single current call and the removed
    // b hears none.
    t->removeLink(&b);
    t->next();
    EXPECT_EQ(a.joined(), "current 1");
    EXPECT_EQ(b.joined(), "");
}

}  // namespace
}  // namespace davu
