// A photo put in place for a row being stored, and what the start-up
// settles from a save that did not finish: each step of keeping the earlier
// photo and putting the frame in place failing in turn, the save ending
// either way, and another desk's save in progress left alone.

#include "desk/common/pending_photo.h"

#include "desk/base/session.h"
#include "desk/common/photo_files.h"
#include "desk/common/settings_file.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/core/fault.h"
#include "platform/core/runtime_error.h"
#include "platform/db/errors.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <functional>

namespace desk::testing {
namespace {

const QString Id = QStringLiteral("700303037777");

class PendingPhotoTest : public DeskTest {
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        UseImagesFolder();
    }
    QString Photo() const { return PhotoFilePath(ImagesFolder(), Id); }
    QString Grabbed() const { return ImagesFolder() + u'/' + Id + QStringLiteral("..grab.jpg"); }
    void Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    QStringList Files() const { return QDir(ImagesFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    static void Settle(bool stored)
    {
        SettlePendingPhotos([stored](const QString &) { return stored; });
    }
};

// How a save ends, with and without an earlier photo: the photo is the new
// one only when the row was stored, and nothing else is left.
TEST_F(PendingPhotoTest, TheSavesEndDecidesWhichPhotoStays)
{
    struct Case {
        const char *name;
        bool earlier;
        std::function<void(PendingPhoto &)> end;
        QByteArray photo; // what the photo file holds afterwards
    } cases[] = {
        {"kept, no earlier photo", false, [](PendingPhoto &p) { p.Keep(); }, "new"},
        {"kept over an earlier photo", true, [](PendingPhoto &p) { p.Keep(); }, "new"},
        {"withdrawn, no earlier photo", false, [](PendingPhoto &p) { p.Withdraw(); }, "(none)"},
        {"withdrawn over an earlier photo", true, [](PendingPhoto &p) { p.Withdraw(); }, "earlier"},
        {"save ended by an error", true, [](PendingPhoto &) {}, "earlier"},
        {"left, then settled as stored", true,
         [](PendingPhoto &p) {
             p.Leave();
             Settle(true);
         },
         "new"},
        {"left, then settled as not stored", true,
         [](PendingPhoto &p) {
             p.Leave();
             Settle(false);
         },
         "earlier"},
        {"left, no earlier photo, not stored", false,
         [](PendingPhoto &p) {
             p.Leave();
             Settle(false);
         },
         "(none)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Photo());
        if (c.earlier)
            Write(Photo(), "earlier");
        Write(Grabbed(), "new");
        {
            PendingPhoto photo;
            photo.Begin(ImagesFolder(), Id);
            EXPECT_EQ(photo.PutInPlace(Grabbed()), Photo());
            EXPECT_EQ(Read(Photo()), "new");
            c.end(photo);
        }
        EXPECT_EQ(Read(Photo()), c.photo);
        EXPECT_EQ(Files(), c.photo == "(none)" ? QStringList() : QStringList{Id + ".jpg"});
    }
}

// Every file step of keeping the earlier photo and putting the frame in
// place, failing in turn: the system's reason, and the folder as it was.
TEST_F(PendingPhotoTest, AFailingStepLeavesTheFolderAsItWas)
{
    for (bool earlier : {false, true}) {
        for (int step = 1;; ++step) {
            SCOPED_TRACE(::testing::Message() << "earlier " << earlier << ", step " << step);
            ASSERT_LT(step, 10);
            QFile::remove(Photo());
            if (earlier)
                Write(Photo(), "earlier");
            const QStringList before = Files();
            QString error;
            bool fired = false;
            {
                PendingPhoto photo;
                core::testing::FailNthFileStep fail(step);
                try {
                    photo.Begin(ImagesFolder(), Id);
                    // The frame is grabbed once the earlier photo is kept.
                    Write(Grabbed(), "new");
                    photo.PutInPlace(Grabbed());
                } catch (const core::RuntimeError &e) {
                    EXPECT_EQ(e.Number(), core::errors::PathFileAccess);
                    error = e.Description();
                }
                fired = fail.Fired();
            }
            if (!fired)
                break;
            EXPECT_EQ(error,
                      QStringLiteral("Path/File access error (") + QString::fromLocal8Bit(std::strerror(EIO)) + u')');
            // The frame goes with a failed save; the rest is as it was.
            EXPECT_EQ(Files(), before);
            EXPECT_EQ(Read(Photo()), earlier ? QByteArray("earlier") : QByteArray("(none)"));
        }
    }
}

// A save withdrawn, or settled at the start-up, whose putting back of the
// earlier photo fails: the earlier photo stays kept, and a later start puts
// it back; it is never removed with the kept file.
TEST_F(PendingPhotoTest, AnEarlierPhotoNotPutBackStaysKept)
{
    const QString kept = ImagesFolder() + u'/' + Id + QStringLiteral("..kept.jpg");
    const struct {
        const char *name;
        std::function<void()> failing; // the step whose put-back fails
    } cases[] = {
        {"withdrawn",
         [&] {
             PendingPhoto photo;
             photo.Begin(ImagesFolder(), Id);
             Write(Grabbed(), "new");
             photo.PutInPlace(Grabbed());
             core::testing::FailNthFileStep fail(1);
             photo.Withdraw();
             EXPECT_TRUE(fail.Fired());
         }},
        {"settled",
         [&] {
             Write(kept, "earlier");
             Write(Photo(), "new");
             core::testing::FailNthFileStep fail(1);
             Settle(false);
             EXPECT_TRUE(fail.Fired());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(ImagesFolder()).removeRecursively();
        QDir().mkpath(ImagesFolder());
        Write(Photo(), "earlier");
        c.failing();
        EXPECT_EQ(Read(kept), "earlier");
        Settle(false);
        EXPECT_EQ(Read(Photo()), "earlier");
        EXPECT_EQ(Files(), QStringList{Id + ".jpg"});
    }
}

// What a killed save leaves, as the start-up finds it.
TEST_F(PendingPhotoTest, TheStartUpSettlesWhatAKilledSaveLeft)
{
    struct Case {
        const char *name;
        QStringList files; // name=content in the folder before the start
        bool stored;
        QStringList after;
    } cases[] = {
        {"a frame not yet in place",
         {"ID..kept.jpg=earlier", "ID.jpg=earlier", "ID..grab.jpg=new"},
         true,
         {"ID.jpg=earlier"}},
        {"a frame in place, stored", {"ID..kept.jpg=earlier", "ID.jpg=new"}, true, {"ID.jpg=new"}},
        {"a frame in place, not stored", {"ID..kept.jpg=earlier", "ID.jpg=new"}, false, {"ID.jpg=earlier"}},
        {"no earlier photo, not stored", {"ID..kept.jpg=", "ID.jpg=new"}, false, {}},
        {"no earlier photo, stored", {"ID..kept.jpg=", "ID.jpg=new"}, true, {"ID.jpg=new"}},
        {"a frame never put in place", {"ID..grab.jpg=new", "ID.jpg=earlier"}, false, {"ID.jpg=earlier"}},
        {"a frame being written", {"ID..kept.jpg=", ".ID..grab.jpg.1f3a=ne"}, false, {}},
        {"another visitor's photo",
         {"OTHER.jpg=x", ".OTHER.jpg.deleting=y"},
         false,
         {".OTHER.jpg.deleting=y", "OTHER.jpg=x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(ImagesFolder()).removeRecursively();
        QDir().mkpath(ImagesFolder());
        auto named = [](QString s) { return s.replace(QLatin1String("ID"), Id); };
        for (const QString &f : c.files)
            Write(ImagesFolder() + u'/' + named(f.section(u'=', 0, 0)), f.section(u'=', 1).toUtf8());
        Settle(c.stored);
        QStringList after;
        for (const QString &f : Files())
            after << f + u'=' + QString::fromUtf8(Read(ImagesFolder() + u'/' + f));
        QStringList expected;
        for (const QString &f : c.after)
            expected << named(f);
        EXPECT_EQ(after, expected);
    }
}

// A save with its photo as the windows run it: the frame taken, then the
// row stored with the frame put in place just before its commit. Only a
// store whose outcome was lost leaves the photo for the start-up to settle.
TEST_F(PendingPhotoTest, ASaveWithAPhotoEndsAsItsStoreDid)
{
    const core::RuntimeError failed(core::errors::PathFileAccess, QStringLiteral("failed"));
    const core::RuntimeError lost(db::errors::OutcomeUnknown, QStringLiteral("lost"));
    using Store = std::function<bool(const std::function<void()> &)>;
    const std::function<QString()> grab = [this] {
        Write(Grabbed(), "new");
        return Grabbed();
    };
    const Store stores = [](const std::function<void()> &place) {
        place();
        return true;
    };
    struct Case {
        const char *name;
        std::function<QString()> grab;
        Store write;
        bool raises;
        QByteArray photo;   // what the photo holds once the save ended
        bool kept;          // whether the earlier photo waits beside it
        QByteArray settled; // the photo once the start-up found no row
    } cases[] = {
        {"stored", grab, stores, false, "new", false, "new"},
        {"refused before the commit", grab, [](const std::function<void()> &) { return false; }, false, "earlier",
         false, "earlier"},
        {"failed after the frame was in place", grab,
         [&](const std::function<void()> &place) -> bool {
             place();
             throw failed;
         },
         true, "earlier", false, "earlier"},
        {"outcome lost after the frame was in place", grab,
         [&](const std::function<void()> &place) -> bool {
             place();
             throw lost;
         },
         true, "new", true, "earlier"},
        {"the grab failed", [&]() -> QString { throw failed; }, stores, true, "earlier", false, "earlier"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(ImagesFolder()).removeRecursively();
        QDir().mkpath(ImagesFolder());
        Write(Photo(), "earlier");
        bool raised = false;
        {
            PendingPhoto photo;
            try {
                const QString grabbed = photo.Take(ImagesFolder(), Id, c.grab);
                photo.Store(photo.Placing(grabbed), c.write);
            } catch (const core::RuntimeError &) {
                raised = true;
            }
        }
        EXPECT_EQ(raised, c.raises);
        EXPECT_EQ(Read(Photo()), c.photo);
        EXPECT_EQ(Files(), c.kept ? QStringList({Id + "..kept.jpg", Id + ".jpg"}) : QStringList{Id + ".jpg"});
        Settle(false);
        EXPECT_EQ(Read(Photo()), c.settled);
    }
}

// A desk still saving holds its kept file: another desk's start-up leaves
// its photo alone.
TEST_F(PendingPhotoTest, ASaveInProgressIsLeftAlone)
{
    Write(Photo(), "earlier");
    Write(Grabbed(), "new");
    PendingPhoto photo;
    photo.Begin(ImagesFolder(), Id);
    photo.PutInPlace(Grabbed());
    Settle(false);
    EXPECT_EQ(Read(Photo()), "new");
    photo.Keep();
    EXPECT_EQ(Files(), QStringList{Id + ".jpg"});
}

// A number that would name ".jpg" or a hidden file names no photo.
TEST_F(PendingPhotoTest, BlankAndDotLedNumbersNameNoPhoto)
{
    for (const QString &number : {QString(), QStringLiteral("   "), QStringLiteral(".800101015555")}) {
        PendingPhoto photo;
        try {
            photo.Begin(ImagesFolder(), number);
            ADD_FAILURE() << "no error for '" << number.toStdString() << "'";
        } catch (const core::RuntimeError &e) {
            EXPECT_EQ(e.Number(), BadFileName);
        }
        EXPECT_EQ(Files(), QStringList());
    }
}

class VisitorStoredTest : public DeskTest {
protected:
    VisitorStoredTest() : DeskTest(Start::OpenTables) {}
};

TEST_F(VisitorStoredTest, TheMasterRowOrAVehicleRowOfTheNumberCounts)
{
    MasterRow("800101015555").Insert();
    VehicleRegistrationRow("900101015555").Insert(); // an exit without an entry writes no Master row
    const struct {
        const char *number;
        bool stored;
    } cases[] = {
        {"800101015555", true},
        {"900101015555", true},
        {"700101015555", false},
        {"80010101555", false}, // exactly the number, no prefix
    };
    for (const auto &c : cases)
        EXPECT_EQ(VisitorStored(DbConnection(), c.number), c.stored) << c.number;
}

} // namespace
} // namespace desk::testing
