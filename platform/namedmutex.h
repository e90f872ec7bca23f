#pragma once
// A named mutex held by the running program: a lock file in the user's runtime
// folder. Taking it never blocks and a second holder is not refused; the lock
// only marks that an instance runs.

#include <QString>
#include <memory>

class QLockFile;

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
    std::unique_ptr<QLockFile> fLock;
    bool fOwned = false;
};

} // namespace vellumite
