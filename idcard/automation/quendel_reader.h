/*
 * Declares the card reader object that callers use through the MyLectora interface, with a shared
 * Krd45Api making the library calls. OpenReader and CloseReader move closed_, ResetReader sets
 * cardReady_, and the card reads go by these flags to decide what must happen before the library
 * is asked for a record. Handing the library in through the constructor lets tests run without a
 * reader.
 */
#pragma once

#include "idcard/automation/include/lectora/my_lectora.h"
#include "idcard/automation/krd45_binding.h"

namespace lectora {

// The reader object over the client library. Created closed; OpenReader
// opens it and powers the card, CloseReader closes it, and the get members
// open it on port 15 when it is closed. Releasing an open object closes the
// reader; a failure there is not passed on. One thread only.
class QuendelReader : public MyLectora {
public:
    explicit QuendelReader(std::shared_ptr<Krd45Api> krd45);
    ~QuendelReader() override;
    // A copy would close the same reader a second time on release, so copying is off.
    QuendelReader(const QuendelReader &) = delete;
    QuendelReader &operator=(const QuendelReader &) = delete;

    QString OpenReader(int32_t PortNumber) override;
    void CloseReader() override;
    void ResetReader() override;
    int16_t isCardReady() override;
    int16_t getJPNData(QString &mVersionNo, QString &mSize, QString &mOName, QString &mName, QString &mKSName,
                       QString &mIDNo, QString &mGender, QString &mOldIDNo, QString &mBirthPlace, QDate &mBirthDate,
                       QDate &mIssueDate, QString &mCitizenship, QString &mRace, QString &mReligion,
                       QString &mEMOrigine, QString &mRJ, QString &mKT, QString &mOtherID, QString &mCategory,
                       QString &mCardVerNo, QDate &mGCExpiryDate, QString &mGCHNation, QString &mAddress1,
                       QString &mAddress2, QString &mAddress3, QString &mPostCode, QString &mCity, QString &mState,
                       QString &mSocsoNo, Collection &mProperties) override;
    int16_t getJPJData(QString &mVerNo, QString &mSize, QString &mOwnerCategory, QString &mLicenseType,
                       QString &mVehicleClass, QString &mPSVClass, QString &mPSVDesc, QString &mGDLClass,
                       QString &mPDLDesc, QDate &mPDLDateStart, QDate &mPDLDateEnd, QDate &mCDLDateStart,
                       QDate &mCDLDateEnd, QDate &mPSVDateStart, QDate &mPSVDateEnd, QDate &mGDLDateStart,
                       QDate &mGDLDateEnd, QString &mHandiRegNo, QString &mKejaraPoint, QString &mSuspenGenNo,
                       QDate &mKejaraPointDate, QString &mSuspensionInfo, QString &mCELicenseType, QDate &mCEDate,
                       QString &mCERemark, QString &mSummonData, Collection &mProperties) override;
    int16_t getImmigrationData(QString &PassportNo, QString &PassportType, QDate &PassportExpiryDate,
                               QString &SingPMTNo, QString &SingPMTType, QDate &SingPMTExpiryDate, QString &BruneiPMTNo,
                               QString &BruneiPMTType, QDate &BruneiPMTExpiryDate, Collection mProperties) override;
    int16_t getMEPSData(double &mBalance, Collection &mProperties) override;
    bool getPhoto(QByteArray &mImage, int16_t &mSize, Collection &mProperties) override;
    int16_t getBiometricData(QString &mLeftFinger, QString &mRightFinger, QString &mLeftFingerData,
                             QString &mRightFingerData, Collection &mProperties) override;
    bool isClosed() override { return closed_; }
    // 0 both before and after opening, as no other number is ever stored.
    int32_t ReaderNo() override { return readerNo_; }
    // The last port that passed the checks in OpenReader, even if Init then failed; 0 before that.
    int16_t PortNo() override { return portNo_; }

private:
    // Must run before a reset, because the reset needs an open reader.
    void OpenOnDemand();
    void ResetUnlessReady();

    std::shared_ptr<Krd45Api> krd45_;
    int32_t readerNo_ = 0;
    int16_t portNo_ = 0;
    // Starts true, so the first card read opens the reader and an unused object has nothing to
    // close.
    bool closed_ = true;
    // Set by a successful reset; isCardReady does not change it.
    bool cardReady_ = false;
    // The latest library result. 0 means success, except after the status call, whose code is
    // simply passed to the caller.
    int16_t lastResult_ = 0;
};

} // namespace lectora
