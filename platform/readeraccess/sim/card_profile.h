#pragma once

// The contents of a simulated card and security module, read from a profile.
//
// Profile format (INI; hex values may have spaces between bytes):
//   [card]         atr = hex; text_padding = zero | space (default zero)
//   [identity]     aid = hex; photo = JPEG file (relative to the profile's
//                  folder and inside it, at most 4000 bytes); the values named in
//                  card_layout.cpp (texts as written, dates and postcodes as
//                  their packed-decimal digits, e.g. birth_date = 19800513)
//   [licence]      aid; the driving-licence values
//   [immigration]  aid; the immigration values
//   [purse]        balance = decimal, at most 16777215
//   [sam]          atr = hex; options = 4 hex bytes; issuer_code,
//                  code_value_1, code_value_2 = 8 characters each;
//                  left_kc, right_kc, left_kt, right_kt = 8 hex bytes each
// An application whose section is missing is not on the card. A value left
// out is zero bytes; an unknown key is an error, so a misspelt one is seen.

#include "platform/readeraccess/sim/triple_des.h"

#include <map>
#include <string>
#include <vector>

namespace qrt::sim {

struct Application {
    Bytes aid;
    std::map<uint16_t, Bytes> files;
};

struct CardContents {
    Bytes atr;
    std::vector<Application> applications;
    uint32_t purseBalance = 0;
};

struct SamContents {
    Bytes atr;
    std::array<uint8_t, 4> options{};
    Bytes issuerCode;
    Bytes codeValue1; // the key file's code records
    Bytes codeValue2; // the issuer file's code record
    Block leftKc{}, rightKc{}, leftKt{}, rightKt{};
};

struct Profile {
    CardContents card;
    SamContents sam;
};

// Nothing, with the reason in error, when the file or a value is malformed.
std::optional<Profile> LoadProfile(const std::string &path, std::string &error);

} // namespace qrt::sim
