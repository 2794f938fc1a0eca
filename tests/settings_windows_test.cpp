// Every window that keeps what was typed in the settings file, found by what
// it does: each window the menu opens, and the start-up's company window, is
// saved once with a value the file takes and once with one it refuses. A
// window whose save stores the first must store nothing of the second, stay
// open and say why.

#include "desk/app/desk_windows.h"
#include "desk/base/session.h"
#include "desk/common/settings_file.h"
#include "desk/common/window_catalog.h"
#include "desk/shell/frm_company.h"
#include "desk/shell/menu_table.h"
#include "desk/testing/desk_test.h"

#include "platform/core/codepage.h"
#include "platform/forms/buttons.h"
#include "platform/forms/testing.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <memory>

namespace desk::testing {
namespace {

// Answers as YesToEverything does and keeps what each box said.
class RecordedBoxes : public YesToEverything {
public:
    int Show(const QString &prompt, int buttonsAndIcon, const QString &title) override
    {
        said << prompt;
        return YesToEverything::Show(prompt, buttonsAndIcon, title);
    }
    QStringList said;
};

// A window to try, made anew for each save.
struct Member {
    QString name;
    std::function<std::unique_ptr<forms::Window>()> make;
};

class SettingsWindowsTest : public DeskTest {
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        RegisterDeskWindows();
        WriteCompanyName(QStringLiteral("Orchid Labs"));
        MakeDatabase();
        UseImagesFolder();
        CurrentSession().CurrentUserId = QStringLiteral("ADMIN");
        CurrentSession().CurrentUserLevel = QStringLiteral("1");
        // OK of a report window opens its preview, which keeps no setting.
        windows.On(QStringLiteral("ReportPreview"), [](forms::Window &) {});
    }
    void TearDown() override
    {
        ClearWindowCatalog();
        DeskTest::TearDown();
    }

    // Every window of the menu and the one the start-up shows on a first run.
    static std::vector<Member> Members()
    {
        std::vector<Member> members{{QStringLiteral("frmCompany"), [] { return std::make_unique<FrmCompany>(); }}};
        for (const menu::Item &item : menu::Items) {
            if (item.window && item.action == menu::Action::Modal && HasWindow(QLatin1String(item.window))) {
                const QString name = QLatin1String(item.window);
                members.push_back({name, [name] { return MakeWindow(name); }});
            }
        }
        return members;
    }

    QByteArray Settings() const
    {
        QFile file(IniFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void SetSettings(const QByteArray &bytes) const
    {
        QFile file(IniFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // What a save left: the settings file, whether the window is still open
    // and what the boxes said.
    struct Saved {
        QByteArray settings;
        bool open = false;
        QStringList said;
    };

    // Opens the window, picks option (none for -1), types a folder in text
    // into every box and presses each of its save buttons.
    Saved Save(const Member &member, int option, const QString &text)
    {
        RecordedBoxes recorded;
        std::unique_ptr<forms::Window> window = member.make();
        window->Show();
        std::vector<forms::OptionButton *> options;
        for (forms::Control *control : window->Controls()) {
            if (auto *choice = dynamic_cast<forms::OptionButton *>(control))
                options.push_back(choice);
        }
        if (option >= 0 && option < int(options.size()))
            options[std::size_t(option)]->SetValue(true);
        // A folder of its own in each box, so that no two boxes agree.
        int typed = 0;
        for (forms::Control *control : window->Controls()) {
            if (auto *box = dynamic_cast<forms::TextBox *>(control)) {
                const QString folder = text + QStringLiteral("/%1").arg(++typed);
                QDir().mkpath(folder);
                box->SetText(folder);
            }
        }
        static const QRegularExpression SaveButton(QStringLiteral("^cmd_?(ok|save)$"),
                                                   QRegularExpression::CaseInsensitiveOption);
        for (forms::Control *control : window->Controls()) {
            auto *button = dynamic_cast<forms::CommandButton *>(control);
            if (button && window->IsLoaded() && button->widget()->isVisible() && button->widget()->isEnabled() &&
                SaveButton.match(button->Name()).hasMatch())
                forms::testing::Click(*button);
        }
        Saved saved{Settings(), window->IsLoaded(), recorded.said};
        if (window->IsLoaded())
            window->Unload();
        return saved;
    }

    static int OptionCount(const Member &member)
    {
        YesToEverything answers;
        const std::unique_ptr<forms::Window> window = member.make();
        int count = 0;
        for (forms::Control *control : window->Controls())
            count += dynamic_cast<forms::OptionButton *>(control) != nullptr;
        return count;
    }

    forms::testing::ScriptedWindows windows;
};

TEST_F(SettingsWindowsTest, AValueTheSettingsFileRefusesIsSaidAndNothingOfTheSaveIsKept)
{
    // Folders, so that a window that wants an existing folder takes them.
    const QString taken = File(QStringLiteral("Lodz"));
    const QString refused = File(QStringLiteral("Łódź"));
    const QString reason = core::NotInAnsiMessage(QStringLiteral("Ł"));
    const QByteArray before = Settings();

    QStringList keepers;
    for (const Member &member : Members()) {
        for (int option = -1; option < OptionCount(member); ++option) {
            SCOPED_TRACE(member.name.toStdString() + " option " + std::to_string(option));
            SetSettings(before);
            const Saved good = Save(member, option, taken);
            SetSettings(before);
            const Saved bad = Save(member, option, refused);
            if (!good.settings.contains(core::ToAnsi(taken))) {
                // What was typed plays no part in the settings this save keeps.
                EXPECT_EQ(bad.settings, good.settings);
                continue;
            }
            keepers << member.name;
            EXPECT_EQ(bad.settings, before);
            EXPECT_TRUE(bad.open);
            EXPECT_TRUE(std::any_of(bad.said.begin(), bad.said.end(), [&](const QString &text) {
                return text.contains(reason);
            })) << bad.said.join(QStringLiteral(" | ")).toStdString();
        }
    }
    // Not a run that found nothing to try.
    EXPECT_FALSE(keepers.isEmpty());
}

} // namespace
} // namespace desk::testing
