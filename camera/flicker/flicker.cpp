/*
 * Picks the anti-flicker mode from the user's language and stores it in the registry. The language
 * is looked up in two fixed tables, the mode is written under the default key, and the camera's
 * own key is then filled only if it lacks the value. Registry calls go through the caller's
 * function table, and messages go to a log whose absence does not affect the exit code.
 */
#include "camera/flicker/flicker.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "camera/common/folders.h"
#include "platform/win32/error_texts.h"
#include "platform/win32/folders.h"
#include "platform/win32/language.h"

namespace rvflicker {
namespace {

using namespace win32;

// The order matters as well as the content: the position found is returned to callers and written
// to the log.
constexpr LANGID FiftyHertz[] = {
    0x0809, 0x0C09, 0x1409, 0x1809, 0x1C09, 0x2009, 0x3009, 0x0413, 0x0813, 0x080C, 0x100C, 0x140C, 0x180C,
    0x040C, 0x0807, 0x0C07, 0x1007, 0x1407, 0x0407, 0x0410, 0x0810, 0x040A, 0x0C0A, 0x2C0A, 0x340A, 0x380A,
    0x3C0A, 0x400A, 0x041D, 0x081D, 0x0414, 0x0814, 0x0816, 0x0804, 0x0C04, 0x1004, 0x1404,
};
static_assert(std::size(FiftyHertz) == 37);

// 0x4C0A stands in it twice; a search finds the first.
constexpr LANGID SixtyHertz[] = {
    0x0409, 0x1009, 0x2809, 0x2C09, 0x3409, 0x0C0C, 0x4C0A, 0x280A, 0x080A, 0x100A, 0x140A, 0x180A,
    0x1C0A, 0x200A, 0x240A, 0x300A, 0x440A, 0x480A, 0x4C0A, 0x500A, 0x0412, 0x0416, 0x0404,
};
// The count includes the repeated entry, so there are 22 distinct languages, and position 18, the
// second 0x4C0A, is never returned.
static_assert(std::size(SixtyHertz) == 23);

// Position 0 is a valid hit, so callers must test for >= 0 rather than for non-zero.
template <size_t N>
int IndexIn(const LANGID (&table)[N], LANGID language)
{
    for (size_t i = 0; i < N; ++i) {
        if (table[i] == language)
            return static_cast<int>(i);
    }
    return -1;
}

// The log in the platform's text mode: each line feed goes out as a
// carriage return and line feed. Without a file the lines go nowhere.
class Log {
public:
    Log()
    {
        char folder[MAX_PATH] = {};
        const UINT length = GetWindowsDirectoryA(folder, sizeof folder);
        // The call returns 0 on failure and the needed size when the buffer is too small; in both
        // cases the folder is unusable and the log stays closed.
        if (length > 0 && length < sizeof folder)
            file_ = rvcam::common::OpenFileForWrite((std::string(folder) + "\\KNFLICK.LOG").c_str());
    }
    ~Log()
    {
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
    }
    // The log owns its file handle; a copy would close the same handle a second time.
    Log(const Log &) = delete;
    Log &operator=(const Log &) = delete;

    // The format is argument 2 because the implicit this pointer counts as argument 1.
    void Line(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (file_ == INVALID_HANDLE_VALUE)
            return;
        char text[1024];
        va_list arguments;
        va_start(arguments, format);
        // Longer messages are cut to 1023 characters and still end in a zero, which the loop below
        // relies on.
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        std::string out;
        for (const char *c = text; *c != '\0'; ++c) {
            if (*c == '\n')
                out += '\r';
            out += *c;
        }
        DWORD written = 0;
        WriteFile(file_, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
    }

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

std::string ErrorText(LONG error)
{
    char text[512] = {};
    // Inserts are ignored because no arguments are passed for placeholders such as %1 in a system
    // message.
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(error),
                       GetUserDefaultLangID(), text, sizeof text, nullptr) == 0)
        return "error " + std::to_string(error);
    return text;
}

// The camera's own key is left as it is when it has the value already.
bool WriteCameraDefault(const RegistryCalls &calls, Log &log, DWORD mode)
{
    HKEY key = nullptr;
    // Creating a key that already exists simply opens it, so existing settings are kept.
    if (calls.create(HKEY_LOCAL_MACHINE, CameraSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                     nullptr, &key, nullptr) != ERROR_SUCCESS) {
        log.Line("Fail to create key! => %s.\n", CameraSettingsKey);
        return false;
    }
    DWORD size = 0;
    bool written = true;
    // The query asks only whether the value is there, without looking at its type or content. Any
    // error counts as absent and leads to the write.
    if (calls.query(key, FlickerValue, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        const LONG result = calls.set(key, FlickerValue, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&mode),
                                      sizeof mode);
        if (result != ERROR_SUCCESS) {
            log.Line("Fail to write the camera's %s value, reason=>%s.\n", mode ? "60Mhz" : "50Mhz",
                     ErrorText(result).c_str());
            written = false;
        }
    }
    calls.close(key);
    return written;
}

} // namespace

int FiftyHertzIndex(LANGID language) { return IndexIn(FiftyHertz, language); }
int SixtyHertzIndex(LANGID language) { return IndexIn(SixtyHertz, language); }

int RunFlickerSetup(const RegistryCalls &calls)
{
    Log log;
    const LANGID language = GetUserDefaultLangID();
    log.Line("System default codepage: %04x[%d].\n", language, language);
    log.Line("Primary_Lang: %02x. Sub_language:%02x\n", PRIMARYLANGID(language), SUBLANGID(language));

    // A language in neither table keeps mode 1. The 60 Hz lookup therefore affects only the log,
    // not the result.
    DWORD mode = 1;
    if (const int i = FiftyHertzIndex(language); i >= 0) {
        log.Line("Current system is found in 50Mhz list. LangID=%04x , 50Mhz_Index=%d\n", language, i);
        mode = 0;
    } else if (const int j = SixtyHertzIndex(language); j >= 0) {
        log.Line("Current system is found in 60Mhz list. LangID=%04x , 60Mhz_Index=%d\n", language, j);
    }

    HKEY key = nullptr;
    // The key is created only if it cannot be opened. If both fail, the function ends before the
    // camera's key is touched.
    if (calls.open(HKEY_LOCAL_MACHINE, FlickerDefaultKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS &&
        calls.create(HKEY_LOCAL_MACHINE, FlickerDefaultKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                     nullptr, &key, nullptr) != ERROR_SUCCESS) {
        log.Line("Fail to create key! => %s.\n", FlickerDefaultKey);
        return 1;
    }
    bool written = true;
    // A failed write is remembered rather than returned at once, so the key is still closed and
    // the camera's key still gets its turn.
    if (const LONG result = calls.set(key, FlickerValue, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&mode),
                                      sizeof mode);
        result != ERROR_SUCCESS) {
        log.Line("Fail to write %s value, reason=>%s.\n", mode ? "60Mhz" : "50Mhz", ErrorText(result).c_str());
        written = false;
    }
    calls.close(key);
    // The call stands to the left of && so that it runs even when the first write failed; the exit
    // code is 0 only if both steps succeeded.
    written = WriteCameraDefault(calls, log, mode) && written;
    return written ? 0 : 1;
}

} // namespace rvflicker
