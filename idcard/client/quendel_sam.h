#pragma once

#include "idcard/client/card_crypto.h"
#include "idcard/client/provisioning.h"
#include "idcard/client/reader_access.h"

#include <functional>
#include <optional>

namespace krd45 {

// The reader's security module and the mutual authentication with it.
// Status-word operations return the SAM's 16-bit status word (0x9000 passes).
class CQuendelSam {
public:
    using SeedSource = std::function<uint32_t()>;
    using ProvisioningSource = std::function<std::optional<Provisioning>()>;

    static constexpr int32_t AuthenticationMode = 2;
    static constexpr int32_t SessionFailed = -7004; // 0xE4A4 as a result
    static constexpr int32_t CheckFailed = -7005;   // 0xE4A3 as a result

    // The seed source gives the generator's seed at every Open (the OS random
    // source by default); the provisioning source the secret values.
    CQuendelSam(ReaderAccess &reader, SeedSource seed, ProvisioningSource provisioning);
    // Closes the SAM handle, then the card handle, when they are open.
    virtual ~CQuendelSam();
    CQuendelSam(const CQuendelSam &) = delete;
    CQuendelSam &operator=(const CQuendelSam &) = delete;

    // Answer-to-reset checks: 0, or -1 to -5 for the first check that fails.
    virtual int32_t CheckAtr();
    // Reads the option bytes; 0, or the refusing status word.
    virtual int32_t ReadOptionRegisters();
    // Derives Kc and Kt from the key source texts; false without provisioning.
    virtual bool DeriveKeys();
    virtual uint16_t PersonaliseKeys();
    virtual uint16_t PersonaliseIssuer();

    // Opens the card and the SAM (closing what an earlier Open left open),
    // derives the keys and draws the terminal random. Port 20 gives -7001.
    // Returns the card handle.
    int32_t Open(int32_t readerType, int32_t port);
    // 0, SessionFailed or CheckFailed; failures close the SAM handle.
    int32_t StartSamSession();
    // The card handle on success; 0xE4A4, 0xE4A3, a refused challenge's
    // status word, -1 (answer not 8 bytes) or -2 (answer does not match).
    int32_t MutualAuthenticate(int32_t mode);
    // The caller closed the card handle: releases the SAM handle too, so that
    // the next Open starts from free handles.
    void CardClosed();

    uint16_t SelectFile(uint16_t fileId);
    uint16_t ReadRecord(uint8_t record, int32_t length, uint8_t *target);
    uint16_t WriteRecord(uint8_t record, int32_t length, const uint8_t *data);
    // With no code, reference 7 sends the issuer code and any other gives
    // 0xFFFF unsent.
    uint16_t SubmitCode(uint8_t reference, const uint8_t *code, int32_t length);
    uint16_t GetChallenge(Block &target);
    uint16_t Authenticate(const Block &a, const Block &b);
    // On a successful exchange copies `length` bytes and sets length to the
    // count received.
    uint16_t GetResponse(uint8_t *target, int32_t &length);

    int32_t CardHandle() const { return cardHandle_; }

private:
    uint16_t Send(uint8_t ins, uint8_t p1, int32_t lc, const uint8_t *data, int32_t le, uint8_t *target);
    void CloseSam();
    struct RecordWrite {
        uint8_t record;
        const Block *data;
    };
    uint16_t Personalise(uint16_t fileId, std::initializer_list<RecordWrite> writes);

    ReaderAccess &reader_;
    SeedSource seed_;
    ProvisioningSource provisioningSource_;
    std::optional<Provisioning> provisioning_;
    bool keysReady_ = false;

    bool optionFlag_ = false;
    uint8_t option_[4] = {};
    int32_t port_ = -1;
    int32_t readerType_ = -1;
    int32_t mode_ = AuthenticationMode;
    uint8_t cardHandle_ = 0;
    uint8_t samHandle_ = 0;
    bool cardOpen_ = false;
    bool samOpen_ = false;
    CardSessionRecord samSession_{};
    ApduRecord samApdu_{};
    Block leftKs_{}, rightKs_{};
    Block rndC_{}, samRndT_{};
    Block leftKc_{}, rightKc_{}, leftKt_{}, rightKt_{};
};

// A seed from the operating system's random source.
uint32_t OsRandomSeed();

} // namespace krd45
