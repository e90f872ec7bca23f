#pragma once
// The application-wide progress object: the owner of a long operation brackets it
// with BeginProgress and EndProgress and reports an action text with a percentage
// and a state in between; every registered listener (the taskbar, the generation
// and progress dialogs) is told each report, in the order of registration.
//
// Listeners are told by position, so one may leave while it is told.
//
// Main thread only: every call but a SetProgress that repeats the last values
// raises "ApplicationProgress not updated from VCL context! Make sure you
// synchronize!!" on another thread. Workers report to their owners through the
// main-thread queue, and the owners call this object.

#include <QString>
#include <cstdint>
#include <vector>

#include "foundation/exceptions.h"
#include "platform/enumset.h"

namespace vellumite {

enum class TApplicationProgresssLocation {
    tplTaskbar,
    tplStatusbar,
    tplProgressForm,
    tplCustom1,
    tplCustom2,
    tplCustom3
};
using enum TApplicationProgresssLocation;
using TApplicationProgresssLocations = TEnumSet<TApplicationProgresssLocation, uint8_t>;

enum class TApplicationProgressState { apsNormal, apsPause, apsError };
using enum TApplicationProgressState;

class TApplicationProgress;

// A place that shows progress. Listeners are not owned by the progress object: each
// removes itself before it is destroyed.
class IApplicationProcessListener {
public:
    virtual ~IApplicationProcessListener() = default;
    virtual void ProgressBegin(TApplicationProgress* Sender) = 0;
    virtual void ProgressEnd(TApplicationProgress* Sender) = 0;
    virtual void ProgressChanged(TApplicationProgress* Sender, const QString& aAction, int32_t aProgress) = 0;
    virtual void ProgressStateChanged(TApplicationProgress* Sender, TApplicationProgressState aState) = 0;
};

class TApplicationProgress : public TObjectEx {
public:
    TApplicationProgress();
    ~TApplicationProgress() override;
    TApplicationProgress(const TApplicationProgress&) = delete;
    TApplicationProgress& operator=(const TApplicationProgress&) = delete;

    // Opens the bracket for every location.
    void BeginProgress();
    // Raises "Cannot nest Begin/EndProgress calls!" inside an open bracket (after the
    // progress and action are reset); the open bracket stays open.
    void BeginProgress(TApplicationProgresssLocations aLocations);
    void EndProgress();
    // A report that repeats the last action and progress does nothing, anywhere.
    void SetProgress(const QString& aAction, int32_t aProgress);
    // The same with the last action.
    void SetProgress(int32_t aProgress);
    // Reported every time, also when it repeats.
    void SetProgressState(TApplicationProgressState aState);

    // No duplicate test: a listener added twice is told twice and removed twice.
    void AddListener(IApplicationProcessListener* aListener);
    // Removes the first entry of the listener; none: nothing happens.
    void RemoveListener(IApplicationProcessListener* aListener);

    TApplicationProgresssLocations Locations() const { return fLocations; }
    int32_t Progress() const { return fProgress; }
    bool InProgress() const { return fInProgress; }
    const QString& LastAction() const { return fLastAction; }
    int ListenerCount() const { return static_cast<int>(fListeners.size()); }

private:
    void CheckMainThread() const;
    void CheckInProgress() const;

    TApplicationProgresssLocations fLocations;
    std::vector<IApplicationProcessListener*> fListeners;
    int32_t fProgress = 0;
    bool fInProgress = false;
    QString fLastAction;
};

} // namespace vellumite
