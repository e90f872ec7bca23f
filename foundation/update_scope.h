#pragma once
// One update bracket (BeginUpdate ... EndUpdate) as a scope, for every class that has
// one: the font document, the layout model, the memory INI file, the jump list. The
// bracket opens with the scope and closes on every way out of it, an exception too,
// so that no object is left updating after a failure. The arguments given after the
// object go to EndUpdate:
//
//     const TUpdateScope update(font, true);   // font.BeginUpdate() ... font.EndUpdate(true)
//
// A failure of EndUpdate itself reaches the caller as it would without the scope,
// except while another exception is already on its way out: that one is kept (it
// tells what went wrong first) and the failure to close goes to the error reports.

#include <exception>
#include <tuple>

#include "foundation/exceptions.h"

namespace vellumite {

template <class T, class... TEndArgs>
class TUpdateScope {
public:
    explicit TUpdateScope(T& aObject, TEndArgs... aEndArgs)
        : fObject(aObject), fEndArgs(aEndArgs...), fUncaught(std::uncaught_exceptions()) {
        fObject.BeginUpdate();
    }
    ~TUpdateScope() noexcept(false) {
        if (std::uncaught_exceptions() <= fUncaught) {
            End();
            return;
        }
        try {
            End();
        } catch (const std::exception&) {
            TCrashReportHooks::HandleContinuable(std::current_exception());
        }
    }
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    void End() {
        std::apply([this](TEndArgs... aArgs) { fObject.EndUpdate(aArgs...); }, fEndArgs);
    }

    T& fObject;
    std::tuple<TEndArgs...> fEndArgs;
    int fUncaught;
};

} // namespace vellumite
