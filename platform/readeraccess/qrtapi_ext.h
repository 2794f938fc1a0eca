#pragma once

// Additions to the reader access library beside its six functions: the
// result codes, the configuration, and a command counter for measurements.
// Every function returns its failure as one of these codes; none throws.
//
// Configuration: the environment variable QRTAPI_CONFIG names an INI file
// with one section per port the client opens ("[port.15]"). Without it, or
// for a port it does not name, QR_Open fails with QR_E_CONFIG.
//   backend = simulated | pcsc | usb
//   simulated: profile = the card profile (a path relative to the
//              configuration file's folder; format in sim/card_profile.h)
//   pcsc:      card_reader, sam_reader = a PC/SC reader name, the start of
//              one, or its index in the reader list; answer_timeout =
//              how long one call waits for the PC/SC service's answer, in
//              seconds from 1 to 600 (10 when not given); a service that
//              does not answer within it fails the call (QR_Open with
//              QR_E_BACKEND, the session and exchange calls with
//              QR_E_TRANSMIT), and the handle's next calls fail at once
//   usb:       profile = as for simulated, read through the simulated USB
//              reader and the reader's driver on the kernel emulation
// A port's two chips are opened in turn: while a port has no open handle its
// next open is the card, then the security module, then the card again.
// Handles are the lowest free numbers from 0, so the first open yields 0.
// The reader type argument of QR_Open is not used.

#include <cstdint>

extern "C" {

enum : int32_t {
    QR_OK = 0,
    QR_E_CONFIG = -1,     // no configuration, or none for this port
    QR_E_BACKEND = -2,    // the backend could not start: bad profile, no PC/SC service, unknown reader
    QR_E_HANDLES = -3,    // every handle is in use
    QR_E_HANDLE = -4,     // not an open handle
    QR_E_NO_SESSION = -5, // the exchange needs a started session
    QR_E_ARGUMENT = -6,   // a null record, or a length outside a short APDU
    QR_E_NO_CARD = -7,    // no card in the reader
    QR_E_TRANSMIT = -8,   // the reader failed the exchange
    QR_E_INTERNAL = -9,   // the library failed inside the call (out of memory, a failing system call)
};

// Commands exchanged through QR_ExchangeAPDU since the library was loaded or
// the counter was reset.
__attribute__((visibility("default"))) uint64_t QRX_CommandCount();
__attribute__((visibility("default"))) void QRX_ResetCommandCount();

} // extern "C"
