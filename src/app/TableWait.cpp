/*
 * Retries a table file's open every 50 ms until it stops reporting InUse or WaitMs runs out, then
 * hands back the last file and status.
 */
#include "app/TableWait.h"

#include <chrono>
#include <thread>

namespace {

constexpr auto RetryPause = std::chrono::milliseconds(50);

}  // namespace

namespace TableWait {

bool within(const std::function<bool()>& Open) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
    while (!Open()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(RetryPause);
    }
    return true;
}

std::unique_ptr<xb::DbfFile> openTableFile(const std::string& Path, xb::OpenMode Mode, xb::DbfStatus* Status) {
    std::unique_ptr<xb::DbfFile> file;
    xb::DbfStatus status = xb::DbfStatus::Ok;
    within([&] {
        file = xb::DbfFile::Open(Path, Mode, &status);
        // Any status other than InUse ends the wait, so a missing or damaged file fails at once
        // and is not retried.
        return status != xb::DbfStatus::InUse;
    });
    if (Status)
        *Status = status;
    return file;
}

}  // namespace TableWait
