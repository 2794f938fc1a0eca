#include "clock_import.h"

#include "clock_format.h"
#include "tracking_store.h"

#include "common/own_transaction.h"

#include "core/codepage.h"
#include "core/datetime_format.h"
#include "core/file_helpers.h"
#include "core/runtime_error.h"

#include <QFile>
#include <QFileInfo>

namespace desk {

namespace {

[[noreturn]] void FileError(const QString &what, const core::FileResult &result)
{
    throw core::RuntimeError(core::errors::PathFileAccess, what + QStringLiteral(": ") + result.message());
}

qint64 SizeOf(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

// The lines of bytes from `from` on: every ended line, and an unended
// last one when asked for. `end` is where the lines taken end.
QList<QByteArray> LinesOf(const QByteArray &bytes, qsizetype from, bool withUnended, qsizetype &end)
{
    const qsizetype lastFeed = bytes.lastIndexOf('\n');
    end = withUnended ? bytes.size() : std::max(from, lastFeed + 1);
    if (end <= from)
        return {};
    QList<QByteArray> lines = bytes.mid(from, end - from).split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

enum class Verdict { Registered, Done, Rejected };

// The rules for one accepted record of today, over the employee's rows of
// the day.
Verdict Register(db::Connection &connection, const ClockRecord &record, const QString &userId, const QDate &today,
                 const BreakDuration &allowed)
{
    const QString &staff = *record.staffNo;
    const QTime time = ParseClockText(*record.time);
    const QString mode = *record.mode;
    const std::vector<TrackingRow> rows = DayRows(connection, staff, today);
    QTime latest;
    bool breakDone = false;
    for (const TrackingRow &row : rows) {
        for (const core::Value *t : {&row.timeOut, &row.timeIn})
            if (!t->isNull() && (!latest.isValid() || t->toTime() > latest))
                latest = t->toTime();
        breakDone = breakDone || (row.trackingCode == BreakCode && !row.timeIn.isNull() && !row.timeOut.isNull());
    }
    if (latest.isValid() && time <= latest)
        return Verdict::Done;
    if (mode == BreakCode && breakDone)
        return Verdict::Rejected;
    if (rows.empty() || !rows.back().timeIn.isNull()) {
        InsertTimeOut(connection, staff, today, time, mode, core::Value());
        return Verdict::Registered;
    }
    const TrackingRow &last = rows.back();
    const QTime out = last.timeOut.toTime();
    if (time.hour() == out.hour() && time.minute() <= out.minute() + 5)
        return Verdict::Rejected; // a second punch within the same few minutes
    const std::optional<Lateness> late = CalcBreakLateness(time, out, allowed);
    CompleteRow(connection, last.erid, time, userId, late ? late->Text() : QStringLiteral(""));
    return Verdict::Registered;
}

bool Usable(const ClockRecord &r, const QDate &today)
{
    return r.date && r.time && r.staffNo && r.mode && *r.date == today && !r.time->isEmpty() && !r.staffNo->isEmpty() &&
           (*r.mode == BreakCode || *r.mode == ExitPermitCode);
}

void AppendRejects(const QString &path, const QList<QByteArray> &lines)
{
    if (lines.isEmpty())
        return;
    QByteArray bytes;
    if (QFile old(path); old.open(QIODevice::ReadOnly))
        bytes = old.readAll();
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    if (const core::FileResult written = core::WriteFile(path, bytes); !written)
        FileError(QStringLiteral("The time clock's reject file cannot be written"), written);
}

} // namespace

QString WorkFileOf(const QString &transactionFile) { return transactionFile + QStringLiteral(".work"); }

QString RejectFileOf(const QString &transactionFile) { return transactionFile + QStringLiteral(".rejected"); }

ClockPass ClockImport::RunPass(db::Connection &connection, const QString &userId, const QDate &today)
{
    ClockPass pass;
    const QString transactions = GetLocation(2);
    const QString work = WorkFileOf(transactions);
    if (transactions.isEmpty() || (!core::FileExists(work) && !core::FileExists(transactions))) {
        pass.outcome = ClockPass::Outcome::NoFile;
        return pass;
    }
    const ClockFormat format = getFileFormat(GetLocation(0), GetLocation(1));
    if (!format.error.isEmpty()) {
        pass.outcome = ClockPass::Outcome::BadFormat;
        pass.message = format.error;
        return pass;
    }
    if (!core::FileExists(work)) {
        if (const core::FileResult moved = core::RenameFile(transactions, work); !moved)
            FileError(QStringLiteral("The time clock's transaction file cannot be taken over"), moved);
        workSize_ = -1;
        consumed_ = 0;
    }

    QFile file(work);
    if (!file.open(QIODevice::ReadOnly))
        throw core::RuntimeError(core::errors::PathFileAccess,
                                 QStringLiteral("The time clock's work file cannot be read: ") + file.errorString());
    const QByteArray bytes = file.readAll();
    file.close();
    // The file is still when it has not grown since the previous pass: only
    // then is an unended last line whole, and may the file go.
    const bool still = bytes.size() == workSize_;
    qsizetype end = consumed_;
    const QList<QByteArray> lines = LinesOf(bytes, std::min(consumed_, bytes.size()), still, end);

    const BreakDuration allowed = ReadBreakDuration();
    QList<QByteArray> rejects;
    {
        OwnTransaction transaction(connection);
        for (const QByteArray &line : lines) {
            if (line.isEmpty())
                continue;
            const ClockRecord record = ParseClockRecord(core::FromAnsi(line), format.fields);
            const Verdict verdict = Usable(record, today) ? Register(connection, record, userId, today, allowed)
                                                          : Verdict::Rejected;
            if (verdict == Verdict::Registered)
                ++pass.registered;
            else if (verdict == Verdict::Rejected)
                rejects.append(line);
        }
        transaction.Commit();
    }
    AppendRejects(RejectFileOf(transactions), rejects);
    pass.rejected = int(rejects.size());
    consumed_ = std::max(consumed_, end);

    if (still && consumed_ == bytes.size() && SizeOf(work) == bytes.size()) {
        if (const core::FileResult removed = core::RemoveFile(work); !removed)
            FileError(QStringLiteral("The time clock's work file cannot be removed"), removed);
        workSize_ = -1;
        consumed_ = 0;
    } else {
        workSize_ = bytes.size();
    }
    return pass;
}

} // namespace desk
