// The demo distributor's invoice logo, drawn without fonts (block letters of
// its own) so that it renders the same with or without a GUI session.
#pragma once

#include <QString>

namespace davu::server {

// Writes the logo as a JPEG file. Throws davu::Error when the file cannot be written.
void writeDemoLogo(const QString& path);

}  // namespace davu::server
