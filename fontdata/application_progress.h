#pragma once
// The application-wide progress object: progress dialogs and the taskbar register
// with it as listeners. It starts with no listeners.

#include <algorithm>
#include <vector>

namespace vellumite {

class TApplicationProgressListener {
public:
    virtual ~TApplicationProgressListener() = default;
};

class TApplicationProgress {
public:
    virtual ~TApplicationProgress() = default;
    void AddListener(TApplicationProgressListener* listener) {
        if (std::find(fListeners.begin(), fListeners.end(), listener) == fListeners.end())
            fListeners.push_back(listener);
    }
    void RemoveListener(TApplicationProgressListener* listener) {
        fListeners.erase(std::remove(fListeners.begin(), fListeners.end(), listener), fListeners.end());
    }
    int ListenerCount() const { return static_cast<int>(fListeners.size()); }

private:
    std::vector<TApplicationProgressListener*> fListeners;
};

} // namespace vellumite
