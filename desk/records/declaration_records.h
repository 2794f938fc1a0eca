#pragma once

// The item declarations: the goods a visitor declares at check-in and takes
// out at check-out or later. Two tables: ItemDeclaration_Master, one row a
// declaration (IDId, the visitor's IDNo, Name, Company, the check-in and
// check-out columns, FlagOut), and ItemDeclaration_Details, one row a
// declared line (IDId, LineNo, Description, Model, Qty, Remarks, ItemDateOut,
// ItemTimeOut). Every statement on them lives here; the windows and the
// registration desk call these functions with the connection to use.
//
// Terms:
//   pending declaration   a master whose FlagOut is No;
//   line not taken out    a line whose ItemDateOut is Null;
//   item left behind      a line not taken out of a declaration whose
//                         FlagOut is Yes;
//   the visitor's lines not taken out: of every declaration of the visitor's
//                         IDNo, whatever its FlagOut.
//
// Every write of one call is one transaction (the caller's, when it has one
// open): a failure leaves the tables as they were. Errors pass to the caller;
// a write whose COMMIT lost its answer looks what it wrote up and returns as
// done when the server kept it (db::SavedOrLookedUp).

#include "desk/records/gate_statements.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>
#include <vector>

namespace db {
class Connection;
class Recordset;
} // namespace db

namespace desk::records {

// --- The search dialog ---

// Opens, read-only, the declarations with items left behind, by IDId, with
// the columns the search lists and narrows by: IDId, IDNo, Name, Company,
// DateIn and TimeIn.
void OpenDeclarationsWithItemsLeftBehind(db::Recordset &declarations, db::Connection &connection);
// The statement it runs (no input), for the check of its plan.
QString DeclarationsWithItemsLeftBehind();

// Opens, read-only, the distinct values of one of those columns (the
// program's own name) over those declarations, in no set order.
void OpenWordsOfDeclarationsWithItemsLeftBehind(db::Recordset &words, db::Connection &connection,
                                                const QString &column);

// Opens, read-only, every detail column of the lines of one declaration, by
// LineNo.
void OpenLinesOfDeclaration(db::Recordset &lines, db::Connection &connection, qint64 declarationId);

// --- The goods reports ---

// Opens the declarations whose DateIn is in the range (first and last day
// included), every column, in the order they were declared, and the lines
// of those declarations, in line order; with notTakenOut, only the
// declarations with a line not taken out, and only such lines. Both static
// and read-only, for a report to read.
void OpenDeclarationsInRange(db::Recordset &declarations, db::Recordset &lines, db::Connection &connection,
                             const QDate &first, const QDate &last, bool notTakenOut);

// --- The registration desk ---

// Opens, read-only, every detail column of the visitor's lines not taken out,
// ordered by LineNo: what the declaration window shows at first.
void OpenVisitorLinesNotTakenOut(db::Recordset &lines, db::Connection &connection, const QString &idNumber);

// The visitor's pending declaration; the lowest IDId when there are several.
std::optional<qint64> FindPendingDeclaration(db::Connection &connection, const QString &idNumber);

// Whether the visitor has any line not taken out.
bool HasItemsNotTakenOut(db::Connection &connection, const QString &idNumber);

// The pending declaration of a visitor still on site (joined to the visitor's
// Registration row), for the check-out's hand-over to the out window.
std::optional<qint64> FindPendingDeclarationOnSite(db::Connection &connection, const QString &idNumber);

// The visit whose declaration is written: the master row's values.
struct VisitHeader {
    QString idNumber; // trimmed
    QString name;
    QString company;
    QString keyedBy;
    QDate dateIn;
    QTime timeIn;
};

// Writes the lines the declaration window handed back (fields LineNo, Model,
// Description, Qty, Remarks, IDId; the rows its filter lets through, from the
// first, the record's position untouched) for the visit at an edit of the
// visit and at its check-out.
// - A line whose IDId is 0 (added in the window) or the visitor's pending
//   declaration belongs to this visit: before the first one, the pending
//   declaration's lines are deleted, or, without one, a master is inserted
//   with the header (its IDId comes from the insert). These lines are then
//   inserted under it numbered 1, 2, 3 ... in record order.
// - Any other line is of an earlier declaration, left behind: its
//   Description, Model, Qty and Remarks are updated in place.
// With only lines of earlier declarations the pending declaration keeps its
// lines; with no line at all it is deleted (lines, then master). A line of an
// earlier declaration that is no longer there raises the row-changed error.
void SaveDeclaration(db::Connection &connection, const VisitHeader &visit, const db::Recordset &lines);

// Writes the handed-back lines (as SaveDeclaration reads them) at check-in,
// as SaveDeclaration does, but a record with no line writes nothing. A
// declaration still pending (its out window was cancelled when the visitor
// last left) is the visit's: its lines and the new ones go on in it, and no
// second pending declaration is made.
void SaveCheckInDeclaration(db::Connection &connection, const VisitHeader &visit, const db::Recordset &lines);

// Removes the visitor's pending declaration (master, then lines), when there
// is one: the visit it belongs to was deleted.
void DeletePendingDeclaration(db::Connection &connection, const QString &idNumber);

// --- The out window ---

// The distinct IDNo, trimmed, of the declarations with items left behind,
// ascending.
QStringList LeftBehindIdNumbers(db::Connection &connection);

// Which declarations the out window lists: those with a line not taken out
// (in the search way only those with FlagOut Yes), narrowed by one key.
struct DeclarationChoice {
    enum class Key { IdNumber, Company, DateIn };
    Key key = Key::IdNumber;
    bool leftBehindOnly = false;
    qint64 declarationId = 0; // Key::IdNumber: this one declaration when above 0
    QString idNumber;         // every key but a declaration id
    QString company;          // Key::Company
    QDate dateIn;             // Key::DateIn
};

struct DeclarationHeader {
    qint64 id = 0;
    QString idNumber; // the rest trimmed
    QString name;
    QString company;
    QDate dateIn;
};

// The declarations of the choice, ordered by IDId.
std::vector<DeclarationHeader> FindDeclarationsToTakeOut(db::Connection &connection, const DeclarationChoice &choice);

struct LineToTakeOut {
    qint64 declarationId = 0;
    int lineNo = 0;
    QString model; // texts trimmed, "" for Null
    QString description;
    int qty = 0;
    QString remarks;
    QDate dateIn; // the declaration's
};

// The lines not taken out of each declaration, in the order of the ids, each
// declaration's by LineNo.
std::vector<LineToTakeOut> LinesToTakeOut(db::Connection &connection, const std::vector<qint64> &declarationIds);

// The check-out of a pending declaration: its out columns and FlagOut Yes.
struct CheckOut {
    qint64 declarationId = 0;
    QString keyedBy;
    QDate day;
    QTime time;
};

// The out window's OK: the check-out (when given), then every listed line,
// taken out at its stamp or not, in one transaction. The check-out closes the
// declaration given and any other of the visitor still pending. A declaration
// or line that is no longer there raises the row-changed error and nothing is
// written.
void RecordTakingOut(db::Connection &connection, const std::optional<CheckOut> &checkOut,
                     const std::vector<LineStamp> &lines);

} // namespace desk::records
