/*
 * Exercises the reading and writing of data link files and init strings, partly on real files in a
 * temporary folder and partly on strings in memory. The file tests share a fixture whose folder is
 * also the one a relative SQLite path has to resolve against. Accepted input is mostly compared as
 * a whole DataLink, so a field that should have stayed empty is checked as well. Refused input is
 * judged by its error number.
 */
#include "platform/db/datalink.h"

#include "platform/core/fault.h"
#include "platform/core/runtime_error.h"
#include "platform/core/testing/error_of.h"
#include "platform/core/testing/umask.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace db {
namespace {

using core::testing::ErrorOf;

class DataLinkFile : public ::testing::Test {
protected:
    // Replaces the same zw.udl on each call, so a loop can feed several contents through one path.
    // The file is closed, and so flushed, when f goes out of scope, before the caller reads it.
    QString Write(const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("zw.udl"));
        QFile f(path);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and needs a
        // void function.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Copies the string's code units as they lie in memory, two bytes each, so the FF FE mark is
    // true to them on a little-endian host.
    static QByteArray Utf16(const QString &text)
    {
        QByteArray out("\xFF\xFE", 2);
        out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        return out;
    }
    // Returns 0 when the read succeeds, so a test expecting an error number fails on it. An
    // exception of another type is not caught here and fails the test by itself.
    long ReadError(const QString &path)
    {
        try {
            ReadDataLinkFile(path);
        } catch (const core::RuntimeError &e) {
            return e.Number();
        }
        return 0;
    }
    // A new folder for each test, removed with its contents when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(DataLinkFile, ReadsUtf16WithMarkAndUtf8)
{
    const QString text = QStringLiteral("[oledb]\r\n; comment\r\nProvider=SQLite;Data Source=TarroDatabase.db\r\n");
    const QString expected = dir.filePath(QStringLiteral("TarroDatabase.db"));
    // The same text in the three accepted encodings: UTF-16LE with its mark, bare UTF-8, and UTF-8
    // behind the mark EF BB BF, which must not end up in the first line.
    for (const QByteArray &bytes : {Utf16(text), text.toUtf8(), QByteArray("\xEF\xBB\xBF") + text.toUtf8()}) {
        const DataLink link = ReadDataLinkFile(Write(bytes));
        EXPECT_EQ(link.engine, Engine::SQLite);
        EXPECT_EQ(link.dataSource, expected);
    }
}

TEST_F(DataLinkFile, WriterRoundTripsAsUtf16WithMark)
{
    DataLink pg;
    pg.engine = Engine::PostgreSQL;
    pg.host = QStringLiteral("db.site");
    // Not 0, which stands for the default port: a port lost in writing would read back as 0 and
    // break the final comparison.
    pg.port = 5433;
    pg.database = QStringLiteral("calvane");
    pg.user = QStringLiteral("desk");
    const QString path = dir.filePath(QStringLiteral("zw.udl"));
    WriteDataLinkFile(path, pg);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE[\0o\0l\0e\0d\0b\0]\0"));
    EXPECT_EQ(ReadDataLinkFile(path), pg);
}

TEST_F(DataLinkFile, MissingOrGarbledFileIsUnspecifiedError)
{
    EXPECT_EQ(ReadError(dir.filePath(QStringLiteral("none.udl"))), core::errors::Unspecified);
    // In turn: an empty file, no header, no init string after the comment, an unknown provider, no
    // provider, and a UTF-16 mark followed by the lone high surrogate D801. None holds a zero
    // byte, which would end the QByteArray made from the pointer early.
    for (const char *bad :
         {"", "garbage\r\n", "[oledb]\r\n; only a comment\r\n", "[oledb]\r\nProvider=Jet;Data Source=x\r\n",
          "[oledb]\r\nData Source=x\r\n", "\xFF\xFE\x01\xD8"})
        EXPECT_EQ(ReadError(Write(QByteArray(bad))), core::errors::Unspecified) << bad;
}

struct InitCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits or underscores.
    const char *name;
    const char *text;
    DataLink expected;
};

class InitString : public ::testing::TestWithParam<InitCase> {};

TEST_P(InitString, Parses)
{
    // The base folder shows only in a relative path: data\Tarro.db becomes
    // /opt/calvane/data/Tarro.db, its backslash turned, while /var/x.db stays as it is.
    EXPECT_EQ(ParseInitString(QString::fromUtf8(GetParam().text), QStringLiteral("/opt/calvane")), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, InitString,
                         ::testing::Values(InitCase{"RelativeFile",
                                                    "Provider=SQLite;Data Source=data\\Tarro.db",
                                                    {Engine::SQLite, "/opt/calvane/data/Tarro.db", {}, 0, {}, {}}},
                                           InitCase{"AbsoluteQuoted",
                                                    "provider=sqlite; data source=\"/var/x.db\";",
                                                    {Engine::SQLite, "/var/x.db", {}, 0, {}, {}}},
                                           InitCase{"Server",
                                                    "Provider=PostgreSQL;Host=h;Port=6000;Database=d;User=u",
                                                    {Engine::PostgreSQL, {}, "h", 6000, "d", "u"}},
                                           InitCase{"ServerDefaults",
                                                    "Provider=PostgreSQL;Database=d",
                                                    {Engine::PostgreSQL, {}, {}, 0, "d", {}}},
                                           InitCase{"DoubleQuotedSemicolon",
                                                    "Provider=SQLite;Data Source=\"/srv/a;b.db\"",
                                                    {Engine::SQLite, "/srv/a;b.db", {}, 0, {}, {}}},
                                           InitCase{"SingleQuotedSemicolon",
                                                    "Provider=SQLite;Data Source='/srv/a;b.db' ;",
                                                    {Engine::SQLite, "/srv/a;b.db", {}, 0, {}, {}}},
                                           InitCase{"DoubledQuotes",
                                                    "Provider=SQLite;Data Source=\"/srv/say \"\"hi\"\".db\"",
                                                    {Engine::SQLite, "/srv/say \"hi\".db", {}, 0, {}, {}}},
                                           InitCase{"DoubledSingleQuotes",
                                                    "Provider=SQLite;Data Source='/srv/it''s.db'",
                                                    {Engine::SQLite, "/srv/it's.db", {}, 0, {}, {}}},
                                           InitCase{"OtherQuoteInside",
                                                    "Provider=PostgreSQL;Database=\"o'neil\";User='say \"x\"'",
                                                    {Engine::PostgreSQL, {}, {}, 0, "o'neil", "say \"x\""}},
                                           InitCase{"EqualsInValue",
                                                    "Provider=SQLite;Data Source=/srv/a=b.db",
                                                    {Engine::SQLite, "/srv/a=b.db", {}, 0, {}, {}}}),
                         [](const auto &c) { return std::string(c.param.name); });

// The word "secret" sits where a careless message would echo input: a password, an unclosed quote,
// text after a closing quote, and a piece without '='. The description must not repeat it, since
// error texts may be shown or logged.
TEST(InitStringErrors, RefusesPasswordBadPortMissingKeysAndBadQuotes)
{
    for (const char *bad : {"Provider=PostgreSQL;Database=d;Password=secret",
                            "Provider=PostgreSQL;Database=d;PWD=secret", "Provider=PostgreSQL;Database=d;Port=x",
                            "Provider=PostgreSQL;Host=h", "Provider=SQLite", "Provider=SQLite;Data Source=\"secret.db",
                            "Provider=SQLite;Data Source='a'secret;", "Provider=SQLite;Data Source=a.db;secret"}) {
        try {
            ParseInitString(QString::fromUtf8(bad), QStringLiteral("/"));
            ADD_FAILURE() << bad;
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), core::errors::Unspecified);
            EXPECT_FALSE(e.Description().contains(QLatin1StringView("secret"))) << bad;
        }
    }
}

// Values the reader would cut or change unquoted: the writer quotes them.
TEST(InitStringRoundTrip, KeepsSpecialCharacters)
{
    // Each path is absolute, so the base folder leaves it alone and any difference comes from the
    // quoting. Unquoted, "/srv/a;b.db" would end at "/srv/a", and the path ending in a blank would
    // lose it.
    for (const char *source : {"/srv/a;b.db", "/srv/it's.db", "/srv/say \"hi\".db", "/srv/ lead and trail ",
                               "/srv/a=b;c=d.db", "/srv/plain.db"}) {
        DataLink lite;
        lite.dataSource = QString::fromUtf8(source);
        EXPECT_EQ(ParseInitString(FormatInitString(lite), QStringLiteral("/")), lite)
            << FormatInitString(lite).toStdString();
    }
    DataLink pg;
    pg.engine = Engine::PostgreSQL;
    pg.host = QStringLiteral("/run/pg;sock");
    pg.port = 5433;
    // Values that begin or end with quotes or blanks are the hard ones: 'x;y' written bare would
    // read back as x;y without its quotes. In double quotes, "quoted" has to be written as
    // """quoted""".
    for (const char *value : {"desk;'db'", " desk\"user ", "\"quoted\"", "'x;y'"}) {
        pg.database = pg.user = QString::fromUtf8(value);
        EXPECT_EQ(ParseInitString(FormatInitString(pg), {}), pg) << FormatInitString(pg).toStdString();
    }
    // A round trip alone would also pass if everything were quoted; this pins that a plain value
    // stays bare.
    EXPECT_EQ(FormatInitString(DataLink{Engine::SQLite, "/srv/plain.db", {}, 0, {}, {}}),
              "Provider=SQLite;Data Source=/srv/plain.db");
}

TEST_F(DataLinkFile, WrittenOwnerOnlyWhateverTheUmaskAndReadThroughAFolderWithASemicolon)
{
    // Under this mask a file created with the usual 0666 would come out as 0644, so 0600 shows
    // that the writer sets the mode itself.
    const core::testing::ScopedUmask mask(022);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a;b")));
    const QString path = dir.filePath(QStringLiteral("a;b/zw.udl"));
    DataLink link;
    link.dataSource = QStringLiteral("Tarro;Database.db");
    WriteDataLinkFile(path, link);
    EXPECT_EQ(core::testing::ModeOf(path), 0600);
    const QString expected = dir.filePath(QStringLiteral("a;b/Tarro;Database.db"));
    EXPECT_EQ(ReadDataLinkFile(path).dataSource, expected);
    // Unquoted, the file name is the rest of the string, so the ';' in the folder's name does not
    // end it. The quoted form below must give the same path.
    EXPECT_EQ(ResolveConnectionString(QStringLiteral("File Name=") + path).dataSource, expected);
    EXPECT_EQ(ResolveConnectionString(QStringLiteral("File Name=\"") + path + QStringLiteral("\"")).dataSource,
              expected);
}

TEST_F(DataLinkFile, AFailedWriteLeavesTheOldFile)
{
    DataLink old;
    old.dataSource = QStringLiteral("old.db");
    const QString path = dir.filePath(QStringLiteral("zw.udl"));
    WriteDataLinkFile(path, old);
    DataLink replacement;
    replacement.dataSource = QStringLiteral("new.db");
    // Fails the first file step of the write, then the second, and so on, until a write finishes
    // before reaching step n. With three steps, n = 1 to 3 would fail and n = 4 would end the
    // loop.
    int n = 1;
    for (;; ++n) {
        core::testing::FailNthFileStep fail(n);
        const long error = ErrorOf([&] { WriteDataLinkFile(path, replacement); });
        if (!fail.Fired()) {
            EXPECT_EQ(error, 0);
            break;
        }
        EXPECT_EQ(error, core::errors::Unspecified) << "step " << n;
        EXPECT_EQ(ReadDataLinkFile(path).dataSource, dir.filePath(QStringLiteral("old.db"))) << "step " << n;
        // Hidden files are listed too, so a temporary left behind by the failed write would show
        // up.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"zw.udl"}) << "step " << n;
    }
    // Had the first write gone through untouched, the loop would have ended at n = 1 without
    // testing a failure.
    EXPECT_GT(n, 1) << "no step of the write failed";
    EXPECT_EQ(ReadDataLinkFile(path).dataSource, dir.filePath(QStringLiteral("new.db")));
    // A line break inside a value would split the init string over two lines of the file, so the
    // writer has to refuse it.
    EXPECT_EQ(ErrorOf([&] {
                  WriteDataLinkFile(path, DataLink{Engine::SQLite, "a\nb.db", {}, 0, {}, {}});
              }),
              core::errors::Unspecified);
}

TEST_F(DataLinkFile, ConnectionStringNamesTheFileWithEitherSeparator)
{
    // Bare LF line ends and a comment with no blank after ';' are accepted as well.
    Write(QStringLiteral("[oledb]\n;x\nProvider=SQLite;Data Source=a.db\n").toUtf8());
    const QString expected = dir.filePath(QStringLiteral("a.db"));
    EXPECT_EQ(
        ResolveConnectionString(QStringLiteral("file Name=") + dir.path() + QStringLiteral("\\zw.udl")).dataSource,
        expected);
    EXPECT_EQ(ResolveConnectionString(QStringLiteral("File Name=") + dir.path() + QStringLiteral("/zw.udl")).dataSource,
              expected);
}

} // namespace
} // namespace db
