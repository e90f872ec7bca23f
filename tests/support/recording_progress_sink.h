#pragma once
// A task bar progress sink for tests: it keeps every state it is asked to show.

#include <cstdint>
#include <vector>

#include "platform/taskbar.h"

struct TShownProgress {
    vellumite::TProgressState State;
    int32_t Position, Max;
    friend bool operator==(const TShownProgress&, const TShownProgress&) = default;
};

class TRecordingProgressSink : public vellumite::TTaskbarProgressSink {
public:
    explicit TRecordingProgressSink(std::vector<TShownProgress>& aShown) : fShown(aShown) {}
    void ShowProgress(vellumite::TProgressState aState, int32_t aPosition, int32_t aMax) override {
        fShown.push_back({aState, aPosition, aMax});
    }

private:
    std::vector<TShownProgress>& fShown;
};
