// One run of a program of this project as a script would start it: arguments,
// a password line on standard input, and the exit status with both outputs;
// and a part of a zip file the program wrote.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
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

// One part of a zip file (a workbook's sheet XML) as text, read with unzip -p;
// empty when the part is missing.
inline QString zipPart(const QString& zip, const QString& name)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, name});
    if (!p.waitForFinished(60000))
        return QStringLiteral("<unzip did not finish>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The XML element of cell `ref` ("D2") in a worksheet's XML, or empty when the
// sheet has no such cell.
inline QString sheetCell(const QString& sheetXml, const QString& ref)
{
    const QRegularExpression re(QStringLiteral("<c r=\"%1\"[^>]*(/>|>.*?</c>)").arg(ref));
    return re.match(sheetXml).captured(0);
}

}  // namespace davu::test
