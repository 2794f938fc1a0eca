// The card read button both desks share: what it fills, what it says, and
// that the reader is always let go.

#include "desk/common/card_read.h"

#include "desk/base/session.h"
#include "desk/common/window_catalog.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/fake_card_reader.h"
#include "desk/testing/fake_windows.h"
#include "desk/testing/rows.h"
#include "platform/db/connection.h"
#include "platform/forms/testing.h"

#include <gtest/gtest.h>

namespace desk::testing {
namespace {

// Sets up a device row, the fake windows and a reader factory for each test. A test describes the
// card in the card member before calling ReadCardAtPort, and afterwards checks seen, where the
// reader reports what happened to it.
class CardReadTest : public DeskTest {
protected:
    CardReadTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        DeskTest::SetUp();
        DeviceSetupRow(true, QStringLiteral("USB"), false).Insert();
        RegisterFakeWindows();
        SetCardReaderFactory([this] {
            // ReadCardAtPort owns and destroys the reader it is given, so each read gets a new
            // copy of card as it stands at that moment. The seen pointer is set after the
            // assignment so that the copy cannot replace it.
            auto reader = std::make_unique<FakeCardReader>();
            *reader = card;
            reader->seen = &seen;
            return reader;
        });
    }
    void TearDown() override
    {
        // The factory is static and its lambda captures this fixture, so it must be emptied before
        // the fixture goes away. The failsToShow flag is static too and would carry over into the
        // next test.
        SetCardReaderFactory({});
        FakeIcPhoto::failsToShow = false;
        ClearWindowCatalog();
        DeskTest::TearDown();
    }

    FakeCardReader card;
    // Kept in the fixture because the reader itself is already destroyed when the test looks.
    FakeCardReader::Seen seen;
    forms::testing::ScriptedWindows windows;
};

TEST_F(CardReadTest, TheCardsTextsComeWithoutFillerOrBlanks)
{
    card.name = QStringLiteral("  TAN AH KOW  ");
    card.idNumber = QStringLiteral(" 800101015555 ");
    const CardRead read = ReadCardAtPort(15);
    EXPECT_EQ(read.outcome, CardRead::Outcome::Read);
    EXPECT_EQ(read.card.name, QStringLiteral("TAN AH KOW"));
    EXPECT_EQ(read.card.idNumber, QStringLiteral("800101015555"));
    EXPECT_EQ(seen.port, 15);
    EXPECT_TRUE(seen.released);
}

// Each desk says its own words for a card that fails in the open reader;
// a reader that does not open says the same at both.
TEST_F(CardReadTest, EveryFailureIsShownOnceAndTheReaderLetGo)
{
    const QString gateWords = QStringLiteral("Card Reading Failed.");
    const core::RuntimeError resetFailed(11007, QStringLiteral("Reset Card Failed"));
    const struct {
        const char *name;
        bool opens;
        QString failedWhileOpen;
        forms::testing::ExpectedBox shown;
        CardRead::Outcome outcome;
    } cases[] = {
        {"no reader on the port", false, QString(), Box("Incorrect device PORT detected.", forms::VbExclamation),
         CardRead::Outcome::PortClosed},
        {"no reader, words given", false, gateWords, Box("Incorrect device PORT detected.", forms::VbExclamation),
         CardRead::Outcome::PortClosed},
        {"read fails, the error", true, QString(), ErrorBox(11007, "Reset Card Failed"), CardRead::Outcome::Failed},
        {"read fails, the words", true, gateWords, Box(gateWords, forms::VbCritical), CardRead::Outcome::Failed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        card.opens = c.opens;
        // Set even where the reader does not open: ReadCardAtPort must return on the closed port
        // before it reads, so this error must not appear there.
        card.readFails = resetFailed;
        // Cleared so that released cannot still be true from the previous case.
        seen = {};
        boxes->Expect(c.shown);
        const CardRead read = ReadCardAtPort(15, c.failedWhileOpen);
        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_EQ(read.card.idNumber, QString());
        EXPECT_TRUE(seen.released);
    }
}

TEST_F(CardReadTest, TheCardPhotoShowsWhileTheReaderIsOpen)
{
    DbConnection().Execute(QStringLiteral("UPDATE preDeviceSetup SET ShowICFoto = 1"));
    bool openWhileShown = false;
    // The check has to run while the window is up, because ReadCardAtPort closes the reader as
    // soon as the modal window returns.
    windows.On<FakeIcPhoto>([&](FakeIcPhoto &w) { openWhileShown = w.reader && !w.reader->isClosed(); });
    EXPECT_EQ(ReadCardAtPort(15).outcome, CardRead::Outcome::Read);
    EXPECT_TRUE(openWhileShown);

    // A photo window that cannot show the photo ends the read, the reader
    // still open: the window's error, then the desk's words or the unload.
    FakeIcPhoto::failsToShow = true;
    // The window shows 481 itself while loading; ShowCardPhoto then finds it not loaded and raises
    // 364, which ReadCardAtPort shows after releasing the reader.
    boxes->Expect(ErrorBox(481, QStringLiteral("Invalid picture")));
    boxes->Expect(ErrorBox(364, QStringLiteral("Object was unloaded")));
    EXPECT_EQ(ReadCardAtPort(15).outcome, CardRead::Outcome::Failed);
    boxes->Expect(ErrorBox(481, QStringLiteral("Invalid picture")));
    // The reader still reports open when 364 is caught, so the given words take the place of that
    // error, while the window's own box stays.
    boxes->Expect(Box(QStringLiteral("Card Reading Failed."), forms::VbCritical));
    EXPECT_EQ(ReadCardAtPort(15, QStringLiteral("Card Reading Failed.")).outcome, CardRead::Outcome::Failed);
    EXPECT_TRUE(seen.released);
}

} // namespace
} // namespace desk::testing
