/*
 * Gets one page from a scanner the user picks. ScanOnePage lists the devices, lets TScanDeviceForm
 * choose one, and runs a TScanThread under the progress dialog. The worker fills its own Page,
 * which is moved to the caller only after the thread has completed. Cancelling works by a flag
 * that the scan polls, so the worker ends by itself and is not cut off.
 */
#include "app/scan_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "app/form_helpers.h"
#include "app/progress_dialog.h"
#include "platform/exception.h"

namespace vellumite {

const char* const kNoScannerText =
    "No scanner was found. Connect the scanner and switch it on, or scan the template page with another program, "
    "store it as a picture and use the Load button.";

TScanDeviceForm::TScanDeviceForm(QWidget* AOwner, const QList<TScannerDevice>& aDevices)
    : QDialog(AOwner), fDevices(aDevices) {
    ApplyFormFont(this);
    setWindowTitle(QStringLiteral("Select Scanner"));
    auto* label = new QLabel(QStringLiteral("&Scanners:"), this);
    lbDevices = new QListWidget(this);
    label->setBuddy(lbDevices);
    // Devices of one make and model (two of SANE's test devices; one scanner reached
    // through two backends) are told apart by their device names.
    QStringList captions;
    for (const TScannerDevice& device : fDevices) captions << device.Caption();
    // Rows are added in the order of fDevices, which lets DeviceName use the row as an index. Two
    // devices both captioned "Model A" and named test:0 and test:1 appear as "Model A – test:0"
    // and "Model A – test:1"; a caption that occurs once stays bare.
    for (int i = 0; i < fDevices.size(); ++i)
        lbDevices->addItem(captions.count(captions[i]) > 1
                               ? captions[i] + QStringLiteral(" \u2013 ") + fDevices[i].Name
                               : captions[i]);
    // With the first row current from the start, accepting without a click still yields a device.
    lbDevices->setCurrentRow(0);
    lbDevices->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOk = buttons->button(QDialogButtonBox::Ok);
    btnOk->setText(QStringLiteral("&Scan"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lbDevices, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(lbDevices, 1);
    layout->addWidget(buttons);
}

QString TScanDeviceForm::DeviceName() const {
    const int row = lbDevices->currentRow();
    return row >= 0 && row < fDevices.size() ? fDevices[row].Name : QString();
}

TScanThread::TScanThread(const QString& aDeviceName)
    : TProgressThreadEx(QStringLiteral("TScanThread"), true, false), fDeviceName(aDeviceName) {}

// The worker uses Page, fDeviceName and fStop, so it must have ended before these members are
// destroyed. The flag is raised before the wait; otherwise the wait could last for the whole scan.
TScanThread::~TScanThread() {
    fStop = true;
    Terminate();
    WaitFor();
}

void TScanThread::DoExecute() {
    UpdateProgress(QStringLiteral("Scanning"), 0, true);
    const bool scanned = ScanPage(
        fDeviceName, Page, [this] { return fStop.load() || Terminated(); },
        [this](int aPercent) { UpdateProgress(QStringLiteral("Scanning"), aPercent, false); });
    // A scan that ended without a page leaves as an abort, not by a normal return, which would
    // look like a finished one.
    if (!scanned) RaiseAborted();
}

bool ScanOnePage(QWidget* aOwner, TApplicationProgress* aProgress, TBitmap32& aPage) {
    QList<TScannerDevice> devices;
    try {
        devices = ScannerDevices();
    } catch (const Exception& e) {
        QMessageBox::critical(aOwner, QStringLiteral("Error"), e.Message());
        return false;
    }
    if (devices.isEmpty()) {
        QMessageBox::information(aOwner, QStringLiteral("Scan"), QString::fromLatin1(kNoScannerText));
        return false;
    }
    TScanDeviceForm form(aOwner, devices);
    // Cancelling the choice, or accepting with no row current, ends here before a thread is made.
    if (form.exec() != QDialog::Accepted || form.DeviceName().isEmpty()) return false;
    // Declared before the dialog, which holds a pointer to it: locals are destroyed in reverse
    // order, so the dialog goes first and the thread then stops and waits in its destructor.
    TScanThread thread(form.DeviceName());
    TProgressDialog dialog(aOwner, aProgress, &thread);
    dialog.setWindowTitle(QStringLiteral("Scanning"));
    // All three must hold: the dialog closed with OK, the thread completed, and the page has
    // pixels. aPage is written only below, so it keeps its old content whenever the result is
    // false.
    if (dialog.exec() != mrOK || thread.FinishedState() != tfCompleted || thread.Page.Empty()) return false;
    aPage = std::move(thread.Page);
    return true;
}

} // namespace vellumite
