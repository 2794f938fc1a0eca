// The search group "Searched By:" of the Visitor Registration tab.

#include "desk/registration/visits/registration_tab.h"

#include "desk/records/visit_records.h"
#include "desk/registration/frm_registration.h"
#include "desk/registration/tab_support.h"

#include "desk/base/session.h"
#include "desk/common/handler_trap.h"
#include "desk/common/pending_entry.h"
#include "desk/common/photo_files.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/forms/msgbox.h"

namespace desk::registration {

void RegistrationTab::NavigationOff()
{
    if (RegOptionOn.Value()) {
        RegOptionOff.SetValue(true);
        RegOptionOn.SetValue(false);
    }
}

// A pending check-in, correction, deletion or check-out is kept: the search
// is refused and the focus goes back to Save, so that a Tab key too many or
// a stray click does not throw away what was typed.
void RegistrationTab::TxtReg_SearchType_GotFocus()
{
    Trapped([&] {
        if (window_.TABSMSENTRY.Tab() == 0 &&
            KeepEntryFromSearch(CmdSaveReg,
                                QStringLiteral("Search And Registration cannot be performed at the same time!")))
            return;
        NavigationOff();
        CloseRecordsets();
    });
}

void RegistrationTab::TxtReg_SearchType_KeyPress(int &keyAscii)
{
    static const QString passes = QStringLiteral("INCinc");
    if (keyAscii != 8 && !(keyAscii > 0 && keyAscii < 128 && passes.contains(QChar(keyAscii))))
        keyAscii = 0;
}

void RegistrationTab::TxtReg_SearchType_LostFocus()
{
    Trapped([&] {
        ComboReg_Search.Clear();
        ComboReg_Search.SetText(QString());
        const std::optional<records::SearchKey> key = records::SearchKeyOf(TxtReg_SearchType.Text());
        if (!key)
            return;
        CloseRecordsets();
        records::OpenRegistrations(rsReg, DbConnection());
        for (const QString &entry : records::SearchList(DbConnection(), *key))
            ComboReg_Search.AddItem(entry);
        searchKey_ = key;
    });
}

// The value goes to the search as a parameter: a name or company with an
// apostrophe, as the check-in stores and the list offers it, is searched
// like any other.
void RegistrationTab::ComboReg_Search_LostFocus()
{
    Trapped([&] {
        if (Mode() == RecordMode::New && rsReg.IsOpen() && !rsReg.Eof())
            Refuse(QStringLiteral("Record already Exist."), ComboReg_Id);
    });
}

void RegistrationTab::CmdReg_Search_Click()
{
    Trapped([&] {
        if (core::Trim(TxtReg_SearchType.Text()).isEmpty())
            return Refuse(QStringLiteral("Search Type Cannot be Blank!"), TxtReg_SearchType);
        const QString value = ComboReg_Search.Text();
        if (core::Trim(value).isEmpty())
            return Refuse(QStringLiteral("Please Enter Value!"), ComboReg_Search);
        Mode() = RecordMode::Search;
        cmdbuttonReg();
        if (!searchKey_ || !rsReg.IsOpen()) {
            Warn(CancelledOperationMessage);
            Mode() = RecordMode::Save;
            V_Image.SetVisible(true);
            V_Video.SetVisible(false);
            cmdbuttonReg();
        } else if (const std::optional<QString> id = FindOnSite(DbConnection(), *searchKey_, value)) {
            FilterOn(rsReg, QStringLiteral("Id"), *id);
            CmdRecapture.SetEnabled(true);
            RegRetrieveData();
            ShowPhoto(V_Image, V_Video, ComboReg_Id.Text(), QString());
            ComboReg_Id.SetText(*id);
        } else {
            // Nobody on site answers to it: a plain message, not an error.
            Warn(QStringLiteral("Record Does Not Exist."));
        }
        Mode() = RecordMode::Search;
        TxtReg_SearchType.SetText(QString());
        ComboReg_Search.SetText(QString());
        ComboReg_Search.Clear();
        RegOptionOn.SetValue(false);
        RegOptionOff.SetValue(true);
        Regnavigationdisable();
        RegOptionOff.SetFocus();
    });
}

} // namespace desk::registration
