#pragma once

// For the tests of the records modules and of the windows that call them:
// rows of the declaration and release tables, reading a column or a query
// plan, and the loop that fails every database step of a write.

#include "desk/testing/desk_test.h"

#include "platform/forms/seam.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace desk::testing {

// Answers every box shown while it lives with its first button and keeps
// the texts, for the loops that fail every step of a write.
class AnsweredBoxes : public forms::MessageBoxSeam {
public:
    AnsweredBoxes() : previous_(forms::InstallMessageBoxSeam(this)) {}
    ~AnsweredBoxes() override { forms::InstallMessageBoxSeam(previous_); }
    AnsweredBoxes(const AnsweredBoxes &) = delete;
    AnsweredBoxes &operator=(const AnsweredBoxes &) = delete;

    int Show(const QString &prompt, int buttonsAndIcon, const QString &) override
    {
        texts << prompt;
        return forms::AnswersOffered(buttonsAndIcon).front();
    }

    QStringList texts;

private:
    forms::MessageBoxSeam *previous_;
};

// The plan SQLite chooses for a query, one step a line.
QString QueryPlan(const QString &query);

// A declaration of the visitor on the day, by "Tan" of company; its IDId.
qint64 AddDeclaration(const QString &idNumber, bool out, const QDate &day, const QString &company = "Acme",
                      const QString &name = "Tan");
// Line n of the declaration: model "M<n>", description "D<n>", one piece;
// taken out at 17:00 on 5 Jan 2026 when takenOut.
void AddDeclaredLine(qint64 declaration, int line, bool takenOut = false);

// A release to the bearer for the employee on the day; its PRId.
qint64 AddRelease(const QString &bearer, const QString &employee, const QDate &day);
// Line n of the release: model "M<n>", description "Item <n>"; returned at
// 16:00 on 5 Jan 2026 when returned.
void AddReleasedLine(qint64 release, int line, bool returnable, bool returned = false);

// The first column of every row of the query, as text.
QStringList Column(const QString &sql);

// Both gate tables of declarations (or releases) as text, for before-and-after.
QStringList DeclarationTables();
QStringList ReleaseTables();

// The message boxes a write shows, by their texts: those before its first
// statement (questions, answered with their first button), those after a
// success, and whether a failure shows the common error box (a window's
// handler) or raises (a records module).
struct BoxesOfAWrite {
    QStringList before;
    QStringList afterSuccess;
    bool failureShown = false;
};

// Runs write with the 1st, 2nd, ... database call failing in turn: each
// failure must leave tables() as before; the run that no failure reaches
// must succeed. Boxes are answered and checked as boxes says.
void EveryStepFailsCleanly(const std::function<QStringList()> &tables, const std::function<void()> &write,
                           const BoxesOfAWrite &boxes = {});

} // namespace desk::testing
