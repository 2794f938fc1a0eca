#pragma once

// The reader access library: the only way the card client reaches a card and
// the reader's security module. Records are little-endian with fixed offsets;
// the client owns them and passes them by pointer.

#include <cstddef>
#include <cstdint>

extern "C" {

struct ApduRecord {
    uint8_t CLA;
    uint8_t INS;
    uint8_t P1;
    uint8_t P2;
    int32_t Lc;            // command data length
    int32_t Le;            // expected response length; after the exchange, the length received
    uint8_t Data[256];     // command data
    uint8_t Response[256]; // response data
    uint16_t SW;           // status word: SW1 in the high byte, SW2 in the low byte
    uint8_t Spare[2];
};

struct CardSessionRecord {
    uint8_t CardType;  // set by the caller before the session starts
    uint8_t Option;    // set by the caller before the session starts
    uint8_t AtrLength; // filled by the library
    uint8_t Atr[137];  // answer to reset, filled by the library
};

struct ReaderInfoRecord {
    uint8_t Reserved[12];
    uint8_t CardStatus; // filled by the library: 0, 1 or 3 (see QR_CARD_*)
    uint8_t Reserved2[19];
};

// Card status values of ReaderInfoRecord::CardStatus.
enum : uint8_t {
    QR_CARD_ABSENT = 0,
    QR_CARD_PRESENT = 1,
    QR_CARD_POWERED = 3,
};

// Returns a handle, numbered from 0 in order of opening; negative on failure.
int32_t QR_Open(int32_t readerType, int32_t port);
// 0 when closed.
int32_t QR_Close(int32_t handle);
// Powers the card and fills the record; 0 on success.
int32_t QR_StartSession(int32_t handle, CardSessionRecord *session);
int32_t QR_EndSession(int32_t handle);
// 0 when the command was exchanged; the record then holds the response.
int32_t QR_ExchangeAPDU(int32_t handle, ApduRecord *apdu);
// 0 with the record filled, or a non-zero error.
int32_t QR_GetInfo(int32_t handle, ReaderInfoRecord *info);

} // extern "C"

static_assert(sizeof(ApduRecord) == 528);
static_assert(offsetof(ApduRecord, Lc) == 4);
static_assert(offsetof(ApduRecord, Le) == 8);
static_assert(offsetof(ApduRecord, Data) == 12);
static_assert(offsetof(ApduRecord, Response) == 268);
static_assert(offsetof(ApduRecord, SW) == 524);
static_assert(sizeof(CardSessionRecord) == 140);
static_assert(offsetof(CardSessionRecord, Atr) == 3);
static_assert(sizeof(ReaderInfoRecord) == 32);
static_assert(offsetof(ReaderInfoRecord, CardStatus) == 12);
