#pragma once

// Stand-ins for the windows the desk opens by name in other subsystems:
// each implements the window's face, keeps what it was given, and lets the
// test's script (forms::testing::ScriptedWindows) decide what the user does
// while it is shown. RegisterFakeWindows() puts them in the catalog under
// the real windows' names.

#include "desk/common/window_interfaces.h"

#include "platform/db/recordset.h"
#include "platform/forms/window.h"

#include <QStringList>

namespace desk::testing {

class FakeSafetyTraining : public forms::Window, public SafetyTrainingFace {
public:
    FakeSafetyTraining() : forms::Window(QStringLiteral("frmSafetyTraining")) {}
    void InitParameter(const QString &idNumber, const QString &name, const QString &company,
                       const QString &contact) override
    {
        given = {idNumber, name, company, contact};
    }
    QStringList given;
};

class FakeItemDeclarationIn : public forms::Window, public ItemDeclarationInFace {
public:
    FakeItemDeclarationIn();

    void InitParameter(const QString &idNumber, const QString &name, const QString &company, const QString &dateIn,
                       const QString &timeIn) override;
    void SetCurrentKeyId(int id) override { currentKeyId = id; }
    void SetItemDeclarationDetails(db::Recordset &lines) override { givenLines = &lines; }
    void PopulateItemDeclarationInDetails() override;
    db::Recordset &ItemDeclarationDetails() override { return result; }
    bool ReturnFlag() const override { return returnFlag; }
    QString IdentificationNumber() const override { return given.value(0); }

    // What the script does: OK with these lines, one description each
    // (IDId 0, a line added in the window), or with the lines given back
    // as they came.
    void OkWith(const QStringList &descriptions);
    void OkWithLinesGiven();

    QStringList given; // the five texts, trimmed
    int currentKeyId = -1;
    db::Recordset *givenLines = nullptr;
    QStringList shownLines; // descriptions the window listed
    db::Recordset result;
    bool returnFlag = false;
};

class FakeItemDeclarationOut : public forms::Window, public ItemDeclarationOutFace {
public:
    FakeItemDeclarationOut() : forms::Window(QStringLiteral("frmItemDeclarationOut")) {}
    void InitParameter(int declarationId, const QString &idNumber, const QString &name, const QString &company,
                       const QString &dateIn) override
    {
        declaration = declarationId;
        given = {idNumber, name, company, dateIn};
    }
    int declaration = -2;
    QStringList given;
};

class FakePropertyReleaseOut : public forms::Window, public PropertyReleaseOutFace {
public:
    FakePropertyReleaseOut() : forms::Window(QStringLiteral("frmPropertyReleaseOut")) {}
    void InitIDParameter(const QString &idNumber, const QString &name, const QString &company) override
    {
        given = {idNumber, name, company};
    }
    QStringList given;
};

// The ID photo window: failsToShow makes its load give up, as the real one
// does when the card's photo cannot be had.
class FakeIcPhoto : public forms::Window, public IcPhotoFace {
public:
    FakeIcPhoto() : forms::Window(QStringLiteral("frmShowICPic")) {}
    void SetObjLectora(lectora::MyLectora &r) override { reader = &r; }
    lectora::MyLectora *reader = nullptr;
    static inline bool failsToShow = false;

protected:
    void Form_Load() override;
};

void RegisterFakeWindows();

} // namespace desk::testing
