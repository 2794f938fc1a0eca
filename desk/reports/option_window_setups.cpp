// The key tables, listings and bindings of the ten report option windows.

#include "desk/reports/option_window_setup.h"

namespace desk::reports {

namespace {

// Key whose range is given by the two value lists; CheckChoices then tests valueFrom and valueTo.
KeyEntry TextKey(const QString &text, const QString &design) { return {text, false, design}; }

// Key whose range is given by the two days. The flag reaches CheckChoices as Choices::dateKey and
// the query as the run's dateKey.
KeyEntry DateKey(const QString &text, const QString &design) { return {text, true, design}; }

// Builds the control names from a stem: "Badge" gives ComboBadgeFrom, lblBadgefrom, ComboBadgeTo
// and lblBadgeto, with a capital in the combo names and none in the label names. The values follow
// the member order of ControlNames, so reordering that struct would silently swap names. The last
// two, the labels of the date pickers, stay empty unless the caller sets them.
ControlNames NamesOf(const QString &stem, const QString &keyCombo, const QString &cancel = QStringLiteral("CmdCancel"))
{
    return {keyCombo,
            QStringLiteral("Combo%1From").arg(stem),
            QStringLiteral("lbl%1from").arg(stem),
            QStringLiteral("Combo%1To").arg(stem),
            QStringLiteral("lbl%1to").arg(stem),
            cancel,
            {},
            {}};
}

} // namespace

OptionWindowSetup BadgeWindow()
{
    OptionWindowSetup s;
    s.name = QStringLiteral("Frmbadge");
    s.caption = QStringLiteral("Badge Report");
    s.checks = Checks::Key;
    s.names = NamesOf(QStringLiteral("Badge"), QStringLiteral("badgecombo"));
    // The order matters: report_query.cpp passes on a key's index in this vector, not its text, so
    // each entry must stand where the listing has the same key. Swapping two entries here would
    // sort or filter by the wrong column without any error.
    s.keys = {TextKey(QStringLiteral("Badge Number"), QStringLiteral("BadgeNumber")),
              TextKey(QStringLiteral("Badge Description"), QStringLiteral("BadgeDesc"))};
    s.listing = records::BadgeListing();
    // Each pair is a text box of the design and a column of the listing's rows. The third member
    // is left at its default of true, which binds the box under every key.
    s.bindings = {{QStringLiteral("txtbadge_no"), QStringLiteral("badge_no")},
                  {QStringLiteral("txtbadge_desc"), QStringLiteral("badge_Desc")},
                  {QStringLiteral("txtbadge_date"), QStringLiteral("badge_date")}};
    return s;
}

OptionWindowSetup DeptWindow()
{
    OptionWindowSetup s;
    s.name = QStringLiteral("Frmdept");
    s.caption = QStringLiteral("Department Report");
    s.checks = Checks::Key;
    // The cancel button of this window is named Command1, so the default CmdCancel is replaced.
    s.names = NamesOf(QStringLiteral("Dept"), QStringLiteral("deptcombo"), QStringLiteral("Command1"));
    s.keys = {TextKey(QStringLiteral("Department Code"), QStringLiteral("DeptAll")),
              TextKey(QStringLiteral("Department Description"), QStringLiteral("DeptDesc"))};
    s.listing = records::DeptListing();
    s.bindings = {{QStringLiteral("txtdept_code"), QStringLiteral("dept_code")},
                  {QStringLiteral("txtdept_desc"), QStringLiteral("dept_Desc")},
                  {QStringLiteral("txtdept_date"), QStringLiteral("dept_date")}};
    return s;
}

// One setup for two windows: used picks the name, the caption and the listing, while keys, designs
// and bindings are the same for both. A change to a binding therefore affects both reports.
OptionWindowSetup AppointmentWindow(bool used)
{
    OptionWindowSetup s;
    s.name = used ? QStringLiteral("FrmAppN") : QStringLiteral("FrmApp");
    s.caption = used ? QStringLiteral("Appointment History Report ") : QStringLiteral("Appointment Report");
    // KeyOrDate is needed because the last key below is a date key; under Checks::Key its reversed
    // days would go unnoticed and the empty value lists would be refused.
    s.checks = Checks::KeyOrDate;
    s.names = NamesOf(QStringLiteral("App"), QStringLiteral("Appcombo"));
    s.keys = {TextKey(QStringLiteral("Name"), QStringLiteral("AppName")),
              TextKey(QStringLiteral("Company"), QStringLiteral("AppCompany")),
              DateKey(QStringLiteral("Date Appointment"), QStringLiteral("AppDate"))};
    s.listing = records::AppointmentListing(used);
    s.bindings = {{QStringLiteral("txtname"), QStringLiteral("Name")},
                  {QStringLiteral("txtcompany"), QStringLiteral("Company")},
                  {QStringLiteral("txtcontact"), QStringLiteral("Contact")},
                  {QStringLiteral("txtdate"), QStringLiteral("DateIn")},
                  {QStringLiteral("txttime"), QStringLiteral("TimeIn")},
                  {QStringLiteral("txtpurpose"), QStringLiteral("Purpose")},
                  {QStringLiteral("txtkeyedby"), QStringLiteral("KeyedBy")},
                  {QStringLiteral("txtPerson"), QStringLiteral("PersonToVisit")},
                  {QStringLiteral("txtRemark"), QStringLiteral("ApmtRemark")}};
    // Replaces the default of true, which the other setups in this file keep.
    s.previewOwned = false;
    return s;
}

// One setup for two windows that differ in name, caption, listing and designs. The trailing N
// marks the list that is not released, whereas in AppointmentWindow it marks the used one, so the
// letter cannot be carried over from one pair to the other.
OptionWindowSetup BlackListWindow(bool released)
{
    OptionWindowSetup s;
    s.name = released ? QStringLiteral("FrmblackListed") : QStringLiteral("FrmblackListedN");
    s.caption = released ? QStringLiteral("Black-Listed History Report") : QStringLiteral("Black-Listed Report");
    s.checks = Checks::KeyOrDate;
    s.names = NamesOf(QStringLiteral("Black"), QStringLiteral("Blackcombo"));
    // Added to every design name: the Company key prints with BlackCompany when released and with
    // BlackCompanyN otherwise. A new key needs a design under both names.
    const QString suffix = released ? QString() : QStringLiteral("N");
    s.keys = {TextKey(QStringLiteral("Identification Number"), QStringLiteral("BlackId") + suffix),
              TextKey(QStringLiteral("Name"), QStringLiteral("BlackName") + suffix),
              TextKey(QStringLiteral("Company"), QStringLiteral("BlackCompany") + suffix),
              DateKey(QStringLiteral("Date"), QStringLiteral("BlackDate") + suffix)};
    s.listing = records::BlackListListing(released);
    // Only the last box, txtkeyedby, is left unbound under the date key.
    s.bindings = {{QStringLiteral("txtid"), QStringLiteral("id")},
                  {QStringLiteral("txtname"), QStringLiteral("Name")},
                  {QStringLiteral("txtcompany"), QStringLiteral("Company")},
                  {QStringLiteral("txtcontact"), QStringLiteral("Contact")},
                  {QStringLiteral("txtdate"), QStringLiteral("dateblk")},
                  {QStringLiteral("txttime"), QStringLiteral("timeblk")},
                  {QStringLiteral("txtaction"), QStringLiteral("action")},
                  {QStringLiteral("txtkeyedby"), QStringLiteral("KeyedBy"), false}};
    // Moves only the earliest start day; earliestTo keeps the 1900 default.
    s.earliestFrom = QDate(2000, 1, 1);
    return s;
}

// One setup for three windows. In has its own designs, column names and no leaving details; Out
// and Exceptional share designs and bindings and differ in name, caption, listing and the text of
// the exceptional label.
OptionWindowSetup RegistrationWindow(RegistrationList list)
{
    const bool in = list == RegistrationList::In;
    OptionWindowSetup s;
    s.name = in                              ? QStringLiteral("FrmRegIn")
             : list == RegistrationList::Out ? QStringLiteral("FrmReg")
                                             : QStringLiteral("FrmRegex");
    s.caption = in                              ? QStringLiteral("Registration In Report")
                : list == RegistrationList::Out ? QStringLiteral("Registration Out Report")
                                                : QStringLiteral("Registration Out (Exceptional) Report");
    // The days are checked whether or not a range is chosen, and a key is required only with one.
    // That is why this setup also needs noKey below.
    s.checks = Checks::Registration;
    s.names = NamesOf(QStringLiteral("Reg"), QStringLiteral("Regcombo"));
    s.names.dayFromLabel = QStringLiteral("lblDateFrom");
    s.names.dayToLabel = QStringLiteral("lblDateTo");

    const QString sfx = in ? QStringLiteral("In") : QString();
    // Appends the suffix to the design but not to the key text, so "Name" prints with RegNameIn
    // for the In list and with RegName for the other two. The captures are by reference, which
    // holds because the lambda is used only within this function.
    const auto key = [&](const QString &text, const QString &design) { return TextKey(text, design + sfx); };
    s.keys = {key(QStringLiteral("Identification Number"), QStringLiteral("RegId")),
              key(QStringLiteral("Badge Number"), QStringLiteral("RegBadge")),
              key(QStringLiteral("Car Number"), QStringLiteral("RegCarNo")),
              key(QStringLiteral("Company"), QStringLiteral("RegCompany")),
              key(QStringLiteral("Department Code"), QStringLiteral("RegDept")),
              key(QStringLiteral("Name"), QStringLiteral("RegName"))};
    // Kept apart from keys so that it takes no index in the listing. The design's own name already
    // ends in In, so the In list uses RegDateInIn and the other two RegDateIn; the ending alone
    // does not tell the lists apart.
    s.noKey = TextKey({}, QStringLiteral("RegDateIn") + sfx);
    s.listing = records::RegistrationListing(list);

    // Box names are the same for all three lists, but company and contact come from differently
    // named columns in the In list.
    s.bindings = {{QStringLiteral("txtid"), QStringLiteral("id")},
                  {QStringLiteral("txtname"), QStringLiteral("Name")},
                  {QStringLiteral("txtcompany"), in ? QStringLiteral("Company") : QStringLiteral("CompanyName")},
                  {QStringLiteral("txtcontact"), in ? QStringLiteral("Contact") : QStringLiteral("ContactNo")},
                  {QStringLiteral("txtdateIn"), QStringLiteral("DateIn")},
                  {QStringLiteral("txttimeIn"), QStringLiteral("TimeIn")},
                  {QStringLiteral("txtdept"), QStringLiteral("dept")},
                  {QStringLiteral("txtbadge"), QStringLiteral("badge")},
                  {QStringLiteral("txtcarno"), QStringLiteral("carno")},
                  {QStringLiteral("txtpurpose"), QStringLiteral("Purpose")},
                  {QStringLiteral("txtkeyedby"), QStringLiteral("KeyedBy")},
                  {QStringLiteral("txtcategory"), QStringLiteral("cat")}};
    // The boxes for leaving are bound only for the two out lists, after the shared ones.
    if (!in) {
        s.bindings.push_back({QStringLiteral("txtdateOut"), QStringLiteral("DateOut")});
        s.bindings.push_back({QStringLiteral("txttimeOut"), QStringLiteral("TimeOut")});
        s.bindings.push_back({QStringLiteral("txtkeyedOutby"), QStringLiteral("KeyedOutBy")});
        // Out and Exceptional print with the same designs, so both give the label a caption of
        // their own. For the In list the optional stays unset, meaning there is no label to set.
        s.exceptionalText = list == RegistrationList::Exceptional ? QStringLiteral("(Exceptional)") : QString();
    }
    return s;
}

// The summary has no keys, listing or bindings, so it must not be passed to OpenKeyValues, which
// needs a key entry. NamesOf is not used either: only the cancel button and the two date labels
// get names, and the combo names stay empty.
OptionWindowSetup SummaryWindow()
{
    OptionWindowSetup s;
    s.name = QStringLiteral("FrmSummary");
    s.caption = QStringLiteral("Summary Report");
    s.checks = Checks::DatesOnly;
    s.names.cancel = QStringLiteral("CmdCancel");
    s.names.dayFromLabel = QStringLiteral("lblRegfrom");
    s.names.dayToLabel = QStringLiteral("lblRegto");
    return s;
}

} // namespace desk::reports
