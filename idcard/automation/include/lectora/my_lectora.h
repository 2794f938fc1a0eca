#pragma once

// The card reader automation interface the desk program calls: one reader
// object per card read, its card fields coming back in by-reference
// arguments. Members raise core::RuntimeError (number and description) for
// the failures the desk traps. This is the Lectora library's whole public
// face: link the Lectora target and include "lectora/my_lectora.h".

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <memory>

#define LECTORA_EXPORT __attribute__((visibility("default")))

namespace lectora {

// Port numbers of the desk's port mapping. No member takes the type itself.
enum Port : int32_t {
    QR_COM1 = 0,
    QR_COM2 = 1,
    QR_COM3 = 2,
    QR_COM4 = 3,
    QR_COM5 = 4,
    QR_COM6 = 5,
    QR_COM7 = 6,
    QR_COM8 = 7,
    QR_USB = 15,
    QR_USB1 = 15,
    QR_KEYB = 16,
    QR_PCSC = 20,
    QR_USB2 = 30,
    QR_USB3 = 31,
    QR_USB4 = 32,
};

// The caller's property collection; no member reads or changes it.
using Collection = QVariantList;

// The thirteen members in their fixed order. Text arguments come back at the
// record field's full width: the text, then the zero characters filling the
// field, so callers trim.
class LECTORA_EXPORT MyLectora {
public:
    virtual ~MyLectora() = default;

    // Initialises the card library and powers the card; "Init KRD45 Success"
    // or "Init KRD45 Failed" (the object then stays closed). Port -1 raises
    // 10006; a port outside 16 bits raises Overflow.
    virtual QString OpenReader(int32_t PortNumber) = 0;
    // Raises 11006 when the library cannot close the reader.
    virtual void CloseReader() = 0;
    // Powers the card; raises 11007 when that fails.
    virtual void ResetReader() = 0;
    // 0 no card, 1 present, 2 powered, or the reader's error.
    virtual int16_t isCardReady() = 0;
    // Opens on demand, always powers the card, reads the identity
    // application; raises 11007 when the read fails and TypeMismatch when the
    // birth date is not a date. mCardVerNo is left as it is.
    virtual int16_t getJPNData(QString &mVersionNo, QString &mSize, QString &mOName, QString &mName, QString &mKSName,
                               QString &mIDNo, QString &mGender, QString &mOldIDNo, QString &mBirthPlace,
                               QDate &mBirthDate, QDate &mIssueDate, QString &mCitizenship, QString &mRace,
                               QString &mReligion, QString &mEMOrigine, QString &mRJ, QString &mKT, QString &mOtherID,
                               QString &mCategory, QString &mCardVerNo, QDate &mGCExpiryDate, QString &mGCHNation,
                               QString &mAddress1, QString &mAddress2, QString &mAddress3, QString &mPostCode,
                               QString &mCity, QString &mState, QString &mSocsoNo, Collection &mProperties) = 0;
    // Opens on demand, powers the card unless it is ready, reads the driving
    // licence; raises 11009 when the read fails. mCEDate is left as it is.
    virtual int16_t getJPJData(QString &mVerNo, QString &mSize, QString &mOwnerCategory, QString &mLicenseType,
                               QString &mVehicleClass, QString &mPSVClass, QString &mPSVDesc, QString &mGDLClass,
                               QString &mPDLDesc, QDate &mPDLDateStart, QDate &mPDLDateEnd, QDate &mCDLDateStart,
                               QDate &mCDLDateEnd, QDate &mPSVDateStart, QDate &mPSVDateEnd, QDate &mGDLDateStart,
                               QDate &mGDLDateEnd, QString &mHandiRegNo, QString &mKejaraPoint, QString &mSuspenGenNo,
                               QDate &mKejaraPointDate, QString &mSuspensionInfo, QString &mCELicenseType,
                               QDate &mCEDate, QString &mCERemark, QString &mSummonData, Collection &mProperties) = 0;
    // As getJPJData for the immigration application; raises 11009.
    virtual int16_t getImmigrationData(QString &PassportNo, QString &PassportType, QDate &PassportExpiryDate,
                                       QString &SingPMTNo, QString &SingPMTType, QDate &SingPMTExpiryDate,
                                       QString &BruneiPMTNo, QString &BruneiPMTType, QDate &BruneiPMTExpiryDate,
                                       Collection mProperties) = 0;
    // Returns 0 and reads nothing.
    virtual int16_t getMEPSData(double &mBalance, Collection &mProperties) = 0;
    // On a successful read mImage receives the photo record's first 5001
    // bytes and mSize the photo's length; a failed read assigns nothing and
    // raises nothing. Always False.
    virtual bool getPhoto(QByteArray &mImage, int16_t &mSize, Collection &mProperties) = 0;
    // Returns 0 and reads nothing.
    virtual int16_t getBiometricData(QString &mLeftFinger, QString &mRightFinger, QString &mLeftFingerData,
                                     QString &mRightFingerData, Collection &mProperties) = 0;
    virtual bool isClosed() = 0;
    virtual int32_t ReaderNo() = 0;
    virtual int16_t PortNo() = 0;
};

// A new, closed reader object. Releasing an open one closes the reader first.
LECTORA_EXPORT std::unique_ptr<MyLectora> MakeQuendelReader();

} // namespace lectora

// The same for callers that bind by name; the caller deletes the object.
// Null when the object cannot be made; nothing is thrown.
extern "C" LECTORA_EXPORT lectora::MyLectora *CreateQuendelReader();
