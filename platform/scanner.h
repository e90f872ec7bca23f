#pragma once
// Scanners through SANE: the devices there are, and one page scanned from a device into
// a bitmap. The scan checks the page's size against the bitmap's limits before it
// stores a line, can be stopped between reads, and always closes the device.

#include <QList>
#include <QString>
#include <functional>

#include "platform/bitmap32.h"

namespace vellumite {

struct TScannerDevice {
    QString Name;    // what SANE opens the device by
    QString Vendor;
    QString Model;
    QString Type;
    // "Vendor Model (type)" for a list.
    QString Caption() const;
};

// The devices SANE knows (local ones only: a network search can take minutes).
// Raises Exception when SANE cannot be started.
QList<TScannerDevice> ScannerDevices();

// Scans one page from the device at 300 dpi (or the nearest resolution it offers). aStopped is asked between reads (true stops the
// scan, which then returns false); aProgress gets the percentage when the page's
// length is known. Raises Exception with SANE's reason when the device fails.
bool ScanPage(const QString& aDeviceName, TBitmap32& aBitmap, const std::function<bool()>& aStopped,
              const std::function<void(int aPercent)>& aProgress);

} // namespace vellumite
