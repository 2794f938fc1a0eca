#include "desk/records/archive_records.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

#include <QStringList>
#include <algorithm>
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

// The rows of a run: those of the filter (over the table; "" for all) whose
// day column lies in the range.
struct Selection {
    QString filter, dayColumn;
};

// What a move takes from where to where.
struct MoveSetup {
    QString source, target;
    Selection rows;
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

MoveSetup PlanMove(const Archive &a, bool restore, const Selection &rows, const std::vector<Pair> &fixed = {})
{
    MoveSetup m{
        QLatin1String(restore ? a.archive : a.live), QLatin1String(restore ? a.live : a.archive), rows, {}, {}, {}, {}};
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
        return PlanMove(Appointments, false, {QStringLiteral("Flag = 'T'"), QStringLiteral("DATEIN")});
    case MoveKind::ArchiveBlackList:
        return PlanMove(BlackList, false, {QStringLiteral("PURGE = 'Y'"), QStringLiteral("dateblk")});
    case MoveKind::ArchiveVisits: return PlanMove(Visits, false, {QString(), QStringLiteral("DateOut")});
    case MoveKind::RestoreAppointments:
        // A restored appointment is a used one.
        return PlanMove(Appointments, true, {QString(), QStringLiteral("DateIn")}, {{"Flag", "'T'"}});
    case MoveKind::RestoreBlackList:
        return PlanMove(BlackList, true, {QString(), QStringLiteral("dateblk")}, {{"PURGE", "'Y'"}});
    case MoveKind::RestoreVisits: return PlanMove(Visits, true, {QString(), QStringLiteral("DATEOUT")});
    }
    return {};
}

struct PurgeSetup {
    QString table;
    Selection rows;
};

PurgeSetup SetupOf(PurgeKind kind)
{
    switch (kind) {
    case PurgeKind::UsedAppointments:
        return {QStringLiteral("Appointment"), {QStringLiteral("Flag = 'T'"), QStringLiteral("datein")}};
    case PurgeKind::UnusedAppointments:
        return {QStringLiteral("Appointment"), {QStringLiteral("Flag <> 'T'"), QStringLiteral("datein")}};
    case PurgeKind::AllAppointments: return {QStringLiteral("Appointment"), {QString(), QStringLiteral("datein")}};
    case PurgeKind::ReleasedBlackList:
        return {QStringLiteral("BlackListed"), {QStringLiteral("PURGE = 'Y'"), QStringLiteral("dateblk")}};
    case PurgeKind::FinishedVisits: return {QStringLiteral("RegistrationOut"), {QString(), QStringLiteral("DateOut")}};
    }
    return {};
}

// The condition of a selection; its one pair of '?' is a range of days.
QString ConditionOf(const Selection &rows)
{
    const QString days = rows.dayColumn + QStringLiteral(" BETWEEN ? AND ?");
    return rows.filter.isEmpty() ? days : rows.filter + QStringLiteral(" AND ") + days;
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

// A span of days that one transaction deals with, and the rows it held when
// the run was planned.
struct Batch {
    QDate from, to;
    qint64 rows = 0;
};

// The range cut into spans of whole days of at most batchRows rows each (a
// day with more is a span of its own), from the rows each day holds.
std::vector<Batch> PlanBatches(db::Connection &c, const QString &table, const Selection &rows, const QDate &from,
                               const QDate &to, qint64 batchRows)
{
    db::Recordset days;
    days.Open(QStringLiteral("SELECT %1, COUNT(*) FROM %2 WHERE %3 GROUP BY %1 ORDER BY %1")
                  .arg(rows.dayColumn, table, ConditionOf(rows)),
              {from, to}, c, db::CursorType::ForwardOnly);
    std::vector<Batch> batches;
    for (; !days.Eof(); days.MoveNext()) {
        const QDate day = days.Field(0).ToDate();
        const qint64 count = days.Field(1).ToLong();
        if (batches.empty() || batches.back().rows + count > batchRows)
            batches.push_back({day, day, 0});
        batches.back().to = day;
        batches.back().rows += count;
    }
    days.Close();
    return batches;
}

QString DayText(const QDate &day) { return day.toString(QStringLiteral("dd MMM yyyy")); }

// What a run knows when the answer to a batch's saving was lost: the days
// before the batch are done, the batch's are unknown, the rest untouched;
// running the range again takes up what is left whichever way the batch
// went.
QString OutcomeOfRange(const QDate &from, const Batch &lost, qint64 done, qint64 total)
{
    const QString before =
        done == 0
            ? QStringLiteral("None of the %1 records of the range were done before them").arg(total)
            : QStringLiteral("%1 of the %2 records of the range, those from %3 to %4, were done before them, each "
                             "whole")
                  .arg(done)
                  .arg(total)
                  .arg(DayText(from), DayText(lost.from.addDays(-1)));
    return QStringLiteral("The connection to the database was lost while the records from %1 to %2 were being saved: "
                          "whether they were saved is not known. %3; the records after them are as they were. Run "
                          "the same range again: it takes up what is left.")
        .arg(DayText(lost.from), DayText(lost.to), before);
}

// Runs step over each batch of the range in a transaction of its own, the
// write lock held from its start; step returns the rows it dealt with, or
// -1 when its counts disagree (the rows changed meanwhile: the batch is
// rolled back). A failing batch changes nothing; those before it stay done.
qint64 RunInBatches(db::Connection &c, const QString &table, const Selection &rows, const QDate &from, const QDate &to,
                    const RangeRun &run, const std::function<qint64(const db::Params &)> &step)
{
    const std::vector<Batch> batches = PlanBatches(c, table, rows, from, to, std::max<qint64>(run.batchRows, 1));
    qint64 total = 0;
    for (const Batch &b : batches)
        total += b.rows;
    qint64 done = 0;
    if (run.progress)
        run.progress(done, total);
    for (const Batch &b : batches) {
        try {
            db::Transaction transaction(c, db::TransactionLock::Immediate);
            const qint64 count = step({b.from, b.to});
            if (count < 0)
                ThrowRowsChanged();
            transaction.Commit();
            done += count;
        } catch (const core::RuntimeError &e) {
            if (e.Number() == db::errors::OutcomeUnknown)
                throw core::RuntimeError(e.Number(), OutcomeOfRange(from, b, done, total));
            if (done == 0)
                throw;
            throw core::RuntimeError(e.Number(),
                                     e.Description() + QStringLiteral(" %1 of the %2 records of the range were done "
                                                                      "before this, each whole; the others are as "
                                                                      "they were.")
                                                           .arg(done)
                                                           .arg(total));
        }
        if (run.progress)
            run.progress(done, std::max(total, done));
    }
    return done;
}

} // namespace

qint64 PurgeRange(db::Connection &connection, PurgeKind kind, const QDate &from, const QDate &to,
                  const QString &userLevel, const RangeRun &run)
{
    RequireLevelOne(userLevel);
    const PurgeSetup p = SetupOf(kind);
    const QString condition = ConditionOf(p.rows);
    return RunInBatches(connection, p.table, p.rows, from, to, run, [&](const db::Params &days) -> qint64 {
        const qint64 count = CountOf(connection, p.table, condition, days);
        const qint64 deleted = connection.Execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(p.table, condition),
                                                  days);
        return deleted == count ? count : -1;
    });
}

qint64 MoveRange(db::Connection &connection, MoveKind kind, const QDate &from, const QDate &to,
                 const QString &userLevel, const RangeRun &run)
{
    RequireLevelOne(userLevel);
    const MoveSetup m = SetupOf(kind);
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
    db::RowMove move{m.source, ConditionOf(m.rows), {}};
    if (m.key.isEmpty()) {
        move.copies.push_back({copy(false), QString()});
    } else {
        move.copies.push_back({copy(true), m.keySource + QStringLiteral(" IS NOT NULL")});
        move.copies.push_back({copy(false), m.keySource + QStringLiteral(" IS NULL")});
    }
    return RunInBatches(connection, m.source, m.rows, from, to, run, [&](const db::Params &days) -> qint64 {
        const qint64 count = CountOf(connection, m.source, move.condition, days);
        const db::RowsMoved moved = connection.dialect().MoveRows(connection, move, days);
        return moved.copied == count && moved.deleted == count ? count : -1;
    });
}

} // namespace desk::records
