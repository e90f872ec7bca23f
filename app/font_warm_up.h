#pragma once
// Start-up's text needs the system's font configuration and Qt's font database,
// which take longer to load than anything else before the first paint. TFontWarmUp
// loads both on a thread of its own while the main thread makes the application
// object and the services; the main window's first text then finds them ready.
//
// Made before the QApplication; ApplicationReady() once it exists, WaitForConfiguration()
// before the first text is measured (so the two threads never load the configuration
// twice), and Finish() before the QApplication is destroyed. The database needs only
// the application's platform: Qt makes that first while it makes the application
// object, and the running warm-up begins filling the database from there (see
// PlatformReady), beside the rest of the object's making.
//
// FindStandIns() finds the families that stand in for families the system lacks
// (FamilySubstitute): a font asked for by such a family's own name makes Qt search
// every installed font for a stand-in on the thread that asks, while the stand-in
// asked for by name is found at once.
//
// A query may name the weight of an upright font of its family (or of the stand-in) that
// the first frame draws with: once the stand-ins are found, the thread opens that font's
// file ahead when it is a Type 1 file (TFontFaceAhead), which the main thread would
// otherwise spend milliseconds opening while it makes the window (it still does when it
// comes to the font before the face is open).

#include <QString>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vellumite {

class TFontWarmUp {
public:
    // A family whose stand-in to find, when Wanted (none: always) does not answer false.
    struct TStandInQuery {
        QString Family;
        std::function<bool()> Wanted;
        // The weight (Qt's scale) of the upright font whose face is opened ahead; 0 for none.
        int FaceAheadWeight = 0;
    };

    explicit TFontWarmUp(std::vector<TStandInQuery> aQueries = {});
    explicit TFontWarmUp(const QString& aStandInFor, std::function<bool()> aStandInWanted = {})
        : TFontWarmUp(std::vector<TStandInQuery>{{aStandInFor, std::move(aStandInWanted)}}) {}
    ~TFontWarmUp();
    TFontWarmUp(const TFontWarmUp&) = delete;
    TFontWarmUp& operator=(const TFontWarmUp&) = delete;

    // The application object exists: the thread may fill Qt's font database (if it has
    // not begun already).
    // aApplicationFamily: the application font's family, whose stand-in FindStandIns
    // finds too (none when empty).
    void ApplicationReady(const QString& aApplicationFamily = QString());
    // Returns once the font configuration is loaded.
    void WaitForConfiguration();
    // After ApplicationReady: looks up, on the calling thread, fontconfig's best match
    // for the application family and for each query's family that the thread did not
    // match while the application's platform was being made, while the thread fills Qt's
    // database; then, once it is filled, keeps those Qt takes for them (see
    // FamilySubstitute). Answers the application family's stand-in (empty for none).
    QString FindStandIns();
    // Returns once the thread has ended: once the application's platform exists, with
    // Qt's database filled; before, it ends without touching Qt's database. A face opened
    // ahead and never asked for is closed.
    void Finish();

    // Called by Qt while it makes a QGuiApplication, once the platform (whose font
    // database Qt's font list is read from) exists and before the rest of the object
    // is made: the running warm-up may fill Qt's font database from now on.
    static void PlatformReady();

    // The family the running warm-up found in place of aFamily: the family fontconfig
    // matches best for that name when it is another family that Qt's database holds
    // with Latin text, and aFamily is not one Qt loads by its own name. Empty while it
    // is not known yet, when the system has aFamily itself, when aFamily is not one
    // asked about, or when no warm-up runs. Never waits.
    static QString FamilySubstitute(const QString& aFamily);
    // The fonts changed (an application font came or went): the stand-ins found may no
    // longer be Qt's pick, so families are asked for by their own names from now on.
    void ForgetStandIn();

private:
    void Run();

    const std::vector<TStandInQuery> fQueries;
    std::mutex fLock;
    std::condition_variable fChanged;
    bool fConfigured = false;
    bool fPlatformReady = false;
    bool fApplicationReady = false;
    bool fPopulated = false;
    bool fStop = false;
    bool fEnded = false;
    QString fApplicationFamily;
    // Fontconfig's best match for the first queries' families, in order, found by the
    // thread while the application's platform was being made.
    std::vector<QString> fMatchedQueries;
    // Each family asked about with its stand-in (empty for none).
    std::vector<std::pair<QString, QString>> fStandIns;
    bool fStandInForgotten = false;
    // Set by FindStandIns: the family and weight of the face to open ahead (none when empty).
    bool fStandInsFound = false;
    QString fFaceAheadFamily;
    int fFaceAheadWeight = 0;
    std::thread fThread;
};

} // namespace vellumite
