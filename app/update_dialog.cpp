/*
 * Runs the update check and shows its outcome in a two-page dialog. A single-shot timer leads to
 * StartCheck, which starts a worker thread; the worker's finishing call queues CheckFinished on
 * the dialog, and that joins the thread and takes its result. ShowStatus then switches to the text
 * page and collects the link targets that rvContentJump later looks up by number. fState records
 * how the check was started and what it found, and decides whether a result is shown or kept
 * silent. StopCheck must end the worker before the dialog goes away.
 */
#include "app/update_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/application_settings.h"
#include "app/form_helpers.h"
#include "app/header_image.h"
#include "app/rich_view.h"
#include "app/rich_view_dialog.h"
#include "foundation/rich_ubb_parser.h"
#include "platform/shell.h"

namespace vellumite {

namespace {

// A QPointer turns null by itself when the owner deletes the dialog, so FreeFormEx cannot delete
// it a second time.
QPointer<TUpdateForm> gForm;

const QString kConnecting = QStringLiteral("Connecting to update server");
const QString kChecking = QStringLiteral("Checking for new versions");

} // namespace

// A background check whose text is shown but which found no update still gives Visible false; an
// interactive one gives true in every state.
TUpdateFormView UpdateFormView(const TUpdateFormState& aState) {
    TUpdateFormView view;
    view.Page = aState.StatusShown ? 1 : 0;
    view.CancelCaption = aState.StatusShown ? QStringLiteral("&Close") : QStringLiteral("&Cancel");
    view.Visible = !aState.InBackground || (aState.StatusShown && aState.HasUpdates);
    return view;
}

// The error is appended after the placeholder has been filled, so a percent sign in it is never
// taken for one.
QString UpdateCheckFailedText(const QString& aError) {
    QString error = aError;
    error.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
    return QStringLiteral("[h2]Update check failed[/h2][br][br]Cannot check for updates. Please make sure "
                          "that:[br] [li] You are connected to the internet [li] %1 is allowed to make outgoing "
                          "connections in your firewall.[br][br]The error was:[br][br]")
               .arg(QStringLiteral("Vellumite")) +
           error;
}

TUpdateForm::TUpdateForm(QWidget* aOwner) : QDialog(aOwner) {
    setWindowTitle(QStringLiteral("Software Update"));
    ApplyFormFont(this);
    const TInformationPage page = AddInformationPage(*this, QStringLiteral("Software Update"));
    Panel1 = page.Header;

    PageControl1 = new QStackedWidget(page.Panel);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* tsUpdateCheck = new QWidget(PageControl1);
    tsUpdateCheck->setObjectName(QStringLiteral("tsUpdateCheck"));
    auto* checkLayout = new QVBoxLayout(tsUpdateCheck);
    checkLayout->addStretch(1);
    lblCheckStatus = new QLabel(kConnecting, tsUpdateCheck);
    lblCheckStatus->setObjectName(QStringLiteral("lblCheckStatus"));
    lblCheckStatus->setAlignment(Qt::AlignHCenter);
    pbCheckProgress = new QProgressBar(tsUpdateCheck);
    pbCheckProgress->setObjectName(QStringLiteral("pbCheckProgress"));
    pbCheckProgress->setRange(0, 0);  // moving, without a position
    pbCheckProgress->setTextVisible(false);
    checkLayout->addWidget(lblCheckStatus);
    checkLayout->addWidget(pbCheckProgress);
    checkLayout->addStretch(1);
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin) * 2;
    checkLayout->setContentsMargins(margin, margin, margin, margin);
    // The order of adding fixes the page numbers that UpdateFormView uses: this page is 0 and the
    // text view added next is 1.
    PageControl1->addWidget(tsUpdateCheck);

    rvContent = new TRichView(PageControl1);
    rvContent->setObjectName(QStringLiteral("rvContent"));
    rvContent->setContentsMargins(5, 5, 5, 5);
    // Off until ShowStatus finds that the text is longer than the page.
    rvContent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rvContent->Content().SetStyles(SharedRichTextStyles());
    rvContent->OnJump = [this](int jump) { rvContentJump(jump); };
    PageControl1->addWidget(rvContent);
    page.Layout->addWidget(PageControl1, 1);

    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(margin / 2, margin / 2, margin / 2, margin / 2);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);

    // The check starts one second after the timer does and from the event loop, so an interactive
    // dialog is already running in exec() by then.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { StartCheck(); });
    // 520 by 400 pixels at 96 dots per inch; Qt scales logical pixels with the screen.
    resize(520, 400);
    UpdateView();
}

// The worker's handlers refer to this object, so the thread is stopped and joined before the
// members are destroyed.
TUpdateForm::~TUpdateForm() {
    StopCheck();
    if (gForm == this) gForm.clear();
}

// A dialog left from an earlier background check is freed first, which also stops its worker. The
// new one is stored before the check begins, so Current() finds it while the modal dialog is open.
void TUpdateForm::CreateFormEx(QWidget* aOwner, bool aInBackground) {
    FreeFormEx();
    auto* form = new TUpdateFormVY(aOwner);
    gForm = form;
    if (aInBackground) {
        form->StartBackgroundCheck();
        return;
    }
    form->CheckInteractive();
    FreeFormEx();
}

void TUpdateForm::FreeFormEx() {
    if (gForm) delete gForm.data();
    gForm.clear();
}

TUpdateForm* TUpdateForm::Current() { return gForm.data(); }

void TUpdateForm::StartBackgroundCheck() {
    fState.InBackground = true;
    UpdateView();
    const int32_t interval = AppSettings ? AppSettings->UpdateCheckInterval : TBaseAppSettings().UpdateCheckInterval;
    // Without a server nothing is asked; the first start only records the day.
    if (BackgroundCheckDue(interval, fRegSettings) && !fRegSettings.Server().isEmpty()) Timer1->start();
}

int TUpdateForm::CheckInteractive() {
    fState.InBackground = false;
    UpdateView();
    Timer1->start();
    return exec();
}

void TUpdateForm::StartCheck() {
    Timer1->stop();
    QUrl server;
    QString error;
    // An unusable address starts no thread; the user sees the reason only in an interactive check.
    if (!UpdateServerAddress(fRegSettings.Server(), server, error)) {
        if (!fState.InBackground) ShowStatus(UpdateCheckFailedText(error));
        return;
    }
    lblCheckStatus->setText(kConnecting);
    const QUrl query =
        BuildUpdateQuery(server, CurrentUpdateQueryValues(fState.InBackground, fRegSettings.SendMachineId()));
    fThread = std::make_unique<TUpdateCheckThread>(query);
    fThread->SetOnProgress([this](TProgressThreadEx*, const QString& title, int32_t) { lblCheckStatus->setText(title); });
    fThread->SetOnFinished([this](TProgressThreadEx*, TProgressThreadState, const QString&) {
        // The worker is still inside its finishing call: it is freed from the queue.
        QMetaObject::invokeMethod(this, [this] { CheckFinished(); }, Qt::QueuedConnection);
    });
    fThread->Start();
}

void TUpdateForm::CheckFinished() {
    // A queued call can arrive after StopCheck has already freed the thread, and then there is
    // nothing to take over.
    if (!fThread) return;
    // The worker must have ended before its result is moved out and the thread object is freed.
    fThread->WaitFor();
    TUpdateCheckResult result = std::move(fThread->Result());
    fThread.reset();
    if (!result.Ok) {
        // A failed background check is not seen, and the next start checks again.
        if (fState.InBackground)
            UpdateView();
        else
            ShowStatus(UpdateCheckFailedText(result.ErrorText));
        return;
    }
    // The day is stored only for a successful check.
    fRegSettings.SetLastUpdateCheck(CurrentDayNumber());
    fUpdateInfo = std::move(result.Info);
    fState.HasUpdates = fUpdateInfo->HasUpdates();
    // An interactive check shows the answer even without an update; a background check without one
    // stays silent.
    if (fState.HasUpdates || !fState.InBackground) ShowStatus(fUpdateInfo->UpdateText());
    if (fState.HasUpdates && fState.InBackground) {
        // Uses show() rather than exec(), so this queued call returns at once while the dialog
        // still blocks the other windows.
        setWindowModality(Qt::ApplicationModal);
        show();
    }
}

void TUpdateForm::ShowStatus(const QString& aText) {
    fStatusText = aText;
    // Targets of the previous text are dropped, so an old link number cannot lead to them.
    fURLs.clear();
    TRichViewDocument& content = rvContent->Content();
    content.Tag = 0;
    TRichUBBParser parser(content);
    parser.OnRegisterURL = [this](TRichUBBParser*, int32_t number, const QString& target) {
        while (fURLs.size() < number) fURLs.append(QString());
        fURLs.insert(number, target);
    };
    parser.LoadFromString(fStatusText);
    parser.Parse();
    fState.StatusShown = true;
    UpdateView();
    rvContent->Format();
    // Shown once the text runs on beyond the page, and never hidden again.
    if (rvContent->LastVisibleLine() < rvContent->LineCount() - 2)
        rvContent->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TUpdateForm::rvContentJump(int aJump) {
    // A number outside the list gives an empty string, as do the padding entries, and both are
    // ignored.
    const QString target = fURLs.value(aJump);
    if (target.isEmpty()) return;
    int32_t id = -1;
    QString link = target;
    if (IsInstallLink(target, id)) {
        const TInstallerInfo* installer = fUpdateInfo ? fUpdateInfo->GetInstallerInfo(id) : nullptr;
        if (!installer) return;
        // Nothing is downloaded here: the installer's page opens in the browser.
        link = installer->URL;
    }
    // An installer's address passes the same test as an ordinary link. The last argument separates
    // a link that was refused from one that failed to open.
    if (!IsOpenableWebLink(link))
        TellLinkNotOpened(this, link, true);
    else if (!OpenWebLink(link))
        TellLinkNotOpened(this, link, false);
}

void TUpdateForm::btnCancelClick() {
    StopCheck();
    // A close event raised inside done() has to reach QDialog; without the flag closeEvent would
    // ignore it and call this method again.
    fClosing = true;
    done(mrAbort);
    fClosing = false;
}

// May be called repeatedly: Cancel runs it and the destructor does so again, finding no thread.
void TUpdateForm::StopCheck() {
    Timer1->stop();
    if (!fThread) return;
    // The handlers are removed before the worker is told to stop, so its finishing call does not
    // queue CheckFinished.
    fThread->SetOnFinished({});
    fThread->SetOnProgress({});
    fThread->Abort();
    fThread->Terminate();
    fThread->WaitFor();
    fThread.reset();
}

void TUpdateForm::closeEvent(QCloseEvent* aEvent) {
    // The window's close button does what Cancel does.
    if (!fClosing) {
        aEvent->ignore();
        btnCancelClick();
        return;
    }
    QDialog::closeEvent(aEvent);
}

// Escape arrives here, so it stops the check too and ends the dialog with mrAbort.
void TUpdateForm::reject() { btnCancelClick(); }

void TUpdateForm::UpdateView() {
    const TUpdateFormView view = UpdateFormView(fState);
    PageControl1->setCurrentIndex(view.Page);
    btnCancel->setText(view.CancelCaption);
}

} // namespace vellumite
