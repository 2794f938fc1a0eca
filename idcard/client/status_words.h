#pragma once

#include <cstdint>
#include <string>

namespace krd45 {

// What a card status word means to the client: result 0 (no error), 1 (error)
// or 2 (no card or damaged card), and the line it puts in the log (empty for
// none).
struct StatusVerdict {
    int result;
    std::string message;
};

// Judges SW1 SW2 through the status-word table. An error status word that the
// table does not list still counts as an error, with a plain message naming it.
StatusVerdict JudgeStatusWord(uint8_t sw1, uint8_t sw2);

} // namespace krd45
