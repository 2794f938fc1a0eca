#pragma once

// The faces of the windows that the registration desk opens by name and hands
// parameters to (before the modal show) or reads results from (after it).
// Each window implements its face; callers reach it through the window
// catalog (MakeWindow, Face), never through the window's own header.

#include <QString>

namespace db {
class Recordset;
}
namespace lectora {
class MyLectora;
}

namespace desk {

// "Safety Training", opened for one visitor ready for a new training line.
class SafetyTrainingFace {
public:
    virtual ~SafetyTrainingFace() = default;
    virtual void InitParameter(const QString &idNumber, const QString &name, const QString &company,
                               const QString &contact) = 0;
};

// "Item Declaration ( Non Company Property )": the visitor's own items at
// check-in. It writes nothing; the caller reads the lines back.
class ItemDeclarationInFace {
public:
    virtual ~ItemDeclarationInFace() = default;
    virtual void InitParameter(const QString &idNumber, const QString &name, const QString &company,
                               const QString &dateIn, const QString &timeIn) = 0;
    // The visitor's open declaration, 0 when there is none.
    virtual void SetCurrentKeyId(int id) = 0;
    // Lines to show (borrowed until the window closes), then shown by
    // PopulateItemDeclarationInDetails.
    virtual void SetItemDeclarationDetails(db::Recordset &lines) = 0;
    virtual void PopulateItemDeclarationInDetails() = 0;
    // After an OK: one row per listed line (LineNo, Model, Description, Qty,
    // Remarks, IDId: 0 for a line added in the window). Owned by the window.
    virtual db::Recordset &ItemDeclarationDetails() = 0;
    // True when the window was closed with OK.
    virtual bool ReturnFlag() const = 0;
    virtual QString IdentificationNumber() const = 0;
};

// "Item Declaration [Out]": the declared lines that leave with the visitor.
class ItemDeclarationOutFace {
public:
    virtual ~ItemDeclarationOutFace() = default;
    virtual void InitParameter(int declarationId, const QString &idNumber, const QString &name, const QString &company,
                               const QString &dateIn) = 0;
};

// "Property Release": company property released to a bearer.
class PropertyReleaseOutFace {
public:
    virtual ~PropertyReleaseOutFace() = default;
    virtual void InitIDParameter(const QString &idNumber, const QString &name, const QString &company) = 0;
};

// "Property Release" opened for an employee as the requester: the break
// windows set the number before the modal show.
class PropertyReleaseEmployeeFace {
public:
    virtual ~PropertyReleaseEmployeeFace() = default;
    virtual void SetEmployeeNumber(const QString &number) = 0;
};

// "IC Image": the photo stored on the identity card, fetched at its load from
// the open reader object the caller hands over first.
class IcPhotoFace {
public:
    virtual ~IcPhotoFace() = default;
    // Borrowed until the window is destroyed; the caller opens and closes the reader.
    virtual void SetObjLectora(lectora::MyLectora &reader) = 0;
};

} // namespace desk
