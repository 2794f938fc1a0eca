#pragma once

// The start-up window: the login area on the left, the main menu on the
// right. Its load brings the program up; its unload ends it.

#include "platform/forms/buttons.h"
#include "platform/forms/label.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace desk {

namespace menu {
struct Group;
struct Item;

// The items of group that a user of level (trimmed) sees, in order: Setup
// withholds its level-1 items from level 2, Utilities offers its level-1
// items to level 1 alone. A name the item table lacks is shown nowhere.
std::vector<QString> ItemsShown(const Group &group, const QString &level);
}

class TarroMenu : public forms::Window {
public:
    TarroMenu();
    ~TarroMenu() override;

    forms::Label lblZWVer{*this, QStringLiteral("lblZWVer"), QStringLiteral("Professional Ver X.X")};

    // Login area, in tab order.
    forms::Label Label7{*this, QStringLiteral("Label7"), QStringLiteral("User Login")};
    forms::Label lblUserId{*this, QStringLiteral("lblUserId"), QStringLiteral("User ID:")};
    forms::TextBox txtUser_ID{*this, QStringLiteral("txtUser_ID")};
    forms::Label lblPassword{*this, QStringLiteral("lblPassword"), QStringLiteral("Password:")};
    forms::TextBox txtuser_Password{*this, QStringLiteral("txtuser_Password")};
    forms::Label lblName{*this, QStringLiteral("lblName"), QStringLiteral("Name:")};
    forms::TextBox txtuser_name{*this, QStringLiteral("txtuser_name")};
    forms::Label lblLevel{*this, QStringLiteral("lblLevel"), QStringLiteral("Level:")};
    forms::TextBox txtuser_Level{*this, QStringLiteral("txtuser_Level")};
    forms::CommandButton ButtLogin{*this, QStringLiteral("ButtLogin"), QStringLiteral("&Login")};
    forms::CommandButton buttlogout{*this, QStringLiteral("buttlogout"), QStringLiteral("&Exit")};
    forms::Label Label8{*this, QStringLiteral("Label8"), QStringLiteral("Press <F1> For Help")};
    forms::Label lblMenu{*this, QStringLiteral("lblMenu"), QStringLiteral("Menu")};
    forms::Label lblWebsite{*this, QStringLiteral("lblWebsite")};

    // The six group buttons and the fifty-six item buttons, by name.
    forms::CommandButton &Button(const QString &name) const;
    forms::CommandButton &CmdGo() const { return *cmdGo_; }

    // Brings the program up, runs it until it ends and returns the exit
    // status. However it ends (Exit, the close box, a window that stops the
    // event loop, a start-up error), it ends through this window's unload.
    int Run();

    // True once the program has ended: by the unload, or by the load when
    // there is no data link file or the database could not be opened (the
    // window is then never shown).
    bool ProgramEnded() const { return programEnded_; }

    // Opens the maker's web site; replaceable so that tests open nothing.
    std::function<void(const QUrl &)> OpenBrowser;

    void hideall();
    void Hidereportlevel2();
    void hidereport();
    void hideutil();

protected:
    void Form_Load() override;
    void Form_Unload(int &cancel) override;

private:
    void LayOut();
    void EndProgram();
    void SettleKilledPhotoSaves();

    void ButtLogin_Click();
    void buttlogout_Click();
    void txtuser_Password_KeyPress(int &keyAscii);
    void txtuser_Password_GotFocus();
    void txtUser_ID_LostFocus();
    void Login();
    void Logout();
    void ShowOverstayReport();

    void Group_Click(const QString &group);
    void ListButton_Click(const QString &button);
    void Item_Click(const menu::Item &item);
    bool ImagesFolderReady();
    void SetGroupsEnabled(bool enabled);
    void ShowAll(std::span<const char *const> names, bool visible);

    std::vector<std::unique_ptr<forms::CommandButton>> buttons_;
    std::map<QString, forms::CommandButton *> byName_;
    std::unique_ptr<forms::CommandButton> cmdGo_;
    bool programEnded_ = false;
};

} // namespace desk
