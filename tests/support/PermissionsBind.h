#pragma once
// Makes a file's permission bits bind the calling thread for the life of the
// object, also when the tests run as root: the capabilities that pass over
// them (reading, writing and searching any file) leave the thread's
// effective set and come back afterwards. A read-only folder is then
// read-only to the test as it is to a shop's user.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

class PermissionsBind {
public:
    PermissionsBind() {
        if (!capabilities(SYS_capget, saved_))
            throw std::runtime_error("capget failed");
        __user_cap_data_struct bound[_LINUX_CAPABILITY_U32S_3] = {saved_[0], saved_[1]};
        bound[0].effective &= ~(CapBit(CAP_DAC_OVERRIDE) | CapBit(CAP_DAC_READ_SEARCH));
        if (!capabilities(SYS_capset, bound))
            throw std::runtime_error("capset failed");
    }
    ~PermissionsBind() { capabilities(SYS_capset, saved_); }
    PermissionsBind(const PermissionsBind&) = delete;
    PermissionsBind& operator=(const PermissionsBind&) = delete;

private:
    static constexpr __u32 CapBit(int Capability) { return __u32{1} << Capability; }
    static bool capabilities(long Call, __user_cap_data_struct* Data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return syscall(Call, &header, Data) == 0;
    }

    __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3] = {};
};
