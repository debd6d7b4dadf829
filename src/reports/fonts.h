// The fonts the documents print with. The templates name Arial, Lucida Console
// and the fax printer's "Fax Command"; each maps to a font of the program's
// packages so that positions in millimetres do not depend on the machine:
// Arial to Liberation Sans (same metrics), Lucida Console and Fax Command to the
// fixed-pitch Liberation Mono. Needs a QGuiApplication.
#pragma once

#include "reports/layout.h"

#include <QFont>

namespace davu::reports {

// The font for a template's font description, sized in points.
QFont documentFont(const FontSpec& spec);

// The family that a face prints with.
QString familyFor(FontFace face);

}  // namespace davu::reports
