// The directory service's table: which host and port serve each site code. It
// is read once from a sites file of "CODE host port" lines ('#' starts a comment)
// and looked up case-insensitively, as clients send site codes in upper case.
#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace davu::server {

struct SiteEndpoint {
    QString host;
    int port = 0;
};

class SiteDirectory {
public:
    // Throws davu::Error naming the file and line that cannot be read.
    static SiteDirectory fromFile(const QString& path);
    static SiteDirectory fromText(const QString& text, const QString& origin = QStringLiteral("sites"));

    std::optional<SiteEndpoint> find(const QString& siteCode) const;
    qsizetype size() const { return sites_.size(); }

private:
    QHash<QString, SiteEndpoint> sites_;
};

}  // namespace davu::server
