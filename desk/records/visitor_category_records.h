#pragma once

// The visitor categories (table preVisitorCategory) as the Visitor Category
// window browses them, in Id order.

#include "desk/records/record_cursor.h"

namespace desk::records {

struct Category {
    QString code;          // Visitor_Category as stored
    QString description;   // Visitor_Desc as stored, "" for Null
    bool training = false; // TrainingFlag; Null reads as No
};

class CategoryList {
public:
    void Open(db::Connection &connection);
    void Close() { rows_.Close(); }
    bool IsOpen() const { return rows_.IsOpen(); }

    // The codes of the pick list, trimmed, in Id order.
    PickList Codes() { return rows_.Column(QStringLiteral("Visitor_Category")); }
    // To the row of this code, compared as the database compares text.
    void NarrowTo(const QString &code);
    void Widen() { rows_.Widen(); }

    bool OnRow() const { return rows_.OnRow(); }
    Category Current() const;
    bool Step(NavigationStep step) { return rows_.Step(step); }

    // The flag is written 1 or 0.
    void Add(const Category &category);
    // The description and flag of the row stood on; its code never changes.
    void UpdateCurrent(const QString &description, bool training);
    void DeleteCurrent() { rows_.DeleteCurrent(); }

private:
    RecordBrowse rows_;
};

// Whether a category of this code is stored, compared as the database
// compares text. Errors pass to the caller.
bool CategoryExists(db::Connection &connection, const QString &code);

// Whether visitors of the category need a valid safety training; false for
// an unknown category or a Null flag.
bool GetCategoryTrainingFlag(db::Connection &connection, const QString &category);

} // namespace desk::records
