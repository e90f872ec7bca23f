#pragma once
// The program's place on the desktop's task bar: its identity there and the progress
// its button shows.
//
// The identity is kept for the process (the desktop knows the program by its desktop
// entry, which the application names separately). The progress keeps its state and
// hands each change to a sink, which shows it where the desktop offers a place (a
// launcher that follows the Unity launcher API, for instance); without a sink it is
// only kept.

#include <QString>
#include <cstdint>
#include <memory>

namespace vellumite {

// --- the application's identity on the task bar ---

// True: the identity can always be kept here.
bool LoadAppUserModelFunctions();
// Forgets nothing: there is nothing loaded to free.
void UnloadAppUserModelFunctions();
// The identity set for this process, or "<unknown>" when none was.
QString GetCurrentAppUserModelID();
// Sets the identity; false for an empty one.
bool SetCurrentAppUserModelID(const QString& aIdentifier);

// --- progress on the task bar button ---

enum class TProgressState { pbsNoProgress, pbsIndeterminate, pbsNormal, pbsError, pbsPaused };
using enum TProgressState;

// Where the desktop shows the progress: the state, and for the normal, error and
// paused states the position out of the maximum.
class TTaskbarProgressSink {
public:
    virtual ~TTaskbarProgressSink() = default;
    virtual void ShowProgress(TProgressState aState, int32_t aPosition, int32_t aMax) = 0;
};

class TTaskbarProgress {
public:
    // Position 0 of 100, no progress, no sink.
    TTaskbarProgress() = default;
    virtual ~TTaskbarProgress() = default;
    TTaskbarProgress(const TTaskbarProgress&) = delete;
    TTaskbarProgress& operator=(const TTaskbarProgress&) = delete;

    void SetSink(std::unique_ptr<TTaskbarProgressSink> aSink) { fSink = std::move(aSink); }
    TTaskbarProgressSink* Sink() const { return fSink.get(); }

    int32_t MaxPos() const { return fMaxPos; }
    void SetMaxPos(int32_t aValue);
    int32_t Position() const { return fPosition; }
    void SetPosition(int32_t aValue);
    TProgressState State() const { return fState; }
    void SetState(TProgressState aValue);

    // Normal progress at aPos of aMax.
    void Progress(int32_t aPos, int32_t aMax);
    // A full button in the error state.
    void SetError();

private:
    void UpdateButton();

    int32_t fMaxPos = 100;
    int32_t fPosition = 0;
    TProgressState fState = pbsNoProgress;
    std::unique_ptr<TTaskbarProgressSink> fSink;
};

} // namespace vellumite
