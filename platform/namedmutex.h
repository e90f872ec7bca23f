#pragma once
// A named mutex held by the running program: a lock file in the user's runtime
// folder, locked with flock(2). Taking it never blocks and a second holder is not
// refused; the lock only marks that an instance runs. The kernel drops the lock when
// its holder ends, however it ends, so a file left by a crashed instance stops
// nothing; and nothing is written through to the disk (the lock lives as long as the
// process, so it needs no durability), which keeps taking it off the start-up's path.

#include <QString>

namespace vellumite {

class TNamedMutex {
public:
    explicit TNamedMutex(const QString& aName);
    ~TNamedMutex();
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;

    // True when this process holds the lock (false when another instance does).
    bool Owned() const { return fOwned; }
    // Releases the lock now (also done by the destructor).
    void Close();
    // The lock file's path.
    const QString& FileName() const { return fFileName; }
    // The path of the lock file for `aName`.
    static QString LockFileName(const QString& aName);

private:
    QString fFileName;
    int fHandle = -1;  // open while this holder owns the lock
    bool fOwned = false;
};

} // namespace vellumite
