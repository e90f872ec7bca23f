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

    // The application object exists: the thread may fill Qt's font database.
    void ApplicationReady();
    // Returns once the font configuration is loaded.
    void WaitForConfiguration();
    // Returns once the thread has ended; without ApplicationReady it ends without
    // touching Qt's database.
    void Finish();

private:
    void Run();

    std::mutex fLock;
    std::condition_variable fChanged;
    bool fConfigured = false;
    bool fApplicationReady = false;
    bool fStop = false;
    std::thread fThread;
};

} // namespace vellumite
