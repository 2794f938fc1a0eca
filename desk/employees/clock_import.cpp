#include "desk/employees/clock_import.h"

#include "desk/employees/clock_format.h"
#include "desk/records/employee_records.h"
#include "desk/records/tracking_records.h"

#include "desk/base/own_transaction.h"

#include "platform/core/codepage.h"
#include "platform/core/datetime_format.h"
#include "platform/core/files.h"
#include "platform/core/outside_file.h"
#include "platform/core/runtime_error.h"
#include "platform/db/lost_outcome.h"

#include <QFile>
#include <QHash>

#include <algorithm>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desk {

namespace {

// Far above a year of punches: a larger file is no clock's.
constexpr std::size_t LargestTransactionFile = std::size_t{256} << 20;

[[noreturn]] void FileError(const QString &what, const core::FileResult &result)
{
    throw core::RuntimeError(core::errors::PathFileAccess, what + QStringLiteral(": ") + result.Message());
}

WorkFileState StateOf(const struct stat &st) { return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size)}; }

WorkFileState StateOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? StateOf(st) : WorkFileState();
}

WorkFileState StateOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? StateOf(st) : WorkFileState();
}

// What became of one line: booked, done before, or rejected for a reason
// that goes beside it in the reject file.
struct Verdict {
    enum Kind { Registered, Done, Rejected } kind;
    QString reason = {};
};

Verdict Rejected(const QString &reason) { return {Verdict::Rejected, reason}; }

// The employees by their numbers as the clock writes them: a record's staff
// number names the employee whose number is the same once the staff
// number's filler is taken off both (the clock pads 101 and 00101 alike to
// 000101), compared without regard to case as the database compares text.
class StaffNumbers {
public:
    StaffNumbers(db::Connection &connection, const std::vector<TimeField> &fields)
    {
        const auto staff = std::find_if(fields.begin(), fields.end(),
                                        [](const TimeField &f) { return f.Name == QLatin1String("STAFFNO"); });
        filler_ = staff == fields.end() ? QString() : staff->Padding;
        for (const QString &number : records::EmployeeNumbers(connection))
            employees_[Key(number)].append(number);
    }
    // The stored number of the one employee the staff number names; none
    // when none does, or more than one (the punch cannot tell whose it is),
    // with the reason.
    std::optional<QString> Find(const QString &staffNo, QString &reason) const
    {
        const QStringList found = employees_.value(Key(staffNo));
        if (found.size() == 1)
            return found.front();
        reason =
            found.isEmpty()
                ? QStringLiteral("no employee has the number %1").arg(staffNo)
                : QStringLiteral("employees %1 all have the number %2").arg(found.join(QStringLiteral(", ")), staffNo);
        return std::nullopt;
    }

private:
    QString Key(const QString &number) const { return WithoutFiller(number, filler_).toCaseFolded(); }

    QString filler_;
    QHash<QString, QStringList> employees_;
};

// The rules for one accepted record of today, over the employee's rows of
// the day.
Verdict Register(db::Connection &connection, const ClockRecord &record, const QString &staff, const QString &userId,
                 const QDate &today, const BreakDuration &allowed)
{
    const QTime time = ParseClockText(*record.time);
    const QString mode = *record.mode;
    const std::vector<records::TrackingRow> rows = records::DayRows(connection, staff, today);
    QTime latest;
    bool breakDone = false;
    for (const records::TrackingRow &row : rows) {
        for (const core::Value *t : {&row.timeOut, &row.timeIn})
            if (!t->IsNull() && (!latest.isValid() || t->ToTime() > latest))
                latest = t->ToTime();
        breakDone = breakDone ||
                    (row.trackingCode == records::BreakCode && !row.timeIn.IsNull() && !row.timeOut.IsNull());
    }
    if (latest.isValid() && time <= latest)
        return {Verdict::Done};
    if (mode == records::BreakCode && breakDone)
        return Rejected(QStringLiteral("employee %1 has had the break of today").arg(staff));
    if (rows.empty() || !rows.back().timeIn.IsNull()) {
        records::InsertTimeOut(connection, staff, today, time, mode, core::Value());
        return {Verdict::Registered};
    }
    const records::TrackingRow &last = rows.back();
    const QTime out = last.timeOut.ToTime();
    if (time.hour() == out.hour() && time.minute() <= out.minute() + 5)
        return Rejected(QStringLiteral("a second punch within five minutes of the one at %1")
                            .arg(out.toString(QStringLiteral("HH:mm"))));
    const std::optional<Lateness> late = CalcBreakLateness(time, out, allowed);
    records::CompleteRow(connection, last.erid, time, userId, late ? late->Text() : QStringLiteral(""));
    return {Verdict::Registered};
}

// Whether the employee's rows of the day hold a punch at time.
bool Booked(db::Connection &connection, const QString &staff, const QDate &today, const QTime &time)
{
    const std::vector<records::TrackingRow> rows = records::DayRows(connection, staff, today);
    return std::any_of(rows.begin(), rows.end(), [&](const records::TrackingRow &row) {
        return (!row.timeOut.IsNull() && row.timeOut.ToTime() == time) ||
               (!row.timeIn.IsNull() && row.timeIn.ToTime() == time);
    });
}

// Why a record cannot be a punch of today, "" when it can.
QString Unusable(const ClockRecord &r, const QDate &today)
{
    if (!r.date || !r.time || !r.staffNo || !r.mode)
        return QStringLiteral("the layout has no date, time, staff number or mode");
    if (!r.date->isValid())
        return QStringLiteral("no date in the date's place");
    if (*r.date != today)
        return QStringLiteral("a punch of %1, not of today").arg(r.date->toString(QStringLiteral("dd/MM/yyyy")));
    if (r.time->isEmpty())
        return QStringLiteral("no time in the time's place");
    if (r.staffNo->isEmpty())
        return QStringLiteral("no staff number");
    if (*r.mode != records::BreakCode && *r.mode != records::ExitPermitCode)
        return QStringLiteral("the mode \"%1\" is neither a break (%2) nor an exit permit (%3)")
            .arg(*r.mode, records::BreakCode, records::ExitPermitCode);
    return {};
}

// Adds the lines at the end of the reject file (owner-only, as every file
// the desk writes), without reading or rewriting what it holds.
void AppendRejects(const QString &path, const QList<QByteArray> &lines)
{
    if (lines.isEmpty())
        return;
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    if (const core::FileResult written = core::AppendFile(path, bytes); !written)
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
        work_ = WorkFileState();
        consumed_ = 0;
    }

    // The clock's file comes from outside: a pipe or a device in its place
    // must not hold the window thread, nor an endless file fill the memory.
    core::OutsideFile opened;
    const int fd = core::OpenOutsideFile(QFile::encodeName(work).constData(), LargestTransactionFile, opened);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const QString reason = fd < 0 ? QString::fromStdString(core::OutsideFileProblem(opened, LargestTransactionFile))
                                      : file.errorString();
        if (fd >= 0)
            ::close(fd);
        throw core::RuntimeError(core::errors::PathFileAccess,
                                 QStringLiteral("The time clock's work file cannot be read: ") + reason);
    }
    const WorkFileState state = StateOf(file.handle());
    // Another file in its place, or one cut shorter than what was applied
    // (the clock's software rewrote it): read from its start. Punches already
    // booked then count as done.
    if (state.device != work_.device || state.inode != work_.inode || state.size < consumed_) {
        work_ = WorkFileState();
        consumed_ = 0;
    }
    // The file is still when it has not changed since the previous pass: only
    // then is an unended last line whole, and may the file go. Only what was
    // not applied yet is read.
    const bool still = state == work_;
    if (!file.seek(consumed_))
        throw core::RuntimeError(core::errors::PathFileAccess,
                                 QStringLiteral("The time clock's work file cannot be read: ") + file.errorString());
    const QByteArray unread = file.read(state.size - consumed_);
    file.close();
    qsizetype end = 0;
    const QList<QByteArray> lines = ClockLines(unread, still, end);

    const BreakDuration allowed = ReadBreakDuration();
    QList<QByteArray> rejects;
    if (!lines.isEmpty()) {
        const StaffNumbers employees(connection, format.fields);
        // The last punch booked: a pass whose outcome was lost is stored
        // when it is (one transaction holds them all).
        std::optional<std::pair<QString, QTime>> lastBooked;
        const auto book = [&] {
            OwnTransaction transaction(connection);
            for (const QByteArray &line : lines) {
                if (line.isEmpty())
                    continue;
                const ClockRecord record = ParseClockRecord(core::FromAnsi(line), format.fields);
                QString reason = Unusable(record, today);
                const std::optional<QString> staff = reason.isEmpty() ? employees.Find(*record.staffNo, reason)
                                                                      : std::nullopt;
                const Verdict verdict = staff ? Register(connection, record, *staff, userId, today, allowed)
                                              : Rejected(reason);
                if (verdict.kind == Verdict::Registered) {
                    ++pass.registered;
                    lastBooked.emplace(*staff, ParseClockText(*record.time));
                } else if (verdict.kind == Verdict::Rejected) {
                    rejects.append(line + '\t' + core::ToAnsi(verdict.reason));
                }
            }
            transaction.Commit();
            return true;
        };
        const auto booked = [&] {
            return !lastBooked || Booked(connection, lastBooked->first, today, lastBooked->second);
        };
        db::SavedOrLookedUp(book, booked, QStringLiteral("time clock's punches"), true);
    }
    AppendRejects(RejectFileOf(transactions), rejects);
    pass.rejected = int(rejects.size());
    consumed_ += end;

    if (still && consumed_ == state.size && StateOf(work) == state) {
        if (const core::FileResult removed = core::RemoveFile(work); !removed)
            FileError(QStringLiteral("The time clock's work file cannot be removed"), removed);
        work_ = WorkFileState();
        consumed_ = 0;
    } else {
        work_ = state;
    }
    return pass;
}

} // namespace desk
