#include "desk/records/archive_records.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <QStringList>
#include <span>
#include <vector>

namespace desk::records {

namespace {

// One column of a move: the target column and what fills it, a source
// column or a fixed value.
struct Pair {
    const char *target;
    const char *source;
};

// The archive tables' column maps, live column first.
struct ColumnMap {
    const char *live;
    const char *archive;
};

constexpr ColumnMap AppointmentMap[] = {
    {"Name", "Name"},
    {"Company", "Company"},
    {"Purpose", "Purpose"},
    {"contact", "Contact"},
    {"Flag", "Flag"},
    {"Trigger", "Trigger"},
    {"EMail", "EMail"},
    {"DATEIN", "DateIn"},
    {"timein", "TimeIn"},
    {"KeyedBy", "KeyedBy"},
    {"HP", "HP"},
    {"Department", "Department"},
    {"PersonToVisit", "PersonToVisit"},
    {"ApmtRemark", "ApmtRemark"},
    {"ID", "AppointmentID"},
};
constexpr ColumnMap BlackListMap[] = {
    {"Id", "Id"},           {"Action", "Action"},           {"PURGE", "PURGE"},     {"dateblk", "dateblk"},
    {"TIMEBLK", "TIMEBLK"}, {"DateRelease", "DateRelease"}, {"KeyedBy", "KeyedBy"},
};
constexpr ColumnMap VisitMap[] = {
    {"ID", "Id"},
    {"Purpose", "Purpose"},
    {"CarNo", "Carno"},
    {"Dept", "Dept"},
    {"Badge", "Badge"},
    {"DateIn", "DATEIN"},
    {"DateOut", "DATEOUT"},
    {"TimeIn", "timein"},
    {"TimeOut", "timeOUT"},
    {"KeyedBy", "KeyedBy"},
    {"Cat", "cat"},
    {"KeyedOutBy", "KeyedOutBy"},
    {"CompanyName", "CompanyName"},
    {"ContactNo", "ContactNo"},
    {"Person", "Person"},
    {"RowId", "OutRowId"},
};

// What a move takes from where to where.
struct MoveSetup {
    QString source, target;
    QString condition; // over the source; its one pair of '?' is the day range
    QStringList targetColumns, sourceValues;
    // The target's own key, given from the source where the source has a
    // value and else left to the target to number; "" when never given.
    QString key, keySource;
};

// An archive table: its live table, its column map and the live table's own
// key, which the archive keeps in a column of its own and a restore gives
// back where the archive holds it (rows archived before have none: the live
// table numbers them anew).
struct Archive {
    const char *live, *archive;
    std::span<const ColumnMap> map;
    const char *liveKey; // nullptr: none kept
};
constexpr Archive Appointments{"Appointment", "ARCHAPP", AppointmentMap, "ID"};
constexpr Archive BlackList{"BlackListed", "ARCHBLACK", BlackListMap, nullptr};
constexpr Archive Visits{"RegistrationOut", "ARCHREG", VisitMap, "RowId"};

MoveSetup PlanMove(const Archive &a, bool restore, const QString &condition, const std::vector<Pair> &fixed = {})
{
    MoveSetup m{QLatin1String(restore ? a.archive : a.live),
                QLatin1String(restore ? a.live : a.archive),
                condition,
                {},
                {},
                {},
                {}};
    for (const ColumnMap &c : a.map) {
        const QString target = QLatin1String(restore ? c.live : c.archive);
        QString value = QLatin1String(restore ? c.archive : c.live);
        for (const Pair &p : fixed) {
            if (target == QLatin1String(p.target))
                value = QLatin1String(p.source);
        }
        if (restore && a.liveKey && target == QLatin1String(a.liveKey)) {
            m.key = target;
            m.keySource = value;
            continue;
        }
        m.targetColumns << target;
        m.sourceValues << value;
    }
    return m;
}

MoveSetup SetupOf(MoveKind kind)
{
    switch (kind) {
    case MoveKind::ArchiveAppointments:
        return PlanMove(Appointments, false, QStringLiteral("Flag = 'T' AND DATEIN BETWEEN ? AND ?"));
    case MoveKind::ArchiveBlackList:
        return PlanMove(BlackList, false, QStringLiteral("PURGE = 'Y' AND dateblk BETWEEN ? AND ?"));
    case MoveKind::ArchiveVisits: return PlanMove(Visits, false, QStringLiteral("DateOut BETWEEN ? AND ?"));
    case MoveKind::RestoreAppointments:
        // A restored appointment is a used one.
        return PlanMove(Appointments, true, QStringLiteral("DateIn BETWEEN ? AND ?"), {{"Flag", "'T'"}});
    case MoveKind::RestoreBlackList:
        return PlanMove(BlackList, true, QStringLiteral("dateblk BETWEEN ? AND ?"), {{"PURGE", "'Y'"}});
    case MoveKind::RestoreVisits: return PlanMove(Visits, true, QStringLiteral("DATEOUT BETWEEN ? AND ?"));
    }
    return {};
}

struct PurgeSetup {
    QString table, condition;
};

PurgeSetup SetupOf(PurgeKind kind)
{
    switch (kind) {
    case PurgeKind::UsedAppointments:
        return {QStringLiteral("Appointment"), QStringLiteral("Flag = 'T' AND datein BETWEEN ? AND ?")};
    case PurgeKind::UnusedAppointments:
        return {QStringLiteral("Appointment"), QStringLiteral("Flag <> 'T' AND datein BETWEEN ? AND ?")};
    case PurgeKind::AllAppointments: return {QStringLiteral("Appointment"), QStringLiteral("datein BETWEEN ? AND ?")};
    case PurgeKind::ReleasedBlackList:
        return {QStringLiteral("BlackListed"), QStringLiteral("PURGE = 'Y' AND dateblk BETWEEN ? AND ?")};
    case PurgeKind::FinishedVisits:
        return {QStringLiteral("RegistrationOut"), QStringLiteral("DateOut BETWEEN ? AND ?")};
    }
    return {};
}

void RequireLevelOne(const QString &userLevel)
{
    if (core::Trim(userLevel) != QLatin1String("1"))
        throw core::RuntimeError(PermissionDenied, QStringLiteral("Permission denied: only a level 1 user may purge, "
                                                                  "archive or restore records."));
}

[[noreturn]] void ThrowRowsChanged()
{
    throw core::RuntimeError(RowsChanged, QStringLiteral("The records changed while they were being processed; nothing "
                                                         "was changed. Please try again."));
}

qint64 CountOf(db::Connection &c, const QString &table, const QString &condition, const db::Params &days)
{
    return c.ExecuteScalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, condition), days).ToLong();
}

} // namespace

qint64 PurgeRange(db::Connection &connection, PurgeKind kind, const QDate &from, const QDate &to,
                  const QString &userLevel)
{
    RequireLevelOne(userLevel);
    const PurgeSetup p = SetupOf(kind);
    const db::Params days{from, to};
    db::Transaction transaction(connection, db::TransactionLock::Immediate);
    const qint64 count = CountOf(connection, p.table, p.condition, days);
    const qint64 deleted = connection.Execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(p.table, p.condition),
                                              days);
    if (deleted != count)
        ThrowRowsChanged();
    transaction.Commit();
    return count;
}

qint64 MoveRange(db::Connection &connection, MoveKind kind, const QDate &from, const QDate &to,
                 const QString &userLevel)
{
    RequireLevelOne(userLevel);
    const MoveSetup m = SetupOf(kind);
    const db::Params days{from, to};
    // One INSERT ... SELECT, or with a key given where the source holds it,
    // one for the rows with it and one for those without.
    const auto copy = [&](bool withKey) {
        QStringList columns = m.targetColumns, values = m.sourceValues;
        if (withKey) {
            columns << m.key;
            values << m.keySource;
        }
        return QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM ")
            .arg(m.target, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    };
    db::RowMove move{m.source, m.condition, {}};
    if (m.key.isEmpty()) {
        move.copies.push_back({copy(false), QString()});
    } else {
        move.copies.push_back({copy(true), m.keySource + QStringLiteral(" IS NOT NULL")});
        move.copies.push_back({copy(false), m.keySource + QStringLiteral(" IS NULL")});
    }
    db::Transaction transaction(connection, db::TransactionLock::Immediate);
    const qint64 count = CountOf(connection, m.source, m.condition, days);
    const db::RowsMoved moved = connection.dialect().MoveRows(connection, move, days);
    if (moved.copied != count || moved.deleted != count)
        ThrowRowsChanged();
    transaction.Commit();
    return count;
}

} // namespace desk::records
