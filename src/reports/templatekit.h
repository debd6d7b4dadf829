// Short constructors for the rows of the template tables (invoicelayout.cpp,
// statementlayout.cpp), so that each row reads like the layout it copies:
// kind, content, font, alignment, left, top, width, height.
#pragma once

#include "reports/format.h"
#include "reports/layout.h"

namespace davu::reports::kit {

// "BI", "B", "I" or "" after the size, as the layouts write fonts.
inline FontSpec font(FontFace face, double points, const char* style = "")
{
    const QString s = QString::fromLatin1(style);
    return FontSpec{face, points, s.contains(u'B'), s.contains(u'I')};
}
inline FontSpec arial(double points, const char* style = "") { return font(FontFace::Arial, points, style); }
inline FontSpec lucida(double points, const char* style = "") { return font(FontFace::LucidaConsole, points, style); }
inline FontSpec faxCommand() { return font(FontFace::FaxCommand, 10, "BI"); }

inline Element text(const char* literal, FontSpec f, Align a, RectMm r, const char* name = "")
{
    Element e;
    e.name = QString::fromLatin1(name);
    e.kind = ElementKind::Text;
    e.key = QString::fromUtf8(literal);
    e.font = f;
    e.align = a;
    e.box = r;
    return e;
}

inline Element field(Source src, const char* fieldName, const char16_t* format, FontSpec f, Align a, RectMm r)
{
    Element e = text(fieldName, f, a, r);
    e.kind = ElementKind::Field;
    e.source = src;
    e.format = QString::fromUtf16(format);
    return e;
}


inline Element variable(const char* name, FontSpec f, Align a, RectMm r)
{
    Element e = text(name, f, a, r, name);
    e.kind = ElementKind::Variable;
    return e;
}

inline Element shape(ElementKind kind, RectMm r, const char* name = "")
{
    Element e;
    e.name = QString::fromLatin1(name);
    e.kind = kind;
    e.box = r;
    return e;
}

inline Element pageInfo(FontSpec f, RectMm r)
{
    Element e = text("", f, Align::Left, r);
    e.kind = ElementKind::PageInfo;
    return e;
}

inline Element picture(const char* name, RectMm r)
{
    Element e = shape(ElementKind::Picture, r, name);
    e.key = QString::fromLatin1(name);
    return e;
}

constexpr Align L = Align::Left;
constexpr Align C = Align::Centre;
constexpr Align R = Align::Right;
constexpr const char16_t* kNone = u"";

// A field of the document's main record, and one of its line records.
inline Element main(const char* f, FontSpec font, Align a, RectMm r, const char16_t* fmt = kNone)
{
    return field(Source::Main, f, fmt, font, a, r);
}
inline Element line(const char* f, FontSpec font, Align a, RectMm r, const char16_t* fmt = kNone)
{
    return field(Source::Line, f, fmt, font, a, r);
}

}  // namespace davu::reports::kit
