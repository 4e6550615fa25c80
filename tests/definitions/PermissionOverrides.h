#pragma once
// Tests run as root in CI, and root may write any file. A child process that gives up root's
// permission overrides meets read-only files and folders as an ordinary user does.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestrel::testing {

// Makes the calling process's root account obey file permissions, as an ordinary user must.
// True when that is done, or when the process is not root and has nothing to give up.
inline bool DropPermissionOverrides() {
    if (::geteuid() != 0) {
        return true;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    data[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace kestrel::testing
