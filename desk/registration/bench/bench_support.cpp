#include "desk/registration/bench/bench_support.h"

#include "desk/base/session.h"
#include "platform/db/connection.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace registration_bench {

QString VisitorId(int i) { return QStringLiteral("7%1").arg(i, 11, 10, QChar(u'0')); }

QString BenchFile()
{
    const QByteArray path = qgetenv("CALVANE_REGISTRATION_BENCH_DB");
    return path.isEmpty() ? QStringLiteral(CALVANE_REGISTRATION_BENCH_DB) : QString::fromLocal8Bit(path);
}

OpenBenchFile::OpenBenchFile(const char *program, const std::function<void(const QString &path)> &whenMissing,
                             const std::function<void(db::Connection &)> &prepare)
{
    static int argc = 1;
    static QByteArray name = program;
    static char *argv[] = {name.data(), nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit the Qt Sql registry its clean-up reaches is
    // gone already. A bench of the same program that ran first may have
    // made the application already.
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    const QString path = BenchFile();
    if (!QFileInfo::exists(path))
        whenMissing(path);
    desk::DbConnection().Open(QStringLiteral("Provider=SQLite;Data Source=") + path);
    if (prepare)
        prepare(desk::DbConnection());
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
}

OpenBenchFile::~OpenBenchFile()
{
    sqlite3_close(raw);
    desk::CurrentSession().End();
}

} // namespace registration_bench
