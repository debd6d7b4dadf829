// Shared fixtures: what every test program would otherwise make again for each
// test (a database made by `zelmarcd init` and set up, the test certificates) is
// made once per build tree and reused by every test process after it.
//
// A fixture is a folder under DAVU_TEST_CACHE named by its recipe and by the
// zelmarcd program that made it, so a new build of zelmarcd or a changed recipe
// makes a new one. It is made in a folder of its own and renamed into place when
// complete: processes that start at once may each make it, the first rename wins,
// and no process ever sees a half-made fixture. A fixture that could not be made
// is not kept, so that every test that needs it fails alike.
#pragma once

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace davu::test {

// What names a fixture: a hash (hex) of `recipe` and of the build of `program`
// (its path, size and time) whose code makes it.
inline QString fixtureKey(const QString& program, const QByteArray& recipe)
{
    const QFileInfo made(program);
    QCryptographicHash key(QCryptographicHash::Sha256);
    key.addData(made.absoluteFilePath().toUtf8());
    key.addData(QByteArray::number(made.size()));
    key.addData(QByteArray::number(made.lastModified().toMSecsSinceEpoch()));
    key.addData(recipe);
    return QString::fromLatin1(key.result().toHex());
}

// The folder of the fixture `name` made by `make(folder)` (which returns false when
// it failed) with `program`, for `recipe`; an empty text when it could not be made.
inline QString sharedFixture(const QString& program, const QString& name, const QByteArray& recipe,
                             const std::function<bool(const QString& folder)>& make)
{
    const QString root = QStringLiteral(DAVU_TEST_CACHE);
    const QString folder = root + QLatin1Char('/') + name + QLatin1Char('-') + fixtureKey(program, recipe).left(16);
    if (QFileInfo::exists(folder))
        return folder;
    if (!QDir().mkpath(root))
        return {};
    QTemporaryDir work(root + QLatin1Char('/') + name + QStringLiteral(".making-XXXXXX"));
    if (!work.isValid() || !make(work.path()))
        return {};
    // rename() will not replace a folder that is already there: the loser's own
    // copy is removed with its temporary folder.
    if (std::rename(QFile::encodeName(work.path()).constData(), QFile::encodeName(folder).constData()) == 0)
        work.setAutoRemove(false);
    return QFileInfo::exists(folder) ? folder : QString();
}

// Copies the files of folder `from`, and of the folders in it, into folder `to`.
inline bool copyFolder(const QString& from, const QString& to)
{
    const QDir source(from);
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

}  // namespace davu::test
