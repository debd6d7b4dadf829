// Report templates as data. A template is a page setup and a few bands (header,
// the line band of the detail sub-report, footer, optional summary); a band is a
// height and a table of elements placed in millimetres from the band's top-left
// corner inside the page margins. Nothing here draws; the renderer
// (reports/renderer.h) reads these tables, and tests compare printed pages with
// the same tables.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace davu::reports {

struct RectMm {
    double left = 0, top = 0, width = 0, height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
};

// The fonts the templates name. Each prints with a font installed with the
// program's packages (see reports/fonts.h), so pages look alike on every machine.
enum class FontFace { Arial, LucidaConsole, FaxCommand };

struct FontSpec {
    FontFace face = FontFace::Arial;
    double points = 10;
    bool bold = false;
    bool italic = false;
};

enum class Align { Left, Centre, Right };

enum class ElementKind {
    Text,      // a fixed text (`key`)
    Field,     // a field of the band's record (`key`), formatted by `format`
    Variable,  // a label filled before printing (`key` names it)
    PageInfo,  // "Page N of M"
    Bar,       // light grey rectangle with a thin black outline
    Box,       // white rectangle with a thin black outline
    Rule,      // vertical line 0.75 pt along the box's left edge, its full height
    Picture,   // a picture (`key` names it), scaled into the box keeping its proportions
};

// Where a Field element reads its value.
enum class Source { Main, Line, Options };

struct Element {
    QString name;  // component name where the system names it ("rvarInvcLogo"), else empty
    ElementKind kind = ElementKind::Text;
    QString key;  // text, field name, variable or picture name
    Source source = Source::Main;
    QString format;
    FontSpec font;
    Align align = Align::Left;
    RectMm box;
    bool isText() const
    {
        return kind == ElementKind::Text || kind == ElementKind::Field || kind == ElementKind::Variable
               || kind == ElementKind::PageInfo;
    }
};

struct Band {
    double height = 0;
    std::vector<Element> elements;
};

struct PageSetup {
    double width = 215.9;  // US Letter, portrait
    double height = 279.4;
    double margin = 6.35;  // on every side
    double printableWidth() const { return width - 2 * margin; }
    double printableHeight() const { return height - 2 * margin; }
};

struct Template {
    QString documentName;
    PageSetup page;
    Band header;              // top of every page
    double detailOffset = 0;  // where the sub-report starts below the header
    Band line;                // one per row of the line source
    Band footer;              // bottom of every page
    bool hasSummary = false;
    Band summary;  // once after the last line
};

// How far a text element may run past the left and the right edge of its box:
// up to `limit` mm, but never into the box of another text of the band, nor
// across one of its rules, that lies beside it on the same line.
struct FreeRoom {
    double before = 0, after = 0;
};
FreeRoom freeRoom(const Band& band, const Element& e, double limit);

// The element of a template's bands named `name`, or null.
const Element* findElement(const Template& t, QStringView name);

}  // namespace davu::reports
