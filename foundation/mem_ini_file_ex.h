#pragma once
// TMemIniFileEx: an in-memory ini file that announces its changes through OnChange.
// An update bracket holds the announcements back; writes to the section "temp" are
// never announced.

#include <functional>

#include "platform/inifiles.h"

namespace vellumite {

class TMemIniFileEx;
using TOnMemIniFileChanged = std::function<void(TMemIniFileEx* aSender)>;

class TMemIniFileEx : public TMemIniFile {
public:
    using TMemIniFile::TMemIniFile;

    void WriteString(const QString& Section, const QString& Ident, const QString& Value) override;

    virtual void DoChange();
    virtual void BeginUpdate();
    virtual void EndUpdate();
    virtual void EndUpdateNoNotify();

    const TOnMemIniFileChanged& OnChange() const { return fOnChange; }
    void SetOnChange(TOnMemIniFileChanged v) { fOnChange = std::move(v); }
    int32_t UpdateCount() const { return fUpdateCount; }

protected:
    void Changed();

private:
    int32_t fUpdateCount = 0;
    TOnMemIniFileChanged fOnChange;
};

} // namespace vellumite
