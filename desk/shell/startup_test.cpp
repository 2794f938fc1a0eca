/*
 * Tests the menu window from load to exit: settings file, company name, data link file, database
 * connection, locked menu, killed photo saves and program end. The tests put files in the program
 * folder, script the boxes and windows that should come up, and then mostly load TarroMenu and
 * look at its state or at the files left. Form_Load asks for the company name before it looks for
 * the data link file, so tests of later steps write a name first or script FrmCompany. The last
 * test runs the event loop, with the user's clicks queued on a timer.
 */
#include "desk/base/session.h"
#include "desk/common/pending_photo.h"
#include "desk/common/photo_files.h"
#include "desk/common/settings_file.h"
#include "desk/common/window_catalog.h"
#include "desk/shell/frm_company.h"
#include "desk/shell/menu_table.h"
#include "desk/shell/shell_windows.h"
#include "desk/shell/tarro_menu.h"
#include "desk/testing/desk_test.h"

#include "platform/core/codepage.h"
#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"
#include "platform/db/datalink.h"
#include "platform/db/fault.h"
#include "platform/db/recordset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <functional>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desk::testing {
namespace {

using forms::testing::ExpectedBox;
using forms::testing::ScriptedMessageBoxes;
using forms::testing::ScriptedWindows;

// Must stay letter for letter the text that TarroMenu::Form_Load shows when zw.udl is not found.
const QString NoUdl = QStringLiteral(
    "Database connection file corrupted or missing. Please contact your system administator.");

using StartupTest = DeskTest;

// What can stand at the settings file's place: made in the program folder.
struct IniPlace {
    const char *name;
    // Called with IniFilePath() while nothing stands there; mkdir and mkfifo fail on a path that
    // exists.
    std::function<void(const QString &path)> make;
    const char *problem; // what the desk says follows the path
};

// Two tests go through these rows, one at start-up and one at the company name's save, so a new
// row must hold for both. Their clean-up removes a file, a pipe or an empty folder, nothing
// deeper.
const IniPlace OddIniPlaces[] = {
    {"folder", [](const QString &path) { ASSERT_TRUE(QDir().mkdir(path)); }, "is a folder, not a file."},
    {"pipe", [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
     "is a device or a pipe, not a file."},
    {"2.3 MB file",
     [](const QString &path) {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         // 2,300,000 bytes is well over the 1,048,576 that the message names. The file is closed,
         // and so flushed, when the lambda ends.
         file.write(QByteArray(2'300'000, 'x'));
     },
     "is larger than 1048576 bytes."},
};

// A settings file that cannot be read must not pass for a first run: the box gives the path and
// the reason, and the company window, which an empty name would bring up, stays away.
TEST_F(StartupTest, ASettingsFileThatIsNoFileIsSaidAtOnceAndNoNameIsAsked)
{
    // This also leaves zw.udl in the folder, so the settings file is the one thing wrong with this
    // start.
    MakeDatabase();
    for (const IniPlace &place : OddIniPlaces) {
        SCOPED_TRACE(place.name);
        place.make(IniFilePath());
        const QString said =
            QStringLiteral("The settings file \"%1\" %2").arg(IniFilePath(), QLatin1String(place.problem));
        ScriptedMessageBoxes expected({ExpectedBox{said, forms::VbOK, forms::VbExclamation}});
        ScriptedWindows windows;
        TarroMenu menu;
        menu.Load();
        EXPECT_TRUE(windows.Shown().isEmpty());
        menu.Unload();
        // One of the two calls fits each place: remove takes the pipe and the big file, rmdir the
        // empty folder. The path has to be free again for the next round.
        QFile::remove(IniFilePath());
        QDir().rmdir(IniFilePath());
    }
}

// A plain file's bytes; what else is at path, by its kind (a pipe is not opened).
QByteArray Contents(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return "<none>";
    QFile file(path);
    // isFile is asked before open because opening a pipe for reading waits until something writes
    // to it. The bracketed marks let a place without bytes be compared before and after a save.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return info.isDir() ? "<folder>" : "<other>";
    return file.readAll();
}

// Here the save in FrmCompany meets the refusal: the box carries the reason, the window stays up
// for another try, and the settings file's place is left as it was.
TEST_F(StartupTest, ACompanyNameTheFileRefusesIsSaidWithItsReasonAndNoKeyIsWritten)
{
    const QString failed = QStringLiteral("Failed to save the company name to the settings file.\n\n");
    struct Case {
        const char *name;
        QString typed;
        std::function<void(const QString &path)> make; // the settings file's place before the save
        QString reason;
    };
    std::vector<Case> cases = {
        {"letter outside the code page", QStringLiteral("李氏贸易"), [](const QString &) {},
         core::NotInAnsiMessage(QStringLiteral("李"))},
        {"read-only file", QStringLiteral("Orchid Labs"),
         [](const QString &path) {
             QFile ini(path);
             ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
             ini.close();
             // The write permission goes last, since the file has to be created first. It is
             // empty, so a single byte written by the save would show.
             QFile::setPermissions(path, QFile::ReadOwner);
         },
         QStringLiteral("The settings file \"%1\" is read-only.").arg(IniFilePath())},
    };
    for (const IniPlace &place : OddIniPlaces)
        cases.push_back(
            {place.name, QStringLiteral("Orchid Labs"), place.make,
             QStringLiteral("The settings file \"%1\" %2").arg(IniFilePath(), QLatin1String(place.problem))});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.make(IniFilePath());
        // Read after make, so that the comparison covers whatever the case put there.
        const QByteArray before = Contents(IniFilePath());
        FrmCompany company;
        company.Show();
        forms::testing::Type(company.txtCompanyName, c.typed);
        // Scripted before the key press, because the box comes up while Return is being handled.
        boxes->Expect(Box(failed + c.reason, forms::VbExclamation));
        // Enter in the name box is OK.
        company.txtCompanyName.SetFocus();
        forms::testing::PressKey(company, Qt::Key_Return);
        EXPECT_TRUE(company.IsLoaded());
        EXPECT_EQ(Contents(IniFilePath()), before);
        // The read-only file gets its write permission back before it is removed. Where nothing
        // was made, these three calls just fail and the loop goes on.
        QFile::setPermissions(IniFilePath(), QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(IniFilePath());
        QDir().rmdir(IniFilePath());
    }
}

TEST_F(StartupTest, EnterInTheNameBoxTakesTheName)
{
    FrmCompany company;
    company.Show();
    forms::testing::Type(company.txtCompanyName, QStringLiteral("Orchid Labs"));
    company.txtCompanyName.SetFocus();
    forms::testing::PressKey(company, Qt::Key_Return);
    // The window closes once the name is taken, the opposite of the refused names above.
    EXPECT_FALSE(company.IsLoaded());
    EXPECT_EQ(GetCompanyName(), QStringLiteral("Orchid Labs"));
}

TEST_F(StartupTest, FirstRunAsksForTheCompanyAndWritesEveryKey)
{
    MakeDatabase();
    ScriptedWindows windows;
    // Load stays inside ShowModal while the company window is up, so the typing and the click have
    // to be set up beforehand.
    windows.On<FrmCompany>([](FrmCompany &w) {
        forms::testing::Type(w.txtCompanyName, QStringLiteral("  Orchid Labs  "));
        forms::testing::Click(w.cmdOK);
    });
    TarroMenu menu;
    menu.Load();
    EXPECT_FALSE(menu.ProgramEnded());
    EXPECT_EQ(windows.Shown(), QStringList{QStringLiteral("frmCompany")});
    // The blanks typed around the name are gone when it is read back.
    EXPECT_EQ(GetCompanyName(), QStringLiteral("Orchid Labs"));

    const std::pair<const char *, const char *> keys[] = {{"ExchangeServerSetting", "Valid"},
                                                          {"MailServerSetting", "Valid"},
                                                          {"BreakTimeEntryTypeSetting", "Manual"},
                                                          {"BreakTimeDuration", "DurationMin"},
                                                          {"ClockSetting", "Manual"}};
    // Each value belongs to the key at the same index, such as "5" to
    // BreakTimeDuration/DurationMin at index 3, so both arrays must keep the same order and
    // length.
    const char *expected[] = {"No", "No", "Yes", "5", "Yes"};
    for (size_t i = 0; i < std::size(keys); ++i) {
        // Starts as a text no key should hold, so a read that leaves the variable alone makes the
        // comparison fail.
        QString value = QStringLiteral("unset");
        ReadIniValue(QLatin1String(keys[i].first), QLatin1String(keys[i].second), value);
        EXPECT_EQ(value, QLatin1String(expected[i])) << keys[i].first << "/" << keys[i].second;
    }
    // The expected path is empty, so starting from "unset" proves that the read itself emptied it.
    QString path = QStringLiteral("unset");
    ReadIniValue(QStringLiteral("Images Folder"), QStringLiteral("Path"), path);
    EXPECT_EQ(path, QString());
}

TEST_F(StartupTest, FirstRunValuesReplaceOldOnes)
{
    MakeDatabase();
    // The settings file now exists but holds no company name, so Load still treats this as a first
    // run, and the 30 gives way to 5.
    EXPECT_TRUE(
        WriteIniValue(QStringLiteral("BreakTimeDuration"), QStringLiteral("DurationMin"), QStringLiteral("30")));
    ScriptedWindows windows;
    windows.On<FrmCompany>([](FrmCompany &w) {
        forms::testing::Type(w.txtCompanyName, QStringLiteral("Orchid Labs"));
        forms::testing::Click(w.cmdOK);
    });
    TarroMenu menu;
    menu.Load();
    QString minutes;
    ReadIniValue(QStringLiteral("BreakTimeDuration"), QStringLiteral("DurationMin"), minutes);
    EXPECT_EQ(minutes, QStringLiteral("5"));
}

TEST_F(StartupTest, ABlankNameIsRefusedAndClosingWritesNothing)
{
    MakeDatabase();
    // This box has no icon and a title of its own, so its fields are spelled out further than in
    // the other tests.
    ScriptedMessageBoxes expected({ExpectedBox{QStringLiteral("Please key in your company name!"), forms::VbOK, 0,
                                               forms::VbOKOnly, QStringLiteral("Calvane 5.0")}});
    ScriptedWindows windows;
    windows.On<FrmCompany>([](FrmCompany &w) {
        forms::testing::Type(w.txtCompanyName, QStringLiteral("   "));
        forms::testing::Click(w.cmdOK);
        // Checked inside the handler, while the window is still up: the refusal must leave it
        // loaded.
        EXPECT_TRUE(w.IsLoaded());
    });
    TarroMenu menu;
    menu.Load();
    // Leaving the company window without a name does not stop the start; Form_Load goes on to the
    // database.
    EXPECT_FALSE(menu.ProgramEnded());
    EXPECT_FALSE(QFile::exists(IniFilePath()));
}

TEST_F(StartupTest, NoDataLinkFileEndsTheProgramAfterTheCompanyWindow)
{
    ScriptedWindows windows;
    // The company window comes and goes without a name. Form_Load does not look at the outcome, so
    // it still reaches the check for zw.udl, which no step here has made.
    windows.On<FrmCompany>([](FrmCompany &) {});
    ScriptedMessageBoxes expected({ExpectedBox{NoUdl, forms::VbOK, forms::VbExclamation}});
    TarroMenu menu;
    menu.Load();
    EXPECT_TRUE(menu.ProgramEnded());
    EXPECT_EQ(windows.Shown().size(), 1);
}

TEST_F(StartupTest, AHiddenDataLinkFileDoesNotCount)
{
    WriteCompanyName(QStringLiteral("Orchid Labs"));
    MakeDatabase();
    // The bytes stay the same and just the name changes; a leading dot marks a file as hidden on
    // Unix.
    QFile::rename(Folder() + QStringLiteral("/zw.udl"), Folder() + QStringLiteral("/.zw.udl"));
    ScriptedMessageBoxes expected({ExpectedBox{NoUdl, forms::VbOK, forms::VbExclamation}});
    TarroMenu menu;
    menu.Load();
    EXPECT_TRUE(menu.ProgramEnded());
}

// A loopback port that nothing listens on: one the system hands out free,
// closed again at once.
int UnusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // The port is left at 0 by the braces above, which asks the system to choose a free one;
    // getsockname then tells which it was.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Each call runs only if the one before it succeeded, so bind never gets a bad descriptor.
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0;
    if (fd >= 0)
        ::close(fd);
    // The port comes back in network byte order and is turned to the host's. A result of 0 means
    // that none could be had.
    return bound ? ntohs(address.sin_port) : 0;
}

struct UnreachableCase {
    // Becomes the end of the test's name, so googletest allows no blanks or punctuation in it.
    const char *name;
    // A function rather than a ready link, so that the port is picked when the test runs and not
    // when the cases are registered.
    db::DataLink (*link)();
};

// Adds the parameter to DeskTest's set-up, so that one test body runs once for each link.
class UnreachableDatabaseTest : public DeskTest, public ::testing::WithParamInterface<UnreachableCase> {};

// The box names the setting to check and then says what the database layer
// found, so that the site can tell a stopped server from a wrong file.
TEST_P(UnreachableDatabaseTest, EndsTheProgramSayingWhatHappened)
{
    WriteCompanyName(QStringLiteral("Orchid Labs"));
    const QString udl = File(QStringLiteral("zw.udl"));
    db::WriteDataLinkFile(udl, GetParam().link());
    QString description;
    // The description is the database layer's own wording, so a probe opens the same link first to
    // learn it, and the menu's box is then held to that text.
    try {
        db::Connection probe;
        probe.Open(QStringLiteral("File Name=") + udl);
        FAIL() << "the database opened";
    } catch (const core::RuntimeError &e) {
        // ReportStartupError picks its text by this number; with another one the box would not
        // speak of the UDL setup.
        ASSERT_EQ(e.Number(), core::errors::Unspecified);
        description = e.Description();
    }
    // For an empty description ReportStartupError shows its text alone, and the test could not
    // tell whether the cause is passed on.
    ASSERT_FALSE(description.isEmpty());
    ScriptedMessageBoxes expected(
        {ExpectedBox{QStringLiteral("Please check your connection UDL setup\n\n") + description, forms::VbOK,
                     forms::VbExclamation}});
    TarroMenu menu;
    menu.Load();
    EXPECT_TRUE(menu.ProgramEnded());
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreachableDatabaseTest,
                         ::testing::Values(UnreachableCase{"MissingDatabaseFile",
                                                           [] {
                                                               db::DataLink link;
                                                               // No step makes a file of this name, so the link
                                                               // points at nothing.
                                                               link.dataSource = QStringLiteral("Gone.db");
                                                               return link;
                                                           }},
                                           UnreachableCase{"NothingListensOnThePort",
                                                           [] {
                                                               db::DataLink link;
                                                               link.engine = db::Engine::PostgreSQL;
                                                               link.host = QStringLiteral("127.0.0.1");
                                                               // A closed port on the loopback address refuses the
                                                               // connection at once, so the case does not sit
                                                               // through a network timeout.
                                                               link.port = UnusedPort();
                                                               link.database = QStringLiteral("calvane");
                                                               return link;
                                                           }}),
                         [](const auto &c) { return std::string(c.param.name); });

TEST_F(StartupTest, AfterStartUpTheMenuIsLocked)
{
    WriteCompanyName(QStringLiteral("Orchid Labs"));
    MakeDatabase();
    TarroMenu menu;
    menu.Load();
    ASSERT_FALSE(menu.ProgramEnded());
    // The connection stays open behind the locked menu, since the login reads the account through
    // it.
    EXPECT_TRUE(DbConnection().IsOpen());
    EXPECT_EQ(menu.lblZWVer.Caption(), QStringLiteral("Professional Ver 5.0"));
    // Locked means two things: group buttons are seen but disabled, while the item buttons below
    // them are hidden.
    for (const menu::Group &g : menu::Groups) {
        EXPECT_FALSE(menu.Button(QLatin1String(g.name)).Enabled()) << g.name;
        EXPECT_TRUE(menu.Button(QLatin1String(g.name)).Visible()) << g.name;
    }
    for (const menu::Item &item : menu::Items)
        EXPECT_FALSE(menu.Button(QLatin1String(item.name)).Visible()) << item.name;
    // CmdGo is no entry of menu::Items, so hideall leaves it alone and the web site can be opened
    // without a login.
    EXPECT_TRUE(menu.CmdGo().Visible());
    EXPECT_TRUE(menu.txtUser_ID.Enabled());
}

// A desk killed while it saved a photo leaves it half done; the next start
// settles it before any window can save: the frame goes, and a photo put in
// place for a row that was never stored gives way to the earlier one.
TEST_F(StartupTest, StartUpSettlesThePhotosOfSavesThatWereKilled)
{
    WriteCompanyName(QStringLiteral("Orchid Labs"));
    MakeDatabase();
    UseImagesFolder();
    const QString folder = ImagesFolder();
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // A grabbed frame with no save begun for its number; start-up has to remove it.
    write(folder + QStringLiteral("/800101011111..grab.jpg"), "frame");
    // Must be there before Begin, as it is the photo that the broken-off save has to give back.
    write(PhotoFilePath(folder, QStringLiteral("800202022222")), "earlier");
    {
        // Stops a save halfway: the new photo is put in place, but no visitor row is stored for
        // 800202022222. At start-up VisitorStored finds no such number, so the save is undone
        // rather than finished.
        PendingPhoto photo;
        photo.Begin(folder, QStringLiteral("800202022222"));
        const QString grabbed = folder + QStringLiteral("/800202022222..grab.jpg");
        write(grabbed, "never stored");
        photo.PutInPlace(grabbed);
        photo.Leave();
    }
    TarroMenu menu;
    menu.Load();
    ASSERT_FALSE(menu.ProgramEnded());
    // Hidden files are listed too, so anything the settling left behind would show up here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("800202022222.jpg")});
    QFile photo(PhotoFilePath(folder, QStringLiteral("800202022222")));
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    // Both photos had the same file name, so only the bytes tell which one survived.
    EXPECT_EQ(photo.readAll(), QByteArray("earlier"));
}

TEST_F(StartupTest, ExitClosesTheConnection)
{
    WriteCompanyName(QStringLiteral("Orchid Labs"));
    MakeDatabase();
    TarroMenu menu;
    menu.Show();
    ASSERT_TRUE(DbConnection().IsOpen());
    // The click unloads the menu, and Form_Unload runs EndProgram, which lets go of the
    // connection.
    forms::testing::Click(menu.buttlogout);
    EXPECT_FALSE(menu.IsLoaded());
    EXPECT_TRUE(menu.ProgramEnded());
    EXPECT_FALSE(DbConnection().IsOpen());
}

// A modeless window with a recordset on the session's connection, as the
// capture setup window has; it notes whether the connection was still open
// when it closed.
class ModelessWithRecordset : public forms::Window {
public:
    // The result goes to a variable of the caller, because the window is gone by the time the test
    // looks. That variable must outlive the window.
    explicit ModelessWithRecordset(bool &closedOnOpenConnection)
        : forms::Window(QStringLiteral("Stage")), closedOnOpenConnection_(closedOnOpenConnection)
    {
    }

protected:
    void Form_Load() override { rows_.Open(QStringLiteral("SELECT * FROM Passwords"), DbConnection()); }
    void Form_Unload(int &) override
    {
        // Noted before Close, after which rows_ would no longer count as open.
        closedOnOpenConnection_ = rows_.IsOpen() && DbConnection().IsOpen();
        rows_.Close();
    }

private:
    bool &closedOnOpenConnection_;
    db::Recordset rows_;
};

TEST_F(StartupTest, AWindowWhoseLoadEndsTheProgramEndsItThroughTheMenu)
{
    WriteCompanyName(QStringLiteral("Orchid Labs"));
    MakeDatabase();
    // The menu opens windows by name from the catalog, so the real ones must be in it before the
    // clicks below.
    RegisterShellWindows();
    bool stageClosedOnOpenConnection = false;
    // The factory keeps a reference to the local flag, which is why the catalog is cleared before
    // the test returns.
    RegisterWindow(QStringLiteral("Stage"),
                   [&] { return std::make_unique<ModelessWithRecordset>(stageClosedOnOpenConnection); });
    ScriptedMessageBoxes expected({InjectedFailureBox()});
    TarroMenu menu;
    // The user's steps, once the program runs: log in, open the capture
    // setup, then the user accounts window, whose load fails and ends the
    // program.
    QTimer::singleShot(0, &menu, [&] {
        forms::testing::Type(menu.txtUser_ID, QStringLiteral("ADMIN"));
        // Moving the focus runs the password box's GotFocus, which looks up the account as it
        // would for a user at the keyboard.
        forms::testing::FocusTo(menu.txtuser_Password);
        forms::testing::Type(menu.txtuser_Password, AdminPassword);
        forms::testing::Click(menu.ButtLogin);
        forms::testing::Click(menu.Button(QStringLiteral("CmdHelp")));
        forms::testing::Click(menu.Button(QStringLiteral("CmdCamera")));
        forms::testing::Click(menu.Button(QStringLiteral("CmdUtilities")));
        // Set just before the last click, so that the login and the windows before it reach the
        // database undisturbed and the next call, the first one counted, fails.
        db::testing::FailNthCall fail(1);
        forms::testing::Click(menu.Button(QStringLiteral("CmdPassword")));
    });
    // Should the program not end, the test ends it rather than wait.
    QTimer::singleShot(30000, &menu, [] { QCoreApplication::exit(1); });
    // Run returns the event loop's exit code. The fallback timer exits with 1, so 0 also shows
    // that the program ended by itself.
    EXPECT_EQ(menu.Run(), 0);
    EXPECT_TRUE(menu.ProgramEnded());
    EXPECT_FALSE(menu.IsLoaded());
    // Holds only if the modeless window was unloaded before the session's connection went, the
    // order EndProgram has to keep.
    EXPECT_TRUE(stageClosedOnOpenConnection);
    EXPECT_FALSE(DbConnection().IsOpen());
    ClearWindowCatalog();
}

} // namespace
} // namespace desk::testing
