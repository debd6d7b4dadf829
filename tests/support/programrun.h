// One run of a program of this project as a script would start it: arguments,
// a password line on standard input, and the exit status with both outputs.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace davu::test {

struct ProgramRun {
    int exitCode = -1;  // -1: crashed or did not end within the time allowed
    QByteArray out;
    QString err;
};

// Starts `program`, writes `passwordLine` and a newline to its standard input,
// closes it and waits (two minutes at most, then kills it).
inline ProgramRun runProgram(const QString& program, const QStringList& args, const QString& passwordLine)
{
    QProcess p;
    p.start(program, args);
    p.write((passwordLine + u'\n').toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

}  // namespace davu::test
