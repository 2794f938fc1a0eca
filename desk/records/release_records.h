#pragma once

// The property releases: company property a bearer takes out for an employee
// (the requester), and the return of its returnable lines. Two tables:
// PropertyRelease_Master, one row a release (PRId, the bearer's BearerIDNo,
// BearerName, BearerCompany, the requester's EmpNo, EmpName, EmpDept,
// KeyedBy, DateOut, TimeOut), and PropertyRelease_Details, one row a line
// (PRId, LineNo, Description, Model, Qty, Remarks, ExpectedReturnDate,
// PRReturnable, PRReturnDate, PRReturnTime). Every statement on them lives
// here.
//
// Terms:
//   returnable line   PRReturnable Yes, with an ExpectedReturnDate;
//   open release      a release with a returnable line whose PRReturnDate is
//                     Null;
//   release of the day of a bearer (requester): the release with that
//                     BearerIDNo (EmpNo) and today's DateOut; the lowest PRId
//                     when there are several.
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

// Opens, read-only, the open releases, by PRId, with the columns the search
// lists and narrows by: PRId, BearerIDNo, BearerName, BearerCompany, EmpNo,
// EmpName, EmpDept and DateOut.
void OpenReleasesToReturn(db::Recordset &releases, db::Connection &connection);
// The statement it runs (no input), for the check of its plan.
QString ReleasesToReturn();

// Opens, read-only, the distinct values of one of those columns (the
// program's own name) over those releases, in no set order.
void OpenWordsOfReleasesToReturn(db::Recordset &words, db::Connection &connection, const QString &column);

// Opens, read-only, every detail column of the returnable lines of one
// release, returned or not, by LineNo.
void OpenReturnableLinesOfRelease(db::Recordset &lines, db::Connection &connection, qint64 releaseId);

// --- The property reports ---

// Opens the releases whose DateOut is in the range (first and last day
// included), every column, in the order they were released, and the lines
// of those releases, in line order; with notReturned, only the releases
// with a returnable line not returned, and only such lines. Both static and
// read-only, for a report to read.
void OpenReleasesInRange(db::Recordset &releases, db::Recordset &lines, db::Connection &connection, const QDate &first,
                         const QDate &last, bool notReturned);

// --- The release window ---

struct ReleaseMaster {
    QString bearerIdNo; // texts stored trimmed
    QString bearerName;
    QString bearerCompany;
    QString empNo;
    QString empName;
    QString empDept;
    QString keyedBy;
    QDate dateOut;
    QTime timeOut;
};

// A line as the release window saves it.
struct ReleaseLine {
    QString model;
    QString description;
    int qty = 0;
    QString remarks;
    QDate expectedReturn; // valid exactly for a returnable line
    // The line's LineNo when it came with the reopened release, 0 for a line
    // added since: a returnable line that had a return recorded keeps it.
    int storedLineNo = 0;
};

// The release of the day of the bearer (byRequester false) or the requester.
std::optional<qint64> FindReleaseOfTheDay(db::Connection &connection, const QString &key, bool byRequester,
                                          const QDate &today);

struct StoredReleaseLine {
    int lineNo = 0;
    QString model; // texts trimmed, "" for Null
    QString description;
    int qty = 0;
    QString remarks;
    QDate expectedReturn; // invalid for Null
};

struct StoredRelease {
    ReleaseMaster master;                 // texts trimmed
    std::vector<StoredReleaseLine> lines; // by LineNo
};

// The release and its lines; nullopt when it has no line (or is not there).
std::optional<StoredRelease> LoadRelease(db::Connection &connection, qint64 releaseId);

// Saves what the release window shows and answers the release's PRId, or 0
// when it is gone:
// - releaseId 0: a new release, inserted (its PRId comes from the insert)
//   with its lines numbered 1, 2, 3 ... in list order; without lines nothing
//   is written;
// - otherwise the reopened release: the master overwritten, its lines
//   deleted and the list inserted again as above, each returnable line with
//   a storedLineNo keeping the return that line had; with no line left the
//   master goes too.
// A reopened release that another desk has deleted raises the row-changed
// error and nothing is written.
qint64 SaveRelease(db::Connection &connection, qint64 releaseId, const ReleaseMaster &master,
                   const std::vector<ReleaseLine> &lines);

// --- The return window ---

// The distinct trimmed BearerIDNo, EmpNo and DateOut of the open releases,
// each ascending.
QStringList OpenReleaseBearerIds(db::Connection &connection);
QStringList OpenReleaseEmployeeNumbers(db::Connection &connection);
std::vector<QDate> OpenReleaseDates(db::Connection &connection);

struct OpenReleaseChoice {
    enum class Key { DateOut, EmpNo, BearerIdNo, ReleaseId };
    Key key = Key::ReleaseId;
    QString text;  // EmpNo, BearerIdNo
    QDate day;     // DateOut
    qint64 id = 0; // ReleaseId
};

struct OpenRelease {
    qint64 id = 0;
    ReleaseMaster master; // texts trimmed
};

// The open release that meets the choice; the lowest PRId when several do.
std::optional<OpenRelease> FindOpenRelease(db::Connection &connection, const OpenReleaseChoice &choice);

struct ReturnableLine {
    qint64 releaseId = 0;
    int lineNo = 0;
    QString model; // texts trimmed, "" for Null
    QString description;
    int qty = 0;
    QDate expectedReturn; // invalid for Null
    QDate returnDay;      // invalid while not returned
    QTime returnTime;
    QString remarks;
};

// The returnable lines of the release, returned or not, by LineNo.
std::vector<ReturnableLine> ReturnableLines(db::Connection &connection, qint64 releaseId);

// The return window's Save: every listed line, returned at its stamp or
// not, in one transaction. A line that is no longer there (the release was
// reopened and rewritten meanwhile) raises the row-changed error and
// nothing is written.
void RecordReturns(db::Connection &connection, const std::vector<LineStamp> &lines);

} // namespace desk::records
