#include "desk/shell/frm_company.h"

#include "desk/common/handler_trap.h"
#include "desk/common/photo_files.h"
#include "desk/common/prompts.h"
#include "desk/common/settings_file.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"

namespace desk {

namespace {

struct FirstRunValue {
    const char *section;
    const char *key;
    const char *value;
};

// Every key but the company name, in the order the first run writes them.
constexpr FirstRunValue FirstRunValues[] = {
    {"ExchangeServerSetting", "Valid", "No"},
    {"ExchangeServerSetting", "Name", ""},
    {"MailServerSetting", "Valid", "No"},
    {"BreakTimeEntryTypeSetting", "Manual", "Yes"},
    {"BreakTimeDuration", "DurationHour", "0"},
    {"BreakTimeDuration", "DurationMin", "5"},
    {desk::ImagesFolderSection, desk::ImagesFolderKey, ""},
    {"ClockSetting", "CommLocation", ""},
    {"ClockSetting", "FileLocation", ""},
    {"ClockSetting", "TransLogLocation", ""},
    {"ClockSetting", "Manual", "Yes"},
};

} // namespace

QString GetCompanyName()
{
    return Trapped(QString(), [] {
        // A file of that name that is no settings file is said at once, and
        // read as failed: the desk does not ask for a name it cannot keep.
        if (const QString problem = IniFileProblem(); !problem.isEmpty()) {
            Warn(problem);
            return QStringLiteral("No");
        }
        QString name;
        if (!ReadIniValue(QStringLiteral("Company"), QStringLiteral("CompanyName"), name))
            return QStringLiteral("No");
        return name;
    });
}

FrmCompany::FrmCompany() : Window(QStringLiteral("frmCompany"))
{
    SetCaption(QStringLiteral("Company Name"));
    SetClientSize(5295, 1785);
    Frame1.Move(120, 0, 5055, 1695);
    txtCompanyName.Move(240, 480, 4590, 390);
    cmdOK.Move(3720, 1095, 1095, 400);
    cmdOK.Click = [this] { cmdOK_Click(); };
    // Enter in the name box takes the name, as OK does.
    SetDefaultButton(&cmdOK);
}

void FrmCompany::cmdOK_Click()
{
    const QString name = core::Trim(txtCompanyName.Text());
    if (name.isEmpty()) {
        Tell(QStringLiteral("Please key in your company name!"), QStringLiteral("Calvane 5.0"));
        return;
    }
    QList<IniEntry> entries{{QStringLiteral("Company"), QStringLiteral("CompanyName"), name}};
    for (const FirstRunValue &v : FirstRunValues)
        entries.append({QLatin1String(v.section), QLatin1String(v.key), QLatin1String(v.value)});
    // Every key or none: the next start asks again for a name not kept.
    if (const IniWrite written = WriteIniValues(entries); !written) {
        Warn(QStringLiteral("Failed to save the company name to the settings file.\n\n") + written.refusal);
        return;
    }
    Unload();
}

} // namespace desk
