/*
 * Keeps the process's task bar identity and passes progress changes on to a sink. The identity is
 * one string shared by all threads under a mutex; progress belongs to each TTaskbarProgress object
 * and has no lock. Every change ends in UpdateButton.
 */
#include "platform/taskbar.h"

#include <mutex>

namespace vellumite {

namespace {

std::mutex gIdentityLock;
QString gIdentity;

} // namespace

bool LoadAppUserModelFunctions() { return true; }

void UnloadAppUserModelFunctions() {}

QString GetCurrentAppUserModelID() {
    std::lock_guard<std::mutex> guard(gIdentityLock);
    return gIdentity.isEmpty() ? QStringLiteral("<unknown>") : gIdentity;
}

bool SetCurrentAppUserModelID(const QString& aIdentifier) {
    if (aIdentifier.isEmpty()) return false;
    std::lock_guard<std::mutex> guard(gIdentityLock);
    gIdentity = aIdentifier;
    return true;
}

void TTaskbarProgress::SetMaxPos(int32_t aValue) {
    fMaxPos = aValue;
    UpdateButton();
}

void TTaskbarProgress::SetPosition(int32_t aValue) {
    fPosition = aValue;
    UpdateButton();
}

void TTaskbarProgress::SetState(TProgressState aValue) {
    fState = aValue;
    UpdateButton();
}

void TTaskbarProgress::Progress(int32_t aPos, int32_t aMax) {
    // The fields are set directly, not through the setters, so the sink gets one call with all
    // three values instead of three with mixed ones.
    fState = pbsNormal;
    fPosition = aPos;
    fMaxPos = aMax;
    UpdateButton();
}

void TTaskbarProgress::SetError() {
    fState = pbsError;
    fPosition = 100;
    fMaxPos = 100;
    UpdateButton();
}

void TTaskbarProgress::UpdateButton() {
    if (fSink) fSink->ShowProgress(fState, fPosition, fMaxPos);
}

} // namespace vellumite
