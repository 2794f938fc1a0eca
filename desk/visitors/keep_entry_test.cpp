// "On" during an entry, in every record window of the visitors: the entry is
// kept as typed, with "Please complete your entry!", "Off" selected again,
// the steps disabled and the focus on Save.

#include "desk/visitors/frm_pre_visitor_category.h"
#include "desk/visitors/frm_safety_training.h"
#include "desk/visitors/frm_visitor_profile.h"
#include "desk/visitors/visitor_test_people.h"

#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include <functional>
#include <memory>

namespace {

using desk::testing::Box;
using desk::visitors::testing::Alice;
using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::Type;

// A window with an entry under way: its buttons, its mode word and what its
// fields show.
class InEntry {
public:
    virtual ~InEntry() = default;
    virtual desk::RecordButtonFrame &Buttons() = 0;
    virtual QString Mode() const = 0;
    virtual QString Shown() const = 0;
};

template <class W>
class Opened : public InEntry {
public:
    using Fields = std::function<QString(const W &)>;

    // Opens the window from the menu, clicks New, types the key and leaves
    // the key box for next, so that the window's lookup has run.
    Opened(forms::ComboBox W::*key, const QString &typed, forms::TextBox W::*next, Fields shown)
        : shown_(std::move(shown))
    {
        window_.Show();
        Click(window_.cmdNew);
        Type(window_.*key, typed);
        FocusTo(window_.*next);
    }
    desk::RecordButtonFrame &Buttons() override { return window_; }
    QString Mode() const override { return window_.Mode(); }
    QString Shown() const override { return shown_(window_); }

private:
    W window_;
    Fields shown_;
};

class KeepEntryTest : public desk::testing::DeskTest {
protected:
    KeepEntryTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        DeskTest::SetUp();
        desk::visitors::testing::LogInClerk();
        UseImagesFolder();
        desk::visitors::testing::AddVisitors(true);
        desk::testing::VisitorCategoryRow("VISITOR", false).Set("Visitor_Desc", "General visitor").Insert();
    }
};

QString Join(std::initializer_list<QString> texts) { return QStringList(texts).join('|'); }

TEST_F(KeepEntryTest, OnDuringAnEntryKeepsItInEveryWindow)
{
    using Profile = desk::FrmVisitorProfile;
    using Category = desk::FrmPreVisitorCategory;
    using Training = desk::frmSafetyTraining;
    struct Case {
        const char *window;
        std::function<std::unique_ptr<InEntry>()> start;
        QString shown; // the entry as typed and looked up
        QString mode;
    };
    const Case cases[] = {
        {"Visitor Profile",
         [] {
             return std::make_unique<Opened<Profile>>(
                 &Profile::cboIdNo, QStringLiteral("A1"), &Profile::txtVisitorName, [](const Profile &w) {
                     return Join({w.cboIdNo.Text(), w.txtVisitorName.Text(), w.txtCompany.Text(), w.txtContact.Text()});
                 });
         },
         "A1|||", "NEW"},
        {"Visitor Category",
         [] {
             return std::make_unique<Opened<Category>>(&Category::cboCategory, QStringLiteral("GUEST"),
                                                       &Category::txtCatDesc, [](const Category &w) {
                                                           return Join({w.cboCategory.Text(), w.txtCatDesc.Text()});
                                                       });
         },
         "GUEST|", "NEW"},
        {"Safety Training",
         [] {
             return std::make_unique<
                 Opened<Training>>(&Training::cboIdNo, Alice, &Training::txtRemarks, [](const Training &w) {
                 return Join({w.cboIdNo.Text(), w.txtVisitorName.Text(), w.txtCompany.Text(), w.txtContactNo.Text()});
             });
         },
         Alice + "|Alice Sample|Sample Trading|555-0101", "New"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        const std::unique_ptr<InEntry> entry = c.start();
        desk::RecordButtonFrame &b = entry->Buttons();
        EXPECT_EQ(entry->Shown(), c.shown);
        const size_t before = boxes->Shown().size();
        boxes->Expect(Box("Please complete your entry!", forms::VbExclamation));
        b.OptionOn.SetValue(true);
        EXPECT_EQ(boxes->Shown().size(), before + 1);
        EXPECT_TRUE(b.OptionOff.Value());
        EXPECT_FALSE(b.OptionOn.Value());
        EXPECT_FALSE(b.cmdTop.Enabled());
        EXPECT_TRUE(b.cmdSave.HasFocus());
        EXPECT_EQ(entry->Mode(), c.mode);
        EXPECT_EQ(entry->Shown(), c.shown);
    }
}

} // namespace
