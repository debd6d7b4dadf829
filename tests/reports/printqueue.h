// A private CUPS scheduler for printing tests: cupsd with its own folders in a
// temporary directory, listening on a local socket, with queues whose backend
// writes each job's document to a file. Printing through it is the real print
// path: Qt's CUPS support, the scheduler, the spool and a backend. Starting a
// scheduler needs cupsd and the rights to run it (the machine's root); where
// that is not possible, `unavailable` says why and tests skip. A scheduler that
// could run but did not start, or a queue that could not be added, is `error`:
// a failure, not a reason to skip.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace davu::test {

class PrintQueue {
public:
    QString unavailable;  // why this machine cannot run a scheduler; empty when it can
    QString error;        // what went wrong starting the scheduler or adding a queue

    PrintQueue()
    {
        const QString cupsd = QStandardPaths::findExecutable(u"cupsd"_qs, {u"/usr/sbin"_qs, u"/sbin"_qs});
        if (cupsd.isEmpty() || QStandardPaths::findExecutable(u"lpadmin"_qs, {u"/usr/sbin"_qs}).isEmpty()) {
            unavailable = u"cupsd or lpadmin is not installed"_qs;
            return;
        }
        if (geteuid() != 0) {
            unavailable = u"a private cupsd needs root on this machine"_qs;
            return;
        }
        const QDir d(dir_.path());
        for (const char* sub : {"conf", "spool", "cache", "state", "log", "tmp", "out", "bin/backend"})
            d.mkpath(QString::fromLatin1(sub));
        // The scheduler runs backends as an unprivileged user, which writes into
        // tmp and out; it refuses backends in folders that others may write to.
        for (const char* open : {"", "bin", "bin/backend"})
            QFile::setPermissions(d.filePath(QString::fromLatin1(open)), QFileDevice::Permissions(0x7755));
        for (const char* open : {"tmp", "out"})
            QFile::setPermissions(d.filePath(QString::fromLatin1(open)), QFileDevice::Permissions(0x7777));
        for (const QFileInfo& f : QDir(u"/usr/lib/cups"_qs).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (f.fileName() != u"backend")
                QFile::link(f.absoluteFilePath(), d.filePath(u"bin/"_qs + f.fileName()));
        write(u"bin/backend/davufile"_qs,
              "#!/bin/sh\n"
              "if [ $# -eq 0 ]; then echo 'direct davufile \"Unknown\" \"Document to file\"'; exit 0; fi\n"
              "out=\"${DEVICE_URI#davufile:}\"\n"
              "if [ $# -ge 6 ]; then cat \"$6\" > \"$out.tmp\"; else cat > \"$out.tmp\"; fi && mv \"$out.tmp\" "
              "\"$out\"\n");
        QFile::setPermissions(d.filePath(u"bin/backend/davufile"_qs), QFileDevice::Permissions(0x7755));
        socket_ = d.filePath(u"cups.sock"_qs);
        write(u"conf/cupsd.conf"_qs, "Listen " + socket_.toUtf8() +
                                         "\nLogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
        QByteArray files;
        for (const auto& [key, sub] : {std::pair{"ServerRoot", "conf"},
                                       {"RequestRoot", "spool"},
                                       {"CacheDir", "cache"},
                                       {"StateDir", "state"},
                                       {"TempDir", "tmp"},
                                       {"ServerBin", "bin"}})
            files += QByteArray(key) + ' ' + d.filePath(QString::fromLatin1(sub)).toUtf8() + '\n';
        files += "ErrorLog " + d.filePath(u"log/error_log"_qs).toUtf8() + "\nDataDir /usr/share/cups\n";
        // Nothing outside the temporary directory: the printcap file too.
        files += "Printcap " + d.filePath(u"state/printcap"_qs).toUtf8() + '\n';
        write(u"conf/cups-files.conf"_qs, files);

        // Output to a file: a pipe nobody reads while a test waits could stall the scheduler.
        process_.setStandardOutputFile(d.filePath(u"log/stdout"_qs));
        process_.setStandardErrorFile(d.filePath(u"log/stdout"_qs), QIODevice::Append);
        process_.start(cupsd, {u"-f"_qs, u"-c"_qs, d.filePath(u"conf/cupsd.conf"_qs), u"-s"_qs,
                               d.filePath(u"conf/cups-files.conf"_qs)});
        QDeadlineTimer deadline(30000);
        while (!QFileInfo::exists(socket_) && process_.state() != QProcess::NotRunning && !deadline.hasExpired())
            QThread::msleep(20);
        if (!QFileInfo::exists(socket_)) {
            QFile log(d.filePath(u"log/error_log"_qs));
            log.open(QIODevice::ReadOnly);
            error = u"cupsd did not start: "_qs + QString::fromLocal8Bit(log.readAll());
            return;
        }
        qputenv("CUPS_SERVER", socket_.toUtf8());
    }

    ~PrintQueue()
    {
        if (process_.state() == QProcess::Running) {
            process_.terminate();
            if (!process_.waitForFinished(10000))
                process_.kill();
            process_.waitForFinished();
        }
    }

    // Adds a queue whose jobs land in out/<queue>.pdf; the first one added is the default.
    bool addQueue(const QString& name)
    {
        const QString out = outputOf(name);
        if (!run(u"lpadmin"_qs, {u"-p"_qs, name, u"-E"_qs, u"-v"_qs, u"davufile:"_qs + out, u"-m"_qs, u"raw"_qs}))
            return false;
        return queues_++ > 0 || run(u"lpadmin"_qs, {u"-d"_qs, name});
    }

    QString outputOf(const QString& queue) const { return dir_.filePath(u"out/"_qs + queue + u".pdf"_qs); }

    // Waits until the queue's document has arrived (the backend renames it into
    // place when complete); false when it does not within a minute.
    bool waitForOutput(const QString& queue) const
    {
        QDeadlineTimer deadline(60000);
        while (!QFileInfo::exists(outputOf(queue)) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return QFileInfo::exists(outputOf(queue));
    }

    // The scheduler's log, for a failing test's message.
    QString log() const
    {
        QFile f(QDir(dir_.path()).filePath(u"log/error_log"_qs));
        QProcess p;
        p.start(u"lpstat"_qs, {u"-W"_qs, u"all"_qs, u"-o"_qs, u"-l"_qs});
        p.waitForFinished(10000);
        const QString jobs = QString::fromLocal8Bit(p.readAll() + p.readAllStandardError());
        return jobs + (f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(1500)) : QString());
    }

private:
    void write(const QString& rel, const QByteArray& bytes)
    {
        QFile f(QDir(dir_.path()).filePath(rel));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    bool run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            error = program + u" "_qs + args.join(u' ') + u": "_qs + QString::fromLocal8Bit(p.readAllStandardError());
            return false;
        }
        return true;
    }

    QTemporaryDir dir_;
    QProcess process_;
    QString socket_;
    int queues_ = 0;
};

}  // namespace davu::test
