#pragma once
// Start-up's text needs the system's font configuration and Qt's font database,
// which take longer to load than anything else before the first paint. TFontWarmUp
// loads both on a thread of its own while the main thread makes the application
// object and the services; the main window's first text then finds them ready.
//
// Made before the QApplication; ApplicationReady() once it exists (the database
// needs its platform), WaitForConfiguration() before the first text is measured (so
// the two threads never load the configuration twice), and Finish() before the
// QApplication is destroyed.
//
// It also finds, once the database is filled, the family that stands in for a
// family the system lacks (FamilySubstitute): a font asked for by that family's own
// name makes Qt search every installed font for a stand-in on the thread that asks,
// while the stand-in asked for by name is found at once.

#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vellumite {

class TFontWarmUp {
public:
    // aStandInFor: a family whose stand-in to find (none when empty), when
    // aStandInWanted (asked on the thread) does not answer false.
    explicit TFontWarmUp(const QString& aStandInFor = QString(), std::function<bool()> aStandInWanted = {});
    ~TFontWarmUp();
    TFontWarmUp(const TFontWarmUp&) = delete;
    TFontWarmUp& operator=(const TFontWarmUp&) = delete;

    // The application object exists: the thread may fill Qt's font database.
    void ApplicationReady();
    // Returns once the font configuration is loaded.
    void WaitForConfiguration();
    // Returns once the thread has ended: after ApplicationReady, with its work done;
    // without, it ends without touching Qt's database.
    void Finish();

    // The family the running warm-up found in place of aFamily: the family fontconfig
    // matches best for that name when it is another family that Qt's database holds
    // with Latin text. Empty while it is not known yet, when the system has aFamily
    // itself, when aFamily is not the one asked about, or when no warm-up runs.
    // Never waits.
    static QString FamilySubstitute(const QString& aFamily);
    // The fonts changed (an application font came or went): the stand-in found may no
    // longer be Qt's pick, so the family is asked for by its own name from now on.
    void ForgetStandIn();

private:
    void Run();

    const QString fStandInFor;
    const std::function<bool()> fStandInWanted;
    std::mutex fLock;
    std::condition_variable fChanged;
    bool fConfigured = false;
    bool fApplicationReady = false;
    bool fStop = false;
    QString fStandIn;
    bool fStandInForgotten = false;
    std::thread fThread;
};

} // namespace vellumite
