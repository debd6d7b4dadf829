// Folder: a temporary folder that plays the program's folder, with the INI files
// a test puts beside the program.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

namespace davu::test {

class Folder {
public:
    QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

    QString write(const QString& name, const QByteArray& content) const
    {
        QDir(dir_.path()).mkpath(QFileInfo(path(name)).path());
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write test file");
        f.write(content);
        return f.fileName();
    }

    // Returns the file's bytes, or "<none>" when it does not exist.
    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        if (!f.open(QIODevice::ReadOnly))
            return "<none>";
        return f.readAll();
    }

    // A folder where a file is expected: opening it as a file fails, even for root.
    void blockWithFolder(const QString& name) const { QDir(dir_.path()).mkpath(name); }

private:
    QTemporaryDir dir_;
};

}  // namespace davu::test
