#include "db/datalink.h"

#include "core/runtime_error.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace db {
namespace {

class DataLinkFile : public ::testing::Test {
protected:
    QString write(const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("zw.udl"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray utf16(const QString &text)
    {
        QByteArray out("\xFF\xFE", 2);
        out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        return out;
    }
    long errorOf(const QString &path)
    {
        try {
            readDataLinkFile(path);
        } catch (const core::RuntimeError &e) {
            return e.number();
        }
        return 0;
    }
    QTemporaryDir dir;
};

TEST_F(DataLinkFile, ReadsUtf16WithMarkAndUtf8)
{
    const QString text = QStringLiteral("[oledb]\r\n; comment\r\nProvider=SQLite;Data Source=TarroDatabase.db\r\n");
    const QString expected = dir.filePath(QStringLiteral("TarroDatabase.db"));
    for (const QByteArray &bytes : {utf16(text), text.toUtf8(), QByteArray("\xEF\xBB\xBF") + text.toUtf8()}) {
        const DataLink link = readDataLinkFile(write(bytes));
        EXPECT_EQ(link.engine, Engine::SQLite);
        EXPECT_EQ(link.dataSource, expected);
    }
}

TEST_F(DataLinkFile, WriterRoundTripsAsUtf16WithMark)
{
    DataLink pg;
    pg.engine = Engine::PostgreSQL;
    pg.host = QStringLiteral("db.site");
    pg.port = 5433;
    pg.database = QStringLiteral("calvane");
    pg.user = QStringLiteral("desk");
    const QString path = dir.filePath(QStringLiteral("zw.udl"));
    writeDataLinkFile(path, pg);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE[\0o\0l\0e\0d\0b\0]\0"));
    EXPECT_EQ(readDataLinkFile(path), pg);
}

TEST_F(DataLinkFile, MissingOrGarbledFileIsUnspecifiedError)
{
    EXPECT_EQ(errorOf(dir.filePath(QStringLiteral("none.udl"))), core::errors::Unspecified);
    for (const char *bad : {"", "garbage\r\n", "[oledb]\r\n; only a comment\r\n", "[oledb]\r\nProvider=Jet;Data Source=x\r\n",
                            "[oledb]\r\nData Source=x\r\n", "\xFF\xFE\x01\xD8"})
        EXPECT_EQ(errorOf(write(QByteArray(bad))), core::errors::Unspecified) << bad;
}

struct InitCase {
    const char *name;
    const char *text;
    DataLink expected;
};

class InitString : public ::testing::TestWithParam<InitCase> {};

TEST_P(InitString, Parses)
{
    EXPECT_EQ(parseInitString(QString::fromUtf8(GetParam().text), QStringLiteral("/opt/calvane")), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InitString,
    ::testing::Values(
        InitCase{"RelativeFile", "Provider=SQLite;Data Source=data\\Tarro.db", {Engine::SQLite, "/opt/calvane/data/Tarro.db", {}, 0, {}, {}}},
        InitCase{"AbsoluteQuoted", "provider=sqlite; data source=\"/var/x.db\";", {Engine::SQLite, "/var/x.db", {}, 0, {}, {}}},
        InitCase{"Server", "Provider=PostgreSQL;Host=h;Port=6000;Database=d;User=u",
                 {Engine::PostgreSQL, {}, "h", 6000, "d", "u"}},
        InitCase{"ServerDefaults", "Provider=PostgreSQL;Database=d", {Engine::PostgreSQL, {}, {}, 0, "d", {}}}),
    [](const auto &c) { return std::string(c.param.name); });

TEST(InitStringErrors, RefusesPasswordBadPortAndMissingKeys)
{
    for (const char *bad : {"Provider=PostgreSQL;Database=d;Password=secret", "Provider=PostgreSQL;Database=d;PWD=secret",
                            "Provider=PostgreSQL;Database=d;Port=x", "Provider=PostgreSQL;Host=h", "Provider=SQLite"}) {
        try {
            parseInitString(QString::fromUtf8(bad), QStringLiteral("/"));
            ADD_FAILURE() << bad;
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.number(), core::errors::Unspecified);
            EXPECT_FALSE(e.description().contains(QLatin1StringView("secret"))) << bad;
        }
    }
}

TEST_F(DataLinkFile, ConnectionStringNamesTheFileWithEitherSeparator)
{
    write(QStringLiteral("[oledb]\n;x\nProvider=SQLite;Data Source=a.db\n").toUtf8());
    const QString expected = dir.filePath(QStringLiteral("a.db"));
    EXPECT_EQ(resolveConnectionString(QStringLiteral("file Name=") + dir.path() + QStringLiteral("\\zw.udl")).dataSource, expected);
    EXPECT_EQ(resolveConnectionString(QStringLiteral("File Name=") + dir.path() + QStringLiteral("/zw.udl")).dataSource, expected);
}

} // namespace
} // namespace db
