#pragma once

// The switches of the transfer library stand-in, for tests and developer
// tools. A fixture is a folder with one folder per media ("0" on-board, "1"
// the card); each folder's table lists its files and folders by name, after
// "." and ".." below the root. A folder may hold a ".manifest" (dot files are
// never listed), one directive a line:
//   space <total> [<free>]       the media's sizes (media root only)
//   fwver <value>                what BULK_GetFWVer answers (media root only)
//   deleted <NAME.EXT> <size>    a deleted entry, in name order
//   attr <NAME.EXT> <hex>        the attribute byte of a listed entry
//   size <NAME.EXT> <bytes>      the size a listed file claims
//   raw <22 hex digits> <hex attr> <source>
//                                an entry with these name bytes after the named
//                                ones: a file served from <source> beside the
//                                manifest, or a folder leading to <source>
//                                (relative to the media root)
//   loop <NAME> <target>         a folder entry leading to <target> ("." the root)
//   tablesize <bytes>            the table cut or zero-padded to this size
// BULK_DeleteFile removes the file and adds its "deleted" line, so the entry
// keeps its place; BULK_FormatMemory empties the media. A fixture's RAW files
// hold the camera's RAW layout (camera/storage/raw_picture.h).

#include <cstdint>

extern "C" {

// Uses this fixture (RVCAMDN_FIXTURE until called) and clears every switch and count.
void BULKSIM_SetFixture(const char *folder);
// The nth next call of the named function fails (1 the next one); 0: every call.
void BULKSIM_FailCall(const char *call, int nth);
// A successful call of the named function answers this value (1 until set):
// the library's contract is only "non-zero = success". For the media switch
// and the item table.
void BULKSIM_SetSuccessAnswer(const char *call, int answer);
// Each read delivers at most this many bytes (0: no limit).
void BULKSIM_SetReadLimit(uint32_t bytes);
// Each transfer ends after this many bytes: later reads deliver nothing (0: never).
void BULKSIM_SetTransferCut(uint32_t bytes);
// Calls of the named function since the fixture was set.
int BULKSIM_CallCount(const char *call);
// The argument of the last call of the named function that took one.
int BULKSIM_LastArgument(const char *call);
}
