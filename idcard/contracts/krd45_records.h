/*
 * Two libraries agree here on plain memory layouts: the client library writes a record through the
 * pointer it is given, and the automation library picks the values out by offset. Text fields are
 * char arrays, which need no alignment, so each starts where the one before ends, and the wider
 * numbers stand at offsets that are already aligned. The compile-time checks after the types pin
 * sizes and offsets, so a field that is moved or resized stops the build instead of shifting what
 * the other side reads.
 */
#pragma once

// Fixed-layout records that the client library fills and the automation
// library reads at the same offsets. Text fields hold 8-bit text ended by a
// zero byte; a field the client does not write keeps what the caller put
// there, so callers clear a record before handing it over.

#include <cstddef>
#include <cstdint>

extern "C" {

// Array sizes count the closing zero, so IDNo[15] carries at most 14 characters. The arrays add up
// to 686 bytes, an even number, so Value needs no padding before it and the record ends at 688.
struct JPNCardInfo {
    char VersionNo[3];
    char Size[5];
    char OName[152];
    char Name[82];
    char KSName[42];
    char IDNo[15];
    char Gender[5];
    char OldIDNo[10];
    char BirthDate[12];
    char BirthPlace[27];
    char IssueDate[12];
    char Citizenship[20];
    char Race[27];
    char Religion[13];
    char EMOrigine[3];
    char RJ[5];
    char KT[5];
    char OtherID[13];
    char Category[5];
    char CardVerNo[4];
    char GCExpiryDate[12];
    char GCHNation[22];
    char Address1[32];
    char Address2[32];
    char Address3[32];
    char PostCode[8];
    char City[27];
    char State[32];
    char SocsoNo[12];
    char Reserved1[12];
    char Reserved2[5];
    int16_t Value;
};

// Value follows SummonData directly because 779 + 455 = 1234 is even; changing one width by an odd
// number would slip a padding byte in between.
struct JPJCardInfo {
    char VerNo[3];
    char Size[5];
    char OwnerCategory[3];
    char LicenseType[14];
    char VehicleClass[32];
    char PSVClass[8];
    char PSVDesc[152];
    char GDLClass[8];
    char PDLDesc[152];
    char PDLValidity[22];
    char CDLValidity[22];
    char PSVValidity[22];
    char GDLValidity[22];
    char HandiRegNo[22];
    char KejaraPoint[3];
    char SuspenGenNo[3];
    char KejaraPointDate[12];
    char SuspensionInfo[215];
    char CELicenseType[5];
    char CEDate[12];
    char CERemark[42];
    char SummonData[455];
    int16_t Value;
};

// Made of char arrays alone, so its size is the odd 14 + 5 + 12 = 31 and array elements touch. A
// wider member would raise the alignment and move the later groups.
struct IMMGroup {
    char Number[14];
    char Type[5];
    char ExpiryDate[12];
};

// Groups 0, 1 and 2 are the passport, the Singapore pass and the Brunei pass.
struct IMMCardInfo {
    char VersionNo[3];
    char Size[5];
    IMMGroup Group[3];
    // Keeps the room of a fourth group; without it Value would move from 132 to 102, as 8 + 3 * 31
    // = 101 is rounded up to an even offset.
    IMMGroup Reserved;
    int16_t Value;
};

// The photo's bytes from offset 0 and their count at 5000; both written only
// when a photo was read.
struct PhotoImage {
    uint8_t Photo[5000];
    uint32_t Length;
};

struct MepsBalance {
    double Balance;
    // Fills offsets 8 to 11 so that Zero lands at 12; without it Zero would move to 8.
    uint8_t Unused[4];
    uint32_t Zero;
};

} // extern "C"

// The total alone would miss a byte moved between neighbours: with OName one shorter and Name one
// longer the size stays 688, but Name starts at 159 and its check fails.
static_assert(sizeof(JPNCardInfo) == 688);
static_assert(offsetof(JPNCardInfo, Size) == 3);
static_assert(offsetof(JPNCardInfo, OName) == 8);
static_assert(offsetof(JPNCardInfo, Name) == 160);
static_assert(offsetof(JPNCardInfo, KSName) == 242);
static_assert(offsetof(JPNCardInfo, IDNo) == 284);
static_assert(offsetof(JPNCardInfo, Gender) == 299);
static_assert(offsetof(JPNCardInfo, OldIDNo) == 304);
static_assert(offsetof(JPNCardInfo, BirthDate) == 314);
static_assert(offsetof(JPNCardInfo, BirthPlace) == 326);
static_assert(offsetof(JPNCardInfo, IssueDate) == 353);
static_assert(offsetof(JPNCardInfo, Citizenship) == 365);
static_assert(offsetof(JPNCardInfo, Race) == 385);
static_assert(offsetof(JPNCardInfo, Religion) == 412);
static_assert(offsetof(JPNCardInfo, EMOrigine) == 425);
static_assert(offsetof(JPNCardInfo, RJ) == 428);
static_assert(offsetof(JPNCardInfo, KT) == 433);
static_assert(offsetof(JPNCardInfo, OtherID) == 438);
static_assert(offsetof(JPNCardInfo, Category) == 451);
static_assert(offsetof(JPNCardInfo, CardVerNo) == 456);
static_assert(offsetof(JPNCardInfo, GCExpiryDate) == 460);
static_assert(offsetof(JPNCardInfo, GCHNation) == 472);
static_assert(offsetof(JPNCardInfo, Address1) == 494);
static_assert(offsetof(JPNCardInfo, Address2) == 526);
static_assert(offsetof(JPNCardInfo, Address3) == 558);
static_assert(offsetof(JPNCardInfo, PostCode) == 590);
static_assert(offsetof(JPNCardInfo, City) == 598);
static_assert(offsetof(JPNCardInfo, State) == 625);
static_assert(offsetof(JPNCardInfo, SocsoNo) == 657);
static_assert(offsetof(JPNCardInfo, Reserved1) == 669);
static_assert(offsetof(JPNCardInfo, Reserved2) == 681);
static_assert(offsetof(JPNCardInfo, Value) == 686);

static_assert(sizeof(JPJCardInfo) == 1236);
static_assert(offsetof(JPJCardInfo, Size) == 3);
static_assert(offsetof(JPJCardInfo, OwnerCategory) == 8);
static_assert(offsetof(JPJCardInfo, LicenseType) == 11);
static_assert(offsetof(JPJCardInfo, VehicleClass) == 25);
static_assert(offsetof(JPJCardInfo, PSVClass) == 57);
static_assert(offsetof(JPJCardInfo, PSVDesc) == 65);
static_assert(offsetof(JPJCardInfo, GDLClass) == 217);
static_assert(offsetof(JPJCardInfo, PDLDesc) == 225);
static_assert(offsetof(JPJCardInfo, PDLValidity) == 377);
static_assert(offsetof(JPJCardInfo, CDLValidity) == 399);
static_assert(offsetof(JPJCardInfo, PSVValidity) == 421);
static_assert(offsetof(JPJCardInfo, GDLValidity) == 443);
static_assert(offsetof(JPJCardInfo, HandiRegNo) == 465);
static_assert(offsetof(JPJCardInfo, KejaraPoint) == 487);
static_assert(offsetof(JPJCardInfo, SuspenGenNo) == 490);
static_assert(offsetof(JPJCardInfo, KejaraPointDate) == 493);
static_assert(offsetof(JPJCardInfo, SuspensionInfo) == 505);
static_assert(offsetof(JPJCardInfo, CELicenseType) == 720);
static_assert(offsetof(JPJCardInfo, CEDate) == 725);
static_assert(offsetof(JPJCardInfo, CERemark) == 737);
static_assert(offsetof(JPJCardInfo, SummonData) == 779);
static_assert(offsetof(JPJCardInfo, Value) == 1234);

static_assert(sizeof(IMMGroup) == 31);
static_assert(sizeof(IMMCardInfo) == 134);
static_assert(offsetof(IMMCardInfo, Size) == 3);
static_assert(offsetof(IMMCardInfo, Group) == 8);
// Type of the second group, 8 + 31 + 14 = 53; the next check takes ExpiryDate of the third, 8 + 62
// + 19 = 89.
static_assert(offsetof(IMMCardInfo, Group) + sizeof(IMMGroup) + offsetof(IMMGroup, Type) == 53);
static_assert(offsetof(IMMCardInfo, Group) + 2 * sizeof(IMMGroup) + offsetof(IMMGroup, ExpiryDate) == 89);
static_assert(offsetof(IMMCardInfo, Reserved) == 101);
static_assert(offsetof(IMMCardInfo, Value) == 132);

static_assert(sizeof(PhotoImage) == 5004);
static_assert(offsetof(PhotoImage, Length) == 5000);

static_assert(sizeof(MepsBalance) == 16);
static_assert(offsetof(MepsBalance, Zero) == 12);
