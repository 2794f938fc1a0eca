// The key tables, queries and bindings of the ten report option windows.

#include "desk/reports/option_window_setup.h"

namespace desk::reports {

namespace {

KeyEntry TextKey(const QString &text, const QString &listSql, const QString &rangeColumn, const QString &order,
                 const QString &design)
{
    return {text, false, listSql, rangeColumn, order, design};
}

KeyEntry DateKey(const QString &text, const QString &rangeColumn, const QString &order, const QString &design)
{
    return {text, true, {}, rangeColumn, order, design};
}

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
    s.keys = {
        TextKey(QStringLiteral("Badge Number"), QStringLiteral("SELECT DISTINCT Badge_No FROM badge ORDER BY Badge_No"),
                QStringLiteral("badge_no"), QStringLiteral("Badge_No"), QStringLiteral("BadgeNumber")),
        TextKey(QStringLiteral("Badge Description"),
                QStringLiteral("SELECT DISTINCT badge_desc FROM badge WHERE badge_desc <> '' ORDER BY badge_desc"),
                QStringLiteral("badge_desc"), QStringLiteral("Badge_desc"), QStringLiteral("BadgeDesc"))};
    s.columns = QStringLiteral("*");
    s.from = QStringLiteral("badge");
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
    s.names = NamesOf(QStringLiteral("Dept"), QStringLiteral("deptcombo"), QStringLiteral("Command1"));
    s.keys = {
        TextKey(QStringLiteral("Department Code"),
                QStringLiteral("SELECT DISTINCT dept_code FROM department ORDER BY dept_code"),
                QStringLiteral("dept_code"), QStringLiteral("dept_code"), QStringLiteral("DeptAll")),
        TextKey(QStringLiteral("Department Description"),
                QStringLiteral("SELECT DISTINCT dept_desc FROM department WHERE dept_desc <> '' ORDER BY dept_desc"),
                QStringLiteral("dept_desc"), QStringLiteral("dept_desc"), QStringLiteral("DeptDesc"))};
    s.columns = QStringLiteral("*");
    s.from = QStringLiteral("department");
    s.bindings = {{QStringLiteral("txtdept_code"), QStringLiteral("dept_code")},
                  {QStringLiteral("txtdept_desc"), QStringLiteral("dept_Desc")},
                  {QStringLiteral("txtdept_date"), QStringLiteral("dept_date")}};
    return s;
}

OptionWindowSetup AppointmentWindow(bool used)
{
    OptionWindowSetup s;
    s.name = used ? QStringLiteral("FrmAppN") : QStringLiteral("FrmApp");
    s.caption = used ? QStringLiteral("Appointment History Report ") : QStringLiteral("Appointment Report");
    s.checks = Checks::KeyOrDate;
    s.names = NamesOf(QStringLiteral("App"), QStringLiteral("Appcombo"));
    // The history window's lists come in the database's own order.
    const auto list = [used](const QString &column) {
        return QStringLiteral("SELECT DISTINCT %1 FROM Appointment WHERE Flag = ?").arg(column) +
               (used ? QString() : QStringLiteral(" ORDER BY ") + column);
    };
    s.keys = {TextKey(QStringLiteral("Name"), list(QStringLiteral("Name")), QStringLiteral("Name"),
                      QStringLiteral("Name"), QStringLiteral("AppName")),
              TextKey(QStringLiteral("Company"), list(QStringLiteral("Company")), QStringLiteral("Company"),
                      QStringLiteral("Company"), QStringLiteral("AppCompany")),
              DateKey(QStringLiteral("Date Appointment"), QStringLiteral("DATEIN"), QStringLiteral("dateIn"),
                      QStringLiteral("AppDate"))};
    s.columns = QStringLiteral("*");
    s.from = QStringLiteral("Appointment");
    s.conditions = {QStringLiteral("Flag = ?")};
    s.params = {used ? QStringLiteral("T") : QStringLiteral("F")};
    s.bindings = {{QStringLiteral("txtname"), QStringLiteral("Name")},
                  {QStringLiteral("txtcompany"), QStringLiteral("Company")},
                  {QStringLiteral("txtcontact"), QStringLiteral("Contact")},
                  {QStringLiteral("txtdate"), QStringLiteral("DateIn")},
                  {QStringLiteral("txttime"), QStringLiteral("TimeIn")},
                  {QStringLiteral("txtpurpose"), QStringLiteral("Purpose")},
                  {QStringLiteral("txtkeyedby"), QStringLiteral("KeyedBy")},
                  {QStringLiteral("txtPerson"), QStringLiteral("PersonToVisit")},
                  {QStringLiteral("txtRemark"), QStringLiteral("ApmtRemark")}};
    s.previewOwned = false;
    return s;
}

OptionWindowSetup BlackListWindow(bool released)
{
    OptionWindowSetup s;
    s.name = released ? QStringLiteral("FrmblackListed") : QStringLiteral("FrmblackListedN");
    s.caption = released ? QStringLiteral("Black-Listed History Report") : QStringLiteral("Black-Listed Report");
    s.checks = Checks::KeyOrDate;
    s.names = NamesOf(QStringLiteral("Black"), QStringLiteral("Blackcombo"));
    const QString suffix = released ? QString() : QStringLiteral("N");
    const auto joined = [](const QString &column, const QString &extra) {
        return QStringLiteral(
                   "SELECT DISTINCT Master.%1 FROM Master INNER JOIN BlackListed ON BlackListed.Id = Master.Id "
                   "WHERE BlackListed.PURGE = ?%2 ORDER BY Master.%1")
            .arg(column, extra);
    };
    s.keys = {TextKey(QStringLiteral("Identification Number"),
                      QStringLiteral("SELECT DISTINCT Id FROM BlackListed WHERE PURGE = ? ORDER BY Id"),
                      QStringLiteral("Master.Id"), QStringLiteral("Master.Id, Master.Name"),
                      QStringLiteral("BlackId") + suffix),
              TextKey(QStringLiteral("Name"), joined(QStringLiteral("Name"), {}), QStringLiteral("Master.Name"),
                      QStringLiteral("Master.Name, Master.Id"), QStringLiteral("BlackName") + suffix),
              TextKey(QStringLiteral("Company"),
                      joined(QStringLiteral("Company"), QStringLiteral(" AND Master.Company <> ''")),
                      QStringLiteral("Master.Company"), QStringLiteral("Master.Company, Master.Id"),
                      QStringLiteral("BlackCompany") + suffix),
              DateKey(QStringLiteral("Date"), QStringLiteral("BlackListed.dateblk"),
                      QStringLiteral("BlackListed.dateblk, Master.Id"), QStringLiteral("BlackDate") + suffix)};
    s.columns = QStringLiteral("BlackListed.Id, BlackListed.Action, BlackListed.KeyedBy, BlackListed.TIMEBLK, "
                               "BlackListed.dateblk, Master.Name, Master.Company, Master.Contact");
    s.from = QStringLiteral("BlackListed INNER JOIN Master ON Master.Id = BlackListed.Id");
    s.conditions = {QStringLiteral("BlackListed.PURGE = ?")};
    s.params = {released ? QStringLiteral("Y") : QStringLiteral("N")};
    s.bindings = {{QStringLiteral("txtid"), QStringLiteral("id")},
                  {QStringLiteral("txtname"), QStringLiteral("Name")},
                  {QStringLiteral("txtcompany"), QStringLiteral("Company")},
                  {QStringLiteral("txtcontact"), QStringLiteral("Contact")},
                  {QStringLiteral("txtdate"), QStringLiteral("dateblk")},
                  {QStringLiteral("txttime"), QStringLiteral("timeblk")},
                  {QStringLiteral("txtaction"), QStringLiteral("action")},
                  {QStringLiteral("txtkeyedby"), QStringLiteral("KeyedBy"), false}};
    s.earliestFrom = QDate(2000, 1, 1);
    return s;
}

OptionWindowSetup RegistrationWindow(RegistrationList list)
{
    const bool in = list == RegistrationList::In;
    const QString visit = in ? QStringLiteral("Registration") : QStringLiteral("RegistrationOut");
    OptionWindowSetup s;
    s.name = in                              ? QStringLiteral("FrmRegIn")
             : list == RegistrationList::Out ? QStringLiteral("FrmReg")
                                             : QStringLiteral("FrmRegex");
    s.caption = in                              ? QStringLiteral("Registration In Report")
                : list == RegistrationList::Out ? QStringLiteral("Registration Out Report")
                                                : QStringLiteral("Registration Out (Exceptional) Report");
    s.checks = Checks::Registration;
    s.names = NamesOf(QStringLiteral("Reg"), QStringLiteral("Regcombo"));
    s.names.dayFromLabel = QStringLiteral("lblDateFrom");
    s.names.dayToLabel = QStringLiteral("lblDateTo");

    const QString exceptional = list == RegistrationList::Exceptional
                                    ? visit + QStringLiteral(".DateIn <> ") + visit + QStringLiteral(".DateOut")
                                    : QString();
    const auto own = [&](const QString &column) {
        return QStringLiteral("SELECT DISTINCT %1 FROM %2%3 ORDER BY %1")
            .arg(column, visit, exceptional.isEmpty() ? QString() : QStringLiteral(" WHERE ") + exceptional);
    };
    const auto visitor = [&](const QString &column) {
        return QStringLiteral(
                   "SELECT DISTINCT Master.%1 FROM Master INNER JOIN %2 ON %2.Id = Master.Id%3 ORDER BY Master.%1")
            .arg(column, visit, exceptional.isEmpty() ? QString() : QStringLiteral(" WHERE ") + exceptional);
    };
    const QString sfx = in ? QStringLiteral("In") : QString();
    const auto key = [&](const QString &text, const QString &listSql, const QString &column, const QString &order,
                         const QString &design) { return TextKey(text, listSql, column, order, design + sfx); };
    const QString v = visit + u'.';
    s.keys = {key(QStringLiteral("Identification Number"), own(QStringLiteral("Id")), v + QStringLiteral("Id"),
                  in ? v + QStringLiteral("Id") : QStringLiteral("Master.Id, Master.Name"), QStringLiteral("RegId")),
              key(QStringLiteral("Badge Number"), own(QStringLiteral("Badge")), v + QStringLiteral("Badge"),
                  v + QStringLiteral("Badge"), QStringLiteral("RegBadge")),
              key(QStringLiteral("Car Number"), own(QStringLiteral("CarNo")), v + QStringLiteral("CarNo"),
                  v + QStringLiteral("CarNo"), QStringLiteral("RegCarNo")),
              key(QStringLiteral("Company"), visitor(QStringLiteral("Company")), QStringLiteral("Master.Company"),
                  QStringLiteral("Master.Company"), QStringLiteral("RegCompany")),
              key(QStringLiteral("Department Code"), own(QStringLiteral("Dept")), v + QStringLiteral("Dept"),
                  v + QStringLiteral("Dept"), QStringLiteral("RegDept")),
              key(QStringLiteral("Name"), visitor(QStringLiteral("Name")), QStringLiteral("Master.Name"),
                  QStringLiteral("Master.Name"), QStringLiteral("RegName"))};
    s.noKey = TextKey({}, {}, {}, v + QStringLiteral("DateIn, ") + v + QStringLiteral("TimeIn"),
                      QStringLiteral("RegDateIn") + sfx);

    QStringList columns;
    for (const char *c : {"Id", "Cat", "Purpose", "DateIn"})
        columns << v + QLatin1String(c);
    if (!in)
        columns << v + QStringLiteral("DateOut");
    columns << v + QStringLiteral("TimeIn");
    if (!in)
        columns << v + QStringLiteral("TimeOut");
    for (const char *c : {"KeyedBy", "CarNo", "Dept", "Badge"})
        columns << v + QLatin1String(c);
    columns << QStringLiteral("Master.Name") << QStringLiteral("Master.Company") << QStringLiteral("Master.Contact");
    if (!in) {
        for (const char *c : {"KeyedOutBy", "CompanyName", "ContactNo"})
            columns << v + QLatin1String(c);
    }
    s.columns = columns.join(QStringLiteral(", "));
    s.from = QStringLiteral("%1 INNER JOIN Master ON Master.Id = %1.Id").arg(visit);
    if (!exceptional.isEmpty())
        s.conditions = {exceptional};
    s.dayColumn = v + (list == RegistrationList::Out ? QStringLiteral("DateOut") : QStringLiteral("DateIn"));
    s.categoryColumn = v + QStringLiteral("Cat");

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
    if (!in) {
        s.bindings.push_back({QStringLiteral("txtdateOut"), QStringLiteral("DateOut")});
        s.bindings.push_back({QStringLiteral("txttimeOut"), QStringLiteral("TimeOut")});
        s.bindings.push_back({QStringLiteral("txtkeyedOutby"), QStringLiteral("KeyedOutBy")});
        s.exceptionalText = list == RegistrationList::Exceptional ? QStringLiteral("(Exceptional)") : QString();
    }
    return s;
}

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
