/*
 * Drives the card reader through the client library and hands each card record back as separate
 * text and date arguments. The members that read a card first open the reader if it is closed,
 * then see that the card is powered, have the library fill a zeroed record, and copy it out once
 * the result is 0. closed_ and cardReady_ carry the state from one call to the next. A failed read
 * raises an error, except that a failed photo read leaves its arguments alone; a failed Init is
 * reported only in the returned text.
 */
#include "idcard/automation/quendel_reader.h"

#include "idcard/automation/automation_errors.h"
#include "idcard/automation/card_date.h"

#include "platform/core/codepage.h"

#include <cstring>
#include <limits>
#include <tuple>

namespace lectora {
namespace {

// The one port value treated as missing. It would fit in 16 bits, so OpenReader tests for it
// before the range check.
constexpr int32_t NoPortGiven = -1;
constexpr int32_t DefaultPort = QR_USB;

// A record field at its full width: the text, then the zeros filling it.
// The card's 8-bit text is in the desk's single-byte code page.
template <std::size_t W>
QString Text(const char (&field)[W])
{
    // The length is given, so the conversion does not stop at the first zero: a 15-byte field
    // holding 12 digits gives 15 characters. Callers that want the bare text must cut off the
    // zeros.
    return core::FromAnsi(QByteArray(field, qsizetype(W)));
}

// Gives a record with its bytes all zero, so a field the library leaves unwritten reads as zeros
// and not as old stack contents. Record must be a plain struct, since memset writes straight over
// it.
template <typename Record>
Record Cleared()
{
    Record r;
    std::memset(&r, 0, sizeof r);
    return r;
}

// Number and type are assigned before the date is converted, so an expiry date that CardDate
// rejects leaves those two already changed.
void FillGroup(const IMMGroup &g, QString &number, QString &type, QDate &expiry)
{
    number = Text(g.Number);
    type = Text(g.Type);
    expiry = CardDate(Text(g.ExpiryDate));
}

} // namespace

QuendelReader::QuendelReader(std::shared_ptr<Krd45Api> krd45) : krd45_(std::move(krd45)) {}

QuendelReader::~QuendelReader()
{
    // An object never opened, or already closed, makes no library call here.
    if (closed_)
        return;
    try {
        // Raises an error when the library reports a failure, and an exception leaving a
        // destructor would end the program.
        CloseReader();
    } catch (...) {
        // Releasing the object must not fail; the reader is gone with it.
    }
}

// Works in three steps: check the port, Init, then reset the card. A bad port raises an error
// before any state changes, a failed Init leaves closed_ as it was, and a failed reset raises the
// error of ResetReader.
QString QuendelReader::OpenReader(int32_t PortNumber)
{
    if (PortNumber == NoPortGiven)
        throw ToReaderError(AutomationError::NoPort);
    // The port is kept in 16 bits, so 40000 raises Overflow here instead of wrapping to -25536 in
    // the cast below.
    if (PortNumber < std::numeric_limits<int16_t>::min() || PortNumber > std::numeric_limits<int16_t>::max())
        throw core::RuntimeError(core::errors::Overflow, QStringLiteral("Overflow"));
    portNo_ = int16_t(PortNumber);
    lastResult_ = krd45_->Init(255, portNo_);
    if (lastResult_ != 0)
        return QStringLiteral("Init KRD45 Failed");
    readerNo_ = 0;
    // Set before the reset, so that if the reset raises an error the object still counts as open
    // and its destructor closes the reader.
    closed_ = false;
    ResetReader();
    return QStringLiteral("Init KRD45 Success");
}

void QuendelReader::CloseReader()
{
    // The handler adds this member's name to the source of an error passing through, then lets the
    // error go on to the caller.
    WithMemberHandler("CloseReader", [&] {
        lastResult_ = krd45_->Close(readerNo_);
        if (lastResult_ != 0)
            throw ToReaderError(AutomationError::CloseFailed);
        // Reached only after a successful close; a failed one leaves an open object counted as
        // open.
        closed_ = true;
    });
}

void QuendelReader::ResetReader()
{
    WithMemberHandler("ResetReader", [&] {
        lastResult_ = krd45_->ResetCard(readerNo_);
        if (lastResult_ != 0)
            throw ToReaderError(AutomationError::ResetFailed);
        // From here on the licence, immigration and photo reads skip their own reset.
        cardReady_ = true;
    });
}

int16_t QuendelReader::isCardReady()
{
    // The library's code goes back unchanged. It does not touch cardReady_, and a closed reader is
    // not opened for it.
    lastResult_ = krd45_->GetCardStatus(readerNo_);
    return lastResult_;
}

void QuendelReader::OpenOnDemand()
{
    if (closed_)
        OpenReader(DefaultPort);
}

// Goes by the flag of an earlier successful reset, without asking the card.
void QuendelReader::ResetUnlessReady()
{
    if (!cardReady_)
        ResetReader();
}

// Nothing is assigned until the library returns 0, but a date that fails to convert stops the
// copying midway: with a bad birth date, the name is already filled and the citizenship still has
// its old value.
int16_t QuendelReader::getJPNData(QString &mVersionNo, QString &mSize, QString &mOName, QString &mName,
                                  QString &mKSName, QString &mIDNo, QString &mGender, QString &mOldIDNo,
                                  QString &mBirthPlace, QDate &mBirthDate, QDate &mIssueDate, QString &mCitizenship,
                                  QString &mRace, QString &mReligion, QString &mEMOrigine, QString &mRJ, QString &mKT,
                                  QString &mOtherID, QString &mCategory, QString & /*mCardVerNo*/, QDate &mGCExpiryDate,
                                  QString &mGCHNation, QString &mAddress1, QString &mAddress2, QString &mAddress3,
                                  QString &mPostCode, QString &mCity, QString &mState, QString &mSocsoNo, Collection &)
{
    return WithMemberHandler("getJPNData", [&]() -> int16_t {
        OpenOnDemand();
        // Unconditional, unlike in the other reads, so an identity read that also opens the reader
        // resets the card twice.
        ResetReader();
        JPNCardInfo info = Cleared<JPNCardInfo>();
        lastResult_ = krd45_->GetJPNCardInfo(readerNo_, &info);
        if (lastResult_ != 0)
            throw ToReaderError(AutomationError::JpnReadFailed);
        // The card's second version is its card version; the first reaches no argument.
        mVersionNo = Text(info.CardVerNo);
        mSize = Text(info.Size);
        mOName = Text(info.OName);
        mName = Text(info.Name);
        mKSName = Text(info.KSName);
        mIDNo = Text(info.IDNo);
        mGender = Text(info.Gender);
        mOldIDNo = Text(info.OldIDNo);
        mBirthPlace = Text(info.BirthPlace);
        // CardDate raises a type mismatch on an empty field, while ConvertCardDate turns
        // 00/00/0000 into 1 January 1990, so the two cannot be swapped.
        mBirthDate = CardDate(Text(info.BirthDate));
        mIssueDate = ConvertCardDate(Text(info.IssueDate));
        mCitizenship = Text(info.Citizenship);
        mRace = Text(info.Race);
        mReligion = Text(info.Religion);
        mEMOrigine = Text(info.EMOrigine);
        mRJ = Text(info.RJ);
        mKT = Text(info.KT);
        mOtherID = Text(info.OtherID);
        mCategory = Text(info.Category);
        mGCExpiryDate = ConvertCardDate(Text(info.GCExpiryDate));
        mGCHNation = Text(info.GCHNation);
        mAddress1 = Text(info.Address1);
        mAddress2 = Text(info.Address2);
        mAddress3 = Text(info.Address3);
        mPostCode = Text(info.PostCode);
        mCity = Text(info.City);
        mState = Text(info.State);
        mSocsoNo = Text(info.SocsoNo);
        // A value from the record itself, passed on as it is; lastResult_ is 0 at this point.
        return info.Value;
    });
}

// Follows the path of the identity read, but resets the card only when no reset has succeeded yet.
// The CE date argument is never assigned, so the caller's value stays.
int16_t QuendelReader::getJPJData(QString &mVerNo, QString &mSize, QString &mOwnerCategory, QString &mLicenseType,
                                  QString &mVehicleClass, QString &mPSVClass, QString &mPSVDesc, QString &mGDLClass,
                                  QString &mPDLDesc, QDate &mPDLDateStart, QDate &mPDLDateEnd, QDate &mCDLDateStart,
                                  QDate &mCDLDateEnd, QDate &mPSVDateStart, QDate &mPSVDateEnd, QDate &mGDLDateStart,
                                  QDate &mGDLDateEnd, QString &mHandiRegNo, QString &mKejaraPoint,
                                  QString &mSuspenGenNo, QDate &mKejaraPointDate, QString &mSuspensionInfo,
                                  QString &mCELicenseType, QDate & /*mCEDate*/, QString &mCERemark,
                                  QString &mSummonData, Collection &)
{
    return WithMemberHandler("getJPJData", [&]() -> int16_t {
        OpenOnDemand();
        ResetUnlessReady();
        JPJCardInfo info = Cleared<JPJCardInfo>();
        lastResult_ = krd45_->GetJPJCardInfo(readerNo_, &info);
        if (lastResult_ != 0)
            throw ToReaderError(AutomationError::JpjReadFailed);
        mVerNo = Text(info.VerNo);
        mSize = Text(info.Size);
        mOwnerCategory = Text(info.OwnerCategory);
        mLicenseType = Text(info.LicenseType);
        mVehicleClass = Text(info.VehicleClass);
        mPSVClass = Text(info.PSVClass);
        mPSVDesc = Text(info.PSVDesc);
        mGDLClass = Text(info.GDLClass);
        mPDLDesc = Text(info.PDLDesc);
        // One field holds both ends: 02/01/201004/03/2020 gives 2 January 2010 and 4 March 2020.
        std::tie(mPDLDateStart, mPDLDateEnd) = ConvertCardDateRange(Text(info.PDLValidity));
        std::tie(mCDLDateStart, mCDLDateEnd) = ConvertCardDateRange(Text(info.CDLValidity));
        std::tie(mPSVDateStart, mPSVDateEnd) = ConvertCardDateRange(Text(info.PSVValidity));
        std::tie(mGDLDateStart, mGDLDateEnd) = ConvertCardDateRange(Text(info.GDLValidity));
        mHandiRegNo = Text(info.HandiRegNo);
        mKejaraPoint = Text(info.KejaraPoint);
        mSuspenGenNo = Text(info.SuspenGenNo);
        mKejaraPointDate = CardDate(Text(info.KejaraPointDate));
        mSuspensionInfo = Text(info.SuspensionInfo);
        mCELicenseType = Text(info.CELicenseType);
        mCERemark = Text(info.CERemark);
        mSummonData = Text(info.SummonData);
        return info.Value;
    });
}

// Has no member handler, so an error leaves with its source as raised, without this member's name
// added.
int16_t QuendelReader::getImmigrationData(QString &PassportNo, QString &PassportType, QDate &PassportExpiryDate,
                                          QString &SingPMTNo, QString &SingPMTType, QDate &SingPMTExpiryDate,
                                          QString &BruneiPMTNo, QString &BruneiPMTType, QDate &BruneiPMTExpiryDate,
                                          Collection)
{
    OpenOnDemand();
    ResetUnlessReady();
    IMMCardInfo info = Cleared<IMMCardInfo>();
    lastResult_ = krd45_->GetIMMCardInfo(readerNo_, &info);
    if (lastResult_ != 0)
        throw ToReaderError(AutomationError::ImmReadFailed);
    // The position in the record decides the meaning: group 0 is the passport, 1 the SingPMT and 2
    // the BruneiPMT.
    FillGroup(info.Group[0], PassportNo, PassportType, PassportExpiryDate);
    FillGroup(info.Group[1], SingPMTNo, SingPMTType, SingPMTExpiryDate);
    FillGroup(info.Group[2], BruneiPMTNo, BruneiPMTType, BruneiPMTExpiryDate);
    return info.Value;
}

int16_t QuendelReader::getMEPSData(double &, Collection &) { return 0; }

bool QuendelReader::getPhoto(QByteArray &mImage, int16_t &mSize, Collection &)
{
    OpenOnDemand();
    ResetUnlessReady();
    PhotoImage photo = Cleared<PhotoImage>();
    lastResult_ = krd45_->GetPhotoImage(readerNo_, &photo);
    if (lastResult_ == 0) {
        // Copies raw record memory from its first byte, so the picture starts at index 0 and the
        // array has 5001 bytes whatever the stored length. After a failed read neither argument is
        // touched.
        mImage = QByteArray(reinterpret_cast<const char *>(&photo), 5001);
        mSize = int16_t(photo.Length);
    }
    return false;
}

int16_t QuendelReader::getBiometricData(QString &, QString &, QString &, QString &, Collection &) { return 0; }

} // namespace lectora
