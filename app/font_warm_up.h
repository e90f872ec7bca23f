#pragma once
// Start-up's text needs the system's font configuration and Qt's font database,
// which take longer to load than anything else before the first paint. TFontWarmUp
// loads both on a thread of its own, through their public interfaces (fontconfig's
// FcInit, then a query of Qt's font database), while the main thread makes the
// application object and the services; the main window's first text then finds them
// ready. Which font draws a text stays Qt's and fontconfig's own choice.
//
// Made before the QApplication; ApplicationReady() once it exists, WaitForConfiguration()
// before the first text is measured (so the two threads never load the configuration
// twice), and Finish() before the QApplication is destroyed. The database needs only
// the application's platform: Qt makes that first while it makes the application
// object, and the running warm-up begins filling the database from there (see
// PlatformReady), beside the rest of the object's making.

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vellumite {

class TFontWarmUp {
public:
    TFontWarmUp();
    ~TFontWarmUp();
    TFontWarmUp(const TFontWarmUp&) = delete;
    TFontWarmUp& operator=(const TFontWarmUp&) = delete;

    // The application object exists: the thread may fill Qt's font database (if it has
    // not begun already).
    void ApplicationReady();
    // Returns once the font configuration is loaded.
    void WaitForConfiguration();
    // Returns once the thread has ended: once the application's platform exists, with
    // Qt's database filled; before, it ends without touching Qt's database.
    void Finish();

    // Called by Qt while it makes a QGuiApplication, once the platform (whose font
    // database Qt's font list is read from) exists and before the rest of the object
    // is made: the running warm-up may fill Qt's font database from now on.
    static void PlatformReady();

private:
    void Run();

    std::mutex fLock;
    std::condition_variable fChanged;
    bool fConfigured = false;
    bool fPlatformReady = false;
    bool fStop = false;
    std::thread fThread;
};

} // namespace vellumite
