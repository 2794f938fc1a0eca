#pragma once

// The safety-training lines (table SafetyTraining) and the visitors' header
// rows (Master) as the Safety Training window reads and writes them. Every
// statement takes its values as parameters; each save runs in one
// transaction of its own that is committed only when every statement of it
// did what it must, and rolled back on every other way out.
//
// The line with the highest STLineNo is a visitor's current training (the
// registration desk's check reads only that one); lines are numbered 1, 2,
// 3, ... per visitor, and only the highest line is ever changed or deleted.

#include "platform/db/keyed_cursor.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace desk::records {

// A visitor's header as the window shows it: each text trimmed.
struct TrainingVisitor {
    QString name;
    QString company;
    QString contact;
};

struct TrainingLine {
    int lineNo = 0;
    QDate date;
    QDate expiry;
    QString remarks; // "" for Null
};

// The first count distinct identity numbers, trimmed, ascending, of the
// visitors with at least one training line (every visitor's: VisitorIds,
// visitor_records.h): a pick list, whose other numbers are found as typed.
QStringList TrainedVisitorIds(db::Connection &connection, int count);

// The Master row stored under the number exactly (with withLines, only when
// it has a line).
std::optional<TrainingVisitor> FindTrainingVisitor(db::Connection &connection, const QString &id, bool withLines);

// The visitor's lines in ascending line order.
std::vector<TrainingLine> TrainingLines(db::Connection &connection, const QString &id);

// A line as the window saves it, with the visitor's header.
struct TrainingEntry {
    QString id; // trimmed
    TrainingVisitor visitor;
    QDate date;
    QDate expiry;
    QString remarks; // trimmed
};

enum class TrainingSave {
    Saved,
    // The line to change is gone or no longer the highest (another desk
    // changed the visitor's lines): nothing was written.
    LineNotFound,
    // The visitor's lines have used up the line numbers: nothing was written.
    NoLineNumberLeft,
};

// Writes the header (its Master row updated, or inserted when there is
// none) and a new line numbered after the highest.
TrainingSave SaveNewLine(db::Connection &connection, const TrainingEntry &entry);
// Writes the header and the dates and remark of line lineNo, the highest.
TrainingSave UpdateLine(db::Connection &connection, const TrainingEntry &entry, int lineNo);
// Deletes line lineNo of the visitor, when it is the highest; Master stays.
TrainingSave DeleteLine(db::Connection &connection, const QString &id, int lineNo);

// The navigation list: the visitors that have training lines (Id, Name,
// Company, Contact), ordered by number, read as it moves from the lines'
// side (a site with few trained visitors among many is not walked visitor by
// visitor), standing on its first row when opened.
class TrainingNavigation {
public:
    // True when it has rows.
    bool Open(db::Connection &connection);
    void Close();
    bool IsOpen() const { return rows_.IsOpen(); }
    db::KeyedCursor &Rows() { return rows_; }
    QString CurrentId() const;
    TrainingVisitor CurrentVisitor() const;

private:
    db::KeyedCursor rows_;
};

// Whether the visitor has a training line and, when it has, the expiry of
// the line with the highest line number (not the latest expiry). A line
// without an expiry date gives an invalid date.
std::optional<QDate> GetSafetyTrainingExpiry(db::Connection &connection, const QString &idNumber);

} // namespace desk::records
