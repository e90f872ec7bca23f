#pragma once
// Scanning a page: the device list in a dialog (a clear message instead when there is
// no scanner), then the scan on a worker thread under the progress dialog with Cancel.

#include <QDialog>
#include <QList>

#include "foundation/progress_thread.h"
#include "platform/bitmap32.h"
#include "platform/scanner.h"

class QListWidget;
class QPushButton;

namespace vellumite {

class TApplicationProgress;

// The dialog that chooses the scanner.
class TScanDeviceForm : public QDialog {
    Q_OBJECT
public:
    TScanDeviceForm(QWidget* AOwner, const QList<TScannerDevice>& aDevices);
    // The chosen device's name (empty when none).
    QString DeviceName() const;

    QListWidget* lbDevices;
    QPushButton* btnOk;

private:
    QList<TScannerDevice> fDevices;
};

// Scans one page from a device on its own thread.
class TScanThread final : public TProgressThreadEx {
public:
    explicit TScanThread(const QString& aDeviceName);
    ~TScanThread() override;
    void Abort() override { fStop = true; }
    TBitmap32 Page;

protected:
    void DoExecute() override;

private:
    QString fDeviceName;
    std::atomic<bool> fStop{false};
};

// The text shown when SANE knows no scanner.
extern const char* const kNoScannerText;

// Lists the scanners, lets the user choose one and scans a page under the progress
// dialog. True with the page when one was scanned; false when there was no scanner,
// the user cancelled, or the scan failed (each told in a message).
bool ScanOnePage(QWidget* aOwner, TApplicationProgress* aProgress, TBitmap32& aPage);

} // namespace vellumite
