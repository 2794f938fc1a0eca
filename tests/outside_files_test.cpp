// Every reader of a file that comes from outside the program, over every
// kind of path that is no readable file: each ends at once, reads no more
// than its limit and says what is there.

#include "platform/core/files.h"
#include "platform/core/profile.h"
#include "platform/core/runtime_error.h"
#include "platform/db/datalink.h"
#include "platform/readeraccess/sim/card_profile.h"
#include "platform/spreadsheet/workbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a reader says of the path: its error text ("" for none) or, for the
// settings reader, the value it read.
using Reader = std::function<std::string(const QString &path)>;

std::string Raised(const std::function<void()> &read)
{
    try {
        read();
    } catch (const core::RuntimeError &e) {
        return e.Description().toStdString();
    }
    return {};
}

struct ReaderRow {
    const char *name;
    Reader read;
    qint64 largest; // the reader's limit, for the oversize case
    // What the outcome holds, by case: missing, folder, pipe, a link to a
    // device (an endless one among them), oversize.
    const char *missing, *folder, *pipe, *device, *oversize;
};

const ReaderRow Readers[] = {
    {"settings",
     [](const QString &path) {
         return core::ReadProfileString(path, QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("def"), 255)
             .toStdString();
     },
     1 << 20, "def", "def", "def", "def", "def"},
    {"data link", [](const QString &path) { return Raised([&] { db::ReadDataLinkFile(path); }); }, 64 * 1024,
     "does not exist", "is a folder", "is a device or a pipe", "is a device or a pipe", "is larger than 65536 bytes"},
    {"card profile",
     [](const QString &path) {
         std::string error;
         qrt::sim::LoadProfile(path.toStdString(), error);
         return error;
     },
     1 << 20, "does not exist", "is a folder", "is a device or a pipe", "is a device or a pipe",
     "is larger than 1048576 bytes"},
    {"card photo",
     [](const QString &path) {
         // A profile beside the path that names it as its photo.
         const QString profile = path + QStringLiteral(".profile");
         QFile f(profile);
         if (!f.open(QIODevice::WriteOnly))
             return std::string("cannot write the profile");
         f.write("[card]\natr = 3B\n[identity]\naid = A0\nphoto = " + QFile::encodeName(path).split('/').last() +
                 "\n[sam]\natr = 3B\n");
         f.close();
         std::string error;
         qrt::sim::LoadProfile(profile.toStdString(), error);
         return error;
     },
     // A link to a device leads out of the profile's folder.
     4000, "does not exist", "is a folder", "is a device or a pipe", "is not a file in the profile's folder",
     "is larger than 4000 bytes"},
    {"workbook",
     [](const QString &path) { return Raised([&] { spreadsheet::ReadSheet(path, QStringLiteral("Sheet1")); }); },
     256 << 20, "does not exist", "is a folder, not a workbook file", "is a device or a pipe, not a workbook file",
     "is a device or a pipe, not a workbook file", "is larger than a workbook the import reads"},
    {"copy source",
     [](const QString &path) { return core::CopyFile(path, path + QStringLiteral(".copy")).Message().toStdString(); },
     -1, "No such file", "is a folder, not a file", "is a device or a pipe, not a file",
     "is a device or a pipe, not a file", nullptr},
    // A file appended to is written, not read, but what stands in its place
    // is looked at as a read's is; a missing one is made.
    {"append target", [](const QString &path) { return core::AppendFile(path, "line\n").Message().toStdString(); }, -1,
     "", "is a folder, not a file", "is a device or a pipe, not a file", "is a device or a pipe, not a file", nullptr},
};

enum class Kind { Missing, Folder, Fifo, Device, Endless, Oversize };
struct KindRow {
    const char *name;
    Kind kind;
};
const KindRow Kinds[] = {{"missing", Kind::Missing}, {"folder", Kind::Folder},   {"FIFO", Kind::Fifo},
                         {"device", Kind::Device},   {"endless", Kind::Endless}, {"oversize", Kind::Oversize}};

// Makes the path the case names; false when the case does not apply.
bool Make(const QString &path, Kind kind, qint64 largest)
{
    const QByteArray p = QFile::encodeName(path);
    switch (kind) {
    case Kind::Missing: return true;
    case Kind::Folder: return QDir().mkdir(path);
    case Kind::Fifo: return ::mkfifo(p.constData(), 0600) == 0;
    case Kind::Device: return ::symlink("/dev/null", p.constData()) == 0;
    case Kind::Endless: return ::symlink("/dev/zero", p.constData()) == 0;
    case Kind::Oversize: {
        if (largest < 0)
            return false;
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.resize(largest + 1);
    }
    }
    return false;
}

// Runs read in a child, so that a reader that blocks or reads for ever is
// seen as such and ended: the outcome, or nullopt after the time allowed.
// A child that ends without an outcome (out of memory) gives "".
std::optional<std::string> WithinSeconds(int seconds, const std::function<std::string()> &read)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        // A reader without a bound is stopped by memory, not by the machine's.
        // AddressSanitizer reserves far more address space than any cap on
        // it allows; there the time limit alone stops such a reader.
#ifndef __SANITIZE_ADDRESS__
        const rlimit memory{1ul << 30, 1ul << 30};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        ::close(fds[0]);
        const std::string outcome = read();
        (void)!::write(fds[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ::close(fds[0]);
            return std::nullopt;
        }
        ::usleep(10'000);
    }
    std::string outcome;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        outcome.append(buffer, size_t(n));
    ::close(fds[0]);
    return outcome;
}

TEST(OutsideFiles, EveryReaderEndsAtOnceAndSaysWhatIsThere)
{
    for (const ReaderRow &reader : Readers) {
        for (const KindRow &kind : Kinds) {
            SCOPED_TRACE(std::string(reader.name) + " over " + kind.name);
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("input"));
            if (!Make(path, kind.kind, reader.largest))
                continue;
            const char *expected = kind.kind == Kind::Missing    ? reader.missing
                                   : kind.kind == Kind::Folder   ? reader.folder
                                   : kind.kind == Kind::Oversize ? reader.oversize
                                   : kind.kind == Kind::Fifo     ? reader.pipe
                                                                 : reader.device;
            const std::optional<std::string> outcome = WithinSeconds(5, [&] { return reader.read(path); });
            if (!outcome) {
                ADD_FAILURE() << "the read did not end within 5 s";
                continue;
            }
            EXPECT_TRUE(outcome->find(expected) != std::string::npos)
                << "expected \"" << expected << "\" in \"" << *outcome << '"';
        }
    }
}

} // namespace
