/*
 * Holds one user language for the whole process, atomic so threads need no lock.
 */
#include "platform/win32/language.h"

#include <atomic>

namespace win32 {
namespace {

std::atomic<LANGID> userLanguage{LANG_ENGLISH_US};

} // namespace

LANGID GetUserDefaultLangID() { return userLanguage.load(); }

void SetUserDefaultLangID(LANGID language) { userLanguage.store(language); }

} // namespace win32
