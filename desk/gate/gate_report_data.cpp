/*
 * Runs the four goods report queries by name and hands each result to a report as masters with
 * their lines beneath. A caller fetches a command from the shared environment, sets DateFrom and
 * DateTo, calls Execute and then reads Rows. Execute turns both values into days before it opens
 * anything; the opener stored in the command's shape then fills two recordsets, which are related
 * by key. The environment is one static object, so parameters and results stay from one use to the
 * next until replaced or closed.
 */
#include "desk/gate/gate_report_data.h"

#include "desk/records/declaration_records.h"
#include "desk/records/release_records.h"

#include "desk/base/session.h"

#include "platform/core/datetime_format.h"
#include "platform/core/runtime_error.h"
#include "platform/db/errors.h"

namespace desk::gate {

namespace {

[[noreturn]] void NotFound(const QString &name)
{
    throw core::RuntimeError(db::errors::ItemNotFound,
                             QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                            "name or ordinal: '%1'")
                                 .arg(name));
}

bool SameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A parameter's value as the day it is compared as.
QDate DayOf(const core::Value &value)
{
    if (value.IsNull())
        throw core::RuntimeError(core::errors::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    // Text goes through the day parser, so "31 Feb 2026" gives an invalid day and ends as Type
    // mismatch below instead of reaching the database.
    const QDate day = value.IsText() ? core::ParseDayMonthYear(value.ToString()) : value.ToDate();
    if (!day.isValid())
        throw core::RuntimeError(core::errors::TypeMismatch, QStringLiteral("Type mismatch"));
    return day;
}

// Masters in the order they were declared or released, their lines in line
// order, so that a report reads the same on either engine.
std::vector<ShapedCommand::Shape> Shapes()
{
    auto declarations = [](bool notTakenOut) {
        // The flag is captured by value because the opener runs after this call has returned.
        return [notTakenOut](db::Recordset &masters, db::Recordset &lines, db::Connection &connection,
                             const QDate &first, const QDate &last) {
            records::OpenDeclarationsInRange(masters, lines, connection, first, last, notTakenOut);
        };
    };
    auto releases = [](bool notReturned) {
        return [notReturned](db::Recordset &masters, db::Recordset &lines, db::Connection &connection,
                             const QDate &first, const QDate &last) {
            records::OpenReleasesInRange(masters, lines, connection, first, last, notReturned);
        };
    };
    return {
        {QStringLiteral("ItemMaster"), QStringLiteral("ItemDetail"), QStringLiteral("IDId"), declarations(false)},
        {QStringLiteral("ItemNotTakenOut"), QStringLiteral("ItemByLine"), QStringLiteral("IDId"), declarations(true)},
        {QStringLiteral("PropertryMaster"), QStringLiteral("PropertryDetail"), QStringLiteral("PRId"), releases(false)},
        {QStringLiteral("PropertyNotReturn"), QStringLiteral("PropertyByLine"), QStringLiteral("PRId"), releases(true)},
    };
}

} // namespace

ShapedCommand::ShapedCommand(Shape shape) : shape_(std::move(shape)) {}

void ShapedCommand::SetParameter(const QString &name, const core::Value &value)
{
    if (SameName(name, QStringLiteral("DateFrom")))
        from_ = value;
    else if (SameName(name, QStringLiteral("DateTo")))
        to_ = value;
    else
        NotFound(name);
}

void ShapedCommand::Execute() { Execute(DbConnection()); }

void ShapedCommand::Execute(db::Connection &connection)
{
    // Closing first means that a run which fails on a parameter or in the database leaves no old
    // rows behind: Rows then raises ObjectClosed.
    Close();
    const QDate first = DayOf(from_); // checked before the last day, as the errors tell
    const QDate last = DayOf(to_);
    shape_.open(masters_, lines_, connection, first, last);
    auto rows = std::make_unique<report::RecordsetSource>(masters_);
    rows->Relate(shape_.child, lines_, shape_.key, shape_.key);
    rows_ = std::move(rows);
}

const report::DataSource &ShapedCommand::Rows() const
{
    if (!rows_)
        throw core::RuntimeError(db::errors::ObjectClosed,
                                 QStringLiteral("Operation is not allowed when the object is closed."));
    return *rows_;
}

void ShapedCommand::Close()
{
    // The rows read from both recordsets, so they go before the recordsets close. The open checks
    // let this run on a command that was never executed or whose opening failed halfway.
    rows_.reset();
    if (lines_.IsOpen())
        lines_.Close();
    if (masters_.IsOpen())
        masters_.Close();
}

DataEnvironment::DataEnvironment()
{
    // The deque is filled only here, so references given out by Commands stay valid as long as the
    // environment.
    for (ShapedCommand::Shape &shape : Shapes())
        commands_.emplace_back(std::move(shape));
}

ShapedCommand &DataEnvironment::Commands(const QString &name)
{
    for (ShapedCommand &command : commands_)
        if (SameName(command.Name(), name))
            return command;
    NotFound(name);
}

DataEnvironment &GateDataEnvironment()
{
    static DataEnvironment environment;
    return environment;
}

} // namespace desk::gate
