/*
 * Pins how an errno value becomes text: the system's own message, a hint about another program
 * added for access and busy failures, and a flag telling whether the system knows the code.
 */
#include "core/Win32Error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace kestrel {
namespace {

TEST(Win32Error, SystemTextsAndTheDeviceHeldSuffix) {
    struct Case {
        int code;
        bool valid;
        std::string text;
    };
    // 0 is a known code and therefore valid; 9999 and -1 are not, yet they still give a text to
    // show.
    const Case cases[] = {
        {ENOENT, true, "No such file or directory"},
        {ECONNREFUSED, true, "Connection refused"},
        {0, true, "Success"},
        // Access and busy failures on a device are usually another program holding it.
        {EACCES, true, "Permission denied. The device is held open by another program."},
        {EBUSY, true, "Device or resource busy. The device is held open by another program."},
        {9999, false, "Unknown error 9999"},
        {-1, false, "Unknown error -1"},
    };
    for (const Case& c : cases) {
        const CWin32Error error(c.code);
        EXPECT_EQ(error.Code(), c.code);
        EXPECT_EQ(error.Valid(), c.valid) << c.code;
        EXPECT_EQ(error.Text(), c.text) << c.code;
    }
}

TEST(Win32Error, DefaultTakesTheCurrentErrno) {
    // Set directly before the construction, since a library call in between could change errno.
    errno = ETIMEDOUT;
    const CWin32Error error;
    EXPECT_EQ(error.Code(), ETIMEDOUT);
    EXPECT_EQ(error.Text(), "Connection timed out");
}

}  // namespace
}  // namespace kestrel
