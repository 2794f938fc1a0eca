#include "desk/shell/tarro_menu.h"

#include "desk/records/account_records.h"

#include "desk/base/pass_over.h"
#include "desk/base/session.h"
#include "desk/common/break_settings.h"
#include "desk/common/handler_trap.h"
#include "desk/common/password_encoding.h"
#include "desk/common/pending_photo.h"
#include "desk/common/photo_files.h"
#include "desk/common/program_end.h"
#include "desk/common/prompts.h"
#include "desk/common/window_catalog.h"
#include "desk/shell/frm_company.h"
#include "desk/shell/menu_table.h"
#include "desk/shell/overstay_report.h"

#include "platform/core/clock.h"
#include "platform/core/files.h"
#include "platform/core/program_folder.h"
#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/crypto/password_limit.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/forms/help.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/show.h"

#include <QCoreApplication>
#include <QDesktopServices>

#include <optional>

namespace desk {

namespace {

const QString LoginCaption = QStringLiteral("&Login");
const QString LoggedInCaption = QStringLiteral("&Login As Different User");
const QString WebSite = QStringLiteral("https://www.nuvaris.example/");

// The login box takes every password whole, and more: a longer one typed is
// then refused as wrong, never cut to one that matches.
constexpr int LoginPasswordLength = 20;
static_assert(LoginPasswordLength > crypto::LongestPassword);

// Messages for a failure while the program comes up, by error number. The
// error's own description follows the text, so that the box says what
// actually happened (server unreachable, password missing, file not found).
void ReportStartupError(const core::RuntimeError &e)
{
    const auto withDescription = [&e](const QString &text) {
        return e.Description().isEmpty() ? text : text + QStringLiteral("\n\n") + e.Description();
    };
    switch (e.Number()) {
    case core::errors::Unspecified:
        Warn(withDescription(QStringLiteral("Please check your connection UDL setup")));
        break;
    case core::errors::ErrorsOccurred:
        Warn(withDescription(QStringLiteral("Database corrupted, please call your administrator")));
        break;
    default: forms::ShowError(e);
    }
}

const menu::Group *FindGroup(const QString &name)
{
    for (const menu::Group &group : menu::Groups)
        if (name == QLatin1String(group.name))
            return &group;
    return nullptr;
}

const menu::ListAction *FindListAction(const QString &name)
{
    for (const menu::ListAction &action : menu::ListActions)
        if (name == QLatin1String(action.button))
            return &action;
    return nullptr;
}

// What the login area needs of an account row, read out at once: the
// handlers that use it move the focus, and the password box's GotFocus
// reads the row anew, so no recordset is kept across them.
struct Account {
    QString userId;
    QString name;
    QString level;
    core::Value storedPassword;
};

// The account of userId, of a level that may log in to the desk.
std::optional<Account> FindAccount(const QString &userId)
{
    db::Recordset row;
    records::OpenLoginAccount(row, DbConnection(), userId);
    if (row.Eof())
        return std::nullopt;
    return Account{row.Field(QStringLiteral("user_id")).ToString(), row.Field(QStringLiteral("user_name")).ToString(),
                   row.Field(QStringLiteral("user_level")).ToString(), row.Field(QStringLiteral("user_Password"))};
}

// An account kept in the reversible digit form takes the hashed form of the
// password its owner has just proved. When the rewrite fails the old form
// stays, still good for the next login, and this login goes on.
void RehashPassword(const Account &account, const QString &typed)
{
    Trapped([&] { records::StorePassword(DbConnection(), account.userId, HashPassword(typed)); });
}

} // namespace

std::vector<QString> menu::ItemsShown(const Group &group, const QString &level)
{
    const bool utilities = QLatin1String(group.name) == QLatin1String("CmdUtilities");
    std::vector<QString> shown;
    for (const char *name : group.items) {
        const Item *item = FindItem(name);
        if (!item)
            continue;
        if (!item->levelOneOnly || (utilities ? level == QLatin1String("1") : level != QLatin1String("2")))
            shown.push_back(QLatin1String(name));
    }
    return shown;
}

TarroMenu::TarroMenu()
    : Window(QStringLiteral("tarroMenu")), OpenBrowser([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    SetCaption(QStringLiteral("Nuvaris : Calvane - Professional "));
    SetClientSize(10980, 8235);
    LayOut();
}

TarroMenu::~TarroMenu() = default;

void TarroMenu::LayOut()
{
    lblZWVer.Move(2640, 600, 2400, 300);
    Label7.Move(240, 2310, 1860, 450);
    lblUserId.Move(240, 2910, 1150, 420);
    txtUser_ID.Move(1440, 2910, 1905, 420);
    txtUser_ID.SetMaxLength(10);
    lblPassword.Move(240, 3420, 1150, 405);
    txtuser_Password.Move(1440, 3420, 1905, 405);
    txtuser_Password.SetMaxLength(LoginPasswordLength);
    txtuser_Password.SetPasswordChar(QStringLiteral("*"));
    lblName.Move(240, 3960, 1150, 420);
    txtuser_name.Move(1440, 3960, 1890, 420);
    txtuser_name.SetLocked(true);
    txtuser_name.SetTabStop(false);
    lblLevel.Move(240, 4440, 1150, 420);
    txtuser_Level.Move(1440, 4440, 345, 420);
    txtuser_Level.SetLocked(true);
    txtuser_Level.SetTabStop(false);
    ButtLogin.Move(240, 5160, 2925, 615);
    buttlogout.Move(240, 5940, 2925, 615);
    // Its place reaches under the Reports list's last button, and it ends at
    // the window's edge.
    Label8.Move(9450, 7650, 1530, 300);
    lblMenu.Move(3720, 1320, 1200, 400);
    lblWebsite.Move(6930, 7950, 2900, 225);
    lblWebsite.SetCaption(QStringLiteral("Website: ") + WebSite);

    ButtLogin.Click = [this] { ButtLogin_Click(); };
    buttlogout.Click = [this] { buttlogout_Click(); };
    txtuser_Password.KeyPress = [this](int &key) { txtuser_Password_KeyPress(key); };
    txtuser_Password.GotFocus = [this] { txtuser_Password_GotFocus(); };
    txtUser_ID.LostFocus = [this] { txtUser_ID_LostFocus(); };
    Label8.Click = [] { forms::ShowHelp(); };

    auto add = [this](const char *name, const char *caption, int left, int top, int height) {
        auto button = std::make_unique<forms::CommandButton>(*this, QLatin1String(name), QLatin1String(caption));
        button->Move(left, top, menu::ButtonWidth, height);
        byName_[button->Name()] = button.get();
        buttons_.push_back(std::move(button));
        return buttons_.back().get();
    };
    for (const menu::Group &group : menu::Groups) {
        auto *button = add(group.name, group.caption, group.left, menu::GroupRowTop, menu::ButtonHeight);
        const QString name = button->Name();
        button->Click = [this, name] { Group_Click(name); };
    }
    for (const menu::Item &item : menu::Items) {
        auto *button = add(item.name, item.caption, item.left, item.top, item.height);
        if (item.action == menu::Action::InPlace) {
            const QString name = button->Name();
            button->Click = [this, name] { ListButton_Click(name); };
        } else {
            button->Click = [this, &item] { Item_Click(item); };
        }
    }
    cmdGo_ = std::make_unique<forms::CommandButton>(*this, QStringLiteral("CmdGo"), QStringLiteral("Go To"));
    cmdGo_->Move(9870, 7950, 825, 225);
    cmdGo_->Click = [this] { OpenBrowser(QUrl(WebSite)); };
    // Above the buttons made after it, so that the Reports list's Close
    // leaves its first letters readable.
    Label8.widget()->raise();
}

forms::CommandButton &TarroMenu::Button(const QString &name) const
{
    auto it = byName_.find(name);
    if (it == byName_.end())
        throw core::RuntimeError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(name));
    return *it->second;
}

// --- start-up and end ---------------------------------------------------

void TarroMenu::Form_Load()
{
    OnError(
        [&] {
            if (GetCompanyName().isEmpty()) {
                FrmCompany company;
                forms::ShowModal(company);
            }
            lblZWVer.SetCaption(QStringLiteral("Professional Ver 5.0"));
            const QString udl = core::ProgramFile(QStringLiteral("zw.udl"));
            if (!core::FileExists(udl)) {
                Warn(QStringLiteral("Database connection file corrupted or missing. Please contact your system "
                                    "administator."));
                return EndProgram();
            }
            DbConnection().Open(QStringLiteral("file Name=") + udl);
            SettleKilledPhotoSaves();
            hideall();
        },
        [&](const core::RuntimeError &e) {
            ReportStartupError(e);
            EndProgram();
        });
}

// Photos that desks killed on their way through a save left half done are
// finished or undone before any window can save. A folder that cannot be
// read now is settled again, number by number, before each photo save, so
// the start goes on.
void TarroMenu::SettleKilledPhotoSaves()
{
    PassOver([&] { SettlePendingPhotos([](const QString &number) { return VisitorStored(DbConnection(), number); }); });
}

int TarroMenu::Run()
{
    int status = 0;
    Load();
    if (!programEnded_) {
        Show();
        txtUser_ID.SetFocus();
        status = QCoreApplication::exec();
    }
    Unload();
    return status;
}

// The one end step, whichever way out was taken. Each step runs whatever
// the one before did. Modeless windows go before the session: their
// recordsets borrow its connection, which must go before the application
// object.
void TarroMenu::EndProgram()
{
    programEnded_ = true;
    desk::EndProgram();
}

void TarroMenu::Form_Unload(int &) { EndProgram(); }

void TarroMenu::buttlogout_Click() { Unload(); }

// --- the locked state ----------------------------------------------------

void TarroMenu::SetGroupsEnabled(bool enabled)
{
    for (const menu::Group &group : menu::Groups)
        Button(QLatin1String(group.name)).SetEnabled(enabled);
}

void TarroMenu::ShowAll(std::span<const char *const> names, bool visible)
{
    for (const char *name : names)
        Button(QLatin1String(name)).SetVisible(visible);
}

void TarroMenu::hideall()
{
    SetGroupsEnabled(false);
    for (const menu::Item &item : menu::Items)
        Button(QLatin1String(item.name)).SetVisible(false);
    Hidereportlevel2();
}

void TarroMenu::Hidereportlevel2() { ShowAll(menu::RegReportsList, false); }

void TarroMenu::hidereport() { ShowAll(menu::ReportsList, false); }

void TarroMenu::hideutil() { ShowAll(menu::UtilitiesItems, false); }

// --- login and logout ----------------------------------------------------

void TarroMenu::ButtLogin_Click()
{
    Trapped([&] {
        CurrentSession().CurrentUserId = txtUser_ID.Text();
        if (ButtLogin.Caption() == LoggedInCaption)
            Logout();
        else
            Login();
    });
}

void TarroMenu::Login()
{
    const std::optional<Account> account = FindAccount(txtUser_ID.Text());
    if (!account) {
        Refuse(QStringLiteral("Incorrect User Id"), txtUser_ID);
        return;
    }
    txtuser_Level.SetText(account->level);
    const QString typed = txtuser_Password.Text();
    // An account without a stored password opens to nobody, not to an
    // empty box.
    if (account->storedPassword.ToString().isEmpty() || !PasswordMatches(typed, account->storedPassword)) {
        Warn(QStringLiteral("Invalid Password!"));
        txtuser_Password.SelectAll();
        txtuser_Password.SetFocus();
        return;
    }
    if (!IsHashedForm(account->storedPassword.ToString()))
        RehashPassword(*account, typed);
    SetGroupsEnabled(true);
    // Disabling the box that has the focus moves the focus on, and with it
    // runs the password box's GotFocus: nothing below rests on what that
    // handler touches.
    txtUser_ID.SetEnabled(false);
    txtuser_Password.SetEnabled(false);
    ButtLogin.SetCaption(LoggedInCaption);
    CurrentSession().CurrentUserLevel = account->level;
    ShowOverstayReport();
    Button(QStringLiteral("CmdRegistration")).SetFocus();
}

void TarroMenu::ShowOverstayReport()
{
    db::Recordset overstay;
    OpenOverstay(overstay, DbConnection(), core::Today());
    if (overstay.RecordCount() > 0)
        ShowOverstay(overstay, this);
}

void TarroMenu::Logout()
{
    hideall();
    SetGroupsEnabled(false);
    txtUser_ID.SetText(QString());
    txtuser_Password.SetText(QString());
    txtUser_ID.SetEnabled(true);
    txtuser_Password.SetEnabled(true);
    txtuser_Level.SetText(QString());
    txtuser_name.SetText(QString());
    CurrentSession().CurrentUserLevel.clear();
    ButtLogin.SetCaption(LoginCaption);
    txtUser_ID.SetFocus();
}

void TarroMenu::txtuser_Password_KeyPress(int &keyAscii)
{
    if (keyAscii == 13) {
        keyAscii = 0;
        ButtLogin_Click();
    }
}

void TarroMenu::txtuser_Password_GotFocus()
{
    Trapped([&] {
        if (const std::optional<Account> account = FindAccount(txtUser_ID.Text())) {
            txtuser_Level.SetText(account->level);
            txtuser_name.SetText(account->name);
            CurrentSession().CurrentUserLevel = account->level;
        } else {
            Refuse(QStringLiteral("Invalid User Id"), txtUser_ID);
        }
    });
}

void TarroMenu::txtUser_ID_LostFocus()
{
    OnError(
        [&] {
            if (txtUser_ID.Text().contains(QLatin1Char('\''))) {
                Refuse(QStringLiteral("System will not allow ' in the entry!"), txtUser_ID);
            }
        },
        [&](const core::RuntimeError &) { Refuse(QStringLiteral("Invalid Entry!"), txtUser_ID); });
}

// --- the menu --------------------------------------------------------------

void TarroMenu::Group_Click(const QString &groupName)
{
    for (const menu::Item &item : menu::Items)
        Button(QLatin1String(item.name)).SetVisible(false);
    Button(QStringLiteral("CmdReport")).SetTop(menu::ReportButtonTop);

    const menu::Group *group = FindGroup(groupName);
    if (!group)
        return;
    const QString level = core::Trim(CurrentSession().CurrentUserLevel);
    for (const QString &name : menu::ItemsShown(*group, level))
        Button(name).SetVisible(true);
    if (groupName == QLatin1String("CmdUtilities") && level == QLatin1String("1")) {
        Button(QStringLiteral("CmdArch")).SetTop(3675);
        Button(QStringLiteral("CmdRestoreArch")).SetTop(4125);
    }
    forms::CommandButton &first = Button(QLatin1String(group->items.front()));
    if (first.CanFocus())
        first.SetFocus();
}

void TarroMenu::ListButton_Click(const QString &name)
{
    const menu::ListAction *action = FindListAction(name);
    if (!action)
        return;
    ShowAll(action->hides, false);
    ShowAll(action->shows, true);
    for (const menu::Move &move : action->moves)
        Button(QLatin1String(move.name)).SetTop(move.top);
}

bool TarroMenu::ImagesFolderReady()
{
    QString path;
    if (!ReadImagesFolder(path) || core::Trim(path).isEmpty()) {
        Warn(QStringLiteral("Failed to get image folder path."));
        return false;
    }
    if (!core::FolderExists(path)) {
        Warn(QStringLiteral("Image folder does not exist."));
        return false;
    }
    return true;
}

void TarroMenu::Item_Click(const menu::Item &item)
{
    // A window that fails to come up reports here; the menu stays usable.
    Trapped([&] {
        switch (item.precheck) {
        case menu::Precheck::ImagesFolder:
            if (!ImagesFolderReady())
                return;
            break;
        case menu::Precheck::EntryType: OpenModal(EmployeeTrackingWindow(), this); return;
        case menu::Precheck::None: break;
        }
        if (item.action == menu::Action::Modeless)
            OpenModeless(QLatin1String(item.window));
        else
            OpenModal(QLatin1String(item.window), this);
    });
}

} // namespace desk
