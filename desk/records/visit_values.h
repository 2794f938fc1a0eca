#pragma once

#include <QString>
#include <QTime>

namespace desk::records {

// A visit as the Visitor Registration tab collects it from its fields
// (RegAssignData): the identity number, name, company, purpose and person
// trimmed, the other texts as typed or shown.
struct VisitValues {
    QString idNumber;
    QString name;
    QString company;
    QString contact;
    QString purpose;
    QString person;
    QString carNo;
    QString category;
    QString department;
    QString badge;
    QString dateIn; // "dd mmm yyyy", as the date-in box shows it
    QTime timeIn;
    QString keyedBy;
};

} // namespace desk::records
