#include "reports/fonts.h"

#include <QFontDatabase>

namespace davu::reports {

QString familyFor(FontFace face)
{
    switch (face) {
    case FontFace::Arial: return u"Liberation Sans"_qs;
    case FontFace::LucidaConsole:
    case FontFace::FaxCommand:
        // The fax printer's own command font is not installed here; commands stay
        // readable to its recogniser in a plain fixed-pitch face.
        return u"Liberation Mono"_qs;
    }
    return u"Liberation Sans"_qs;
}

QFont documentFont(const FontSpec& spec)
{
    QFont f;
    const bool sans = spec.face == FontFace::Arial;
    // Fallbacks only for a machine without the packages; positions still hold,
    // widths of texts may differ a little.
    f.setFamilies(sans ? QStringList{familyFor(spec.face), u"Arial"_qs, u"DejaVu Sans"_qs}
                       : QStringList{familyFor(spec.face), u"Lucida Console"_qs, u"DejaVu Sans Mono"_qs});
    f.setStyleHint(sans ? QFont::SansSerif : QFont::Monospace);
    f.setPointSizeF(spec.points);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

}  // namespace davu::reports
