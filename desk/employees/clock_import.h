#pragma once

// One import pass of the time clock's transaction file.
//
// The clock's software appends punches to the transaction file while the
// desk reads them, so a pass takes the file over first: it renames it to a
// work file beside it (a work file left by an earlier pass goes first),
// reads only the whole lines it has not read yet (an unended last line only
// once the file has not changed since the previous pass), applies them in
// one transaction, appends the lines it did not import to a reject file
// beside it (each as the clock wrote it, a tab and why it was not booked), and deletes the work file once a pass finds it as the previous
// pass left it. A work file replaced or cut shorter meanwhile is read again
// from its start. A clock that still writes to the work file after the rename is
// read on the next pass. A punch not later than the employee's latest
// recorded time that day counts as done, so a work file read again (after a
// failed pass, or left over by an earlier run of the program) books nothing
// twice; its rejected lines may then be written to the reject file twice.
// A punch is booked under the stored number of the employee it names (the
// staff number and the employee's number compared with the clock's filler
// taken off both, down to one filler for a number that is only filler, so
// that 000000 books employee 000 or 0); one that names no employee, or two,
// is rejected.

#include "desk/common/break_settings.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

namespace db {
class Connection;
}

namespace desk {

// The work and reject files of a transaction file.
QString WorkFileOf(const QString &transactionFile);
QString RejectFileOf(const QString &transactionFile);

struct ClockPass {
    enum class Outcome {
        NoFile,    // neither a transaction nor a work file
        BadFormat, // the layout cannot be used: message says why
        Done,
    };
    Outcome outcome = Outcome::Done;
    QString message;
    int registered = 0; // punches written
    int rejected = 0;   // lines sent to the reject file
};

// A file as a pass saw it: which file (device and inode) and its size; -1
// for none.
struct WorkFileState {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    bool operator==(const WorkFileState &) const = default;
};

// Runs passes for one window, remembering the work file between them.
class ClockImport {
public:
    // Reads the three file locations from the settings, and the break length
    // for lateness. Run-time errors (a file that cannot be moved, read or
    // written, a database error) pass to the caller after the transaction
    // rolls back; the work file then stays for the next pass. A pass whose
    // COMMIT lost its answer looks its last punch up and goes on as done
    // when the server kept it.
    ClockPass RunPass(db::Connection &connection, const QString &userId, const QDate &today);

private:
    WorkFileState work_;  // the work file at the previous pass
    qint64 consumed_ = 0; // how much of it has been applied
};

} // namespace desk
