#pragma once
// Makes every write that would take a file past a few bytes fail, as on a full disk.

#include <csignal>
#include <sys/resource.h>

namespace vellumite {

// Files may grow to aBytes only while it lives; the process ignores SIGXFSZ meanwhile,
// so such a write fails with EFBIG instead of ending the process.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t aBytes) {
        fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &fOld);
        rlimit limit = fOld;
        limit.rlim_cur = aBytes;
        fSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &fOld);
        std::signal(SIGXFSZ, fOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    bool Set() const { return fSet; }

private:
    rlimit fOld{};
    bool fSet = false;
    void (*fOldHandler)(int) = nullptr;
};

} // namespace vellumite
