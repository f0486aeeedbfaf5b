#pragma once
// A file that another process holds locked whole for writing, as a
// workstation saving it does, for as long as the object lives.
#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "os/FileLock.h"
#include "support/ChildProcess.h"

class HeldFile {
public:
    explicit HeldFile(const std::string& Path)
        : holder_([Path](ChildProcess& self) {
              const int fd = ::open(Path.c_str(), O_RDWR | O_CLOEXEC);
              if (fd < 0 || !os::FileLock(fd).Lock(0, 0, os::LockKind::Exclusive, 0))
                  throw std::runtime_error("cannot hold " + Path);
              self.Send();
              self.Receive();
          }) {
        if (!holder_.Receive())
            throw std::runtime_error("cannot hold " + Path);
    }

private:
    ChildProcess holder_;
};
