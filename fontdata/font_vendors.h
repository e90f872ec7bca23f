#pragma once
// The known vendor IDs of the OS/2 table with their display names: the list read
// from "vendor.dat" completed by a few built-in rows.

#include <QString>
#include <memory>
#include <vector>

#include "platform/streams.h"

namespace vellumite {

class TFontVendor {
public:
    virtual ~TFontVendor() = default;
    QString Id;   // four characters, padded with blanks
    QString Name;
};

class TFontVendors {
public:
    virtual ~TFontVendors() = default;

    int Count() const { return static_cast<int>(TheFontVendorList.size()); }
    TFontVendor* Get(int Index) const { return TheFontVendorList.at(static_cast<size_t>(Index)).get(); }
    TFontVendor* Items(int Index) const { return Get(Index); }

    void Clear() { TheFontVendorList.clear(); }
    // Raises EFOpenError for a file that cannot be opened.
    void LoadFromFile(const QString& Filename);
    void LoadFromStream(TStream& aStream);
    // Takes a list as a load leaves it: built-in rows added, sorted by ID.
    void Assign(std::vector<std::unique_ptr<TFontVendor>> aItems) { TheFontVendorList = std::move(aItems); }
    // Exact, case-sensitive comparison, blanks included; -1 when absent.
    int IndexOf(const QString& Id) const;
    QString GetVendor(const QString& Id) const;
    void AddVendor(const QString& Id, const QString& Name);

private:
    std::vector<std::unique_ptr<TFontVendor>> TheFontVendorList;
};

// The process-wide vendor list, created and filled at start-up.
extern TFontVendors* GlobalFontVendors;

} // namespace vellumite
