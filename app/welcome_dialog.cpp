/*
 * Builds the non-modal welcome dialog: a page of marked-up text above a strip with a check box and
 * a Close button. The abstract class makes the strip, and TWelcomeForm supplies the text, answers
 * the commands of its links and ties the box to the application settings. The setting is read once
 * in the constructor and written back in the destructor, so a tick has no effect on it while the
 * dialog is open.
 */
#include "app/welcome_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>

#include "app/application_settings.h"
#include "app/desktop_identity.h"
#include "app/rich_view.h"
#include "foundation/system_utils.h"

namespace vellumite {

// Starts empty, and calling an empty std::function throws; that is why ExecuteCommand tests it
// before the call.
std::function<void()> TWelcomeForm::OnShowHelp;

TAbstractWelcomeDialog::TAbstractWelcomeDialog(QWidget* aParent)
    : TRichViewDialog(QStringLiteral("Welcome"), aParent) {
    setWindowTitle(QStringLiteral("Welcome to ") + TSystemUtils::AppName());
    cbShowStartup = new QCheckBox(
        QStringLiteral("Show this Welcome dialog next time you start ") + TSystemUtils::AppName(), this);
    cbShowStartup->setObjectName(QStringLiteral("cbShowStartup"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    ButtonStrip()->addWidget(cbShowStartup);
    ButtonStrip()->addStretch(1);
    ButtonStrip()->addWidget(btnClose);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    setTabOrder(rvContent, cbShowStartup);
    setTabOrder(cbShowStartup, btnClose);
}

TWelcomeForm::TWelcomeForm(QWidget* aOwner) : TAbstractWelcomeDialog(aOwner) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // Without settings the box starts ticked, and the destructor then has nowhere to store it.
    cbShowStartup->setChecked(AppSettings ? AppSettings->OptionsOnStartupShowWelcome : true);
}

TWelcomeForm::~TWelcomeForm() {
    // The box is a child widget, and Qt deletes children only in the base destructor, so it can
    // still be read here. This also covers a dialog deleted along with its owner without being
    // closed.
    if (AppSettings) AppSettings->OptionsOnStartupShowWelcome = cbShowStartup->isChecked();
}

// The names are the targets of the [j=...] links in WelcomeText and must change together with
// them. Other names do nothing.
void TWelcomeForm::ExecuteCommand(const QString& aCommand) {
    if (aCommand == QLatin1String("pdf"))
        TSystemUtils::OpenUserManualPDF();
    else if (aCommand == QLatin1String("help") && OnShowHelp)
        OnShowHelp();
}

QString TWelcomeForm::WelcomeText() {
    // The addresses come from the settings: brackets in them would end the link's tag
    // or open others, so they go in percent-encoded, which names the same address.
    auto webLink = [](QString target, const QString& text) {
        target.replace(QLatin1Char('['), QStringLiteral("%5B")).replace(QLatin1Char(']'), QStringLiteral("%5D"));
        // A single arg() call fills both places in one pass, so a "%5B" or "%20" inside the
        // address is not taken for a place marker.
        return QStringLiteral("[a=%1]%2[/a]").arg(target, text);
    };
    return QStringLiteral(
               "Thank you for using the most advanced and easiest to use font generator on the market "
               "today![br][br][h2]User Manual and Tutorials[/h2][br]Vellumite comes with a robust [j=help]help "
               "system[/j] covering all aspects of the software. The user manual and several tutorials are "
               "available ") +
           webLink(MakerSupportPage(), QStringLiteral("online")) +
           QStringLiteral(
               ". For those who prefer to read a hard copy, there is a [j=pdf]printable PDF "
               "manual[/j].[br][br][h2]FAQ[/h2][br]View answers to the most frequently asked questions about "
               "Vellumite ") +
           webLink(MakerFaqPage(), QStringLiteral("here")) + QStringLiteral(".[br][br][h2]Forum[/h2][br]The ") +
           webLink(MakerForumPage(), QStringLiteral("forum")) +
           QStringLiteral(
               " is available to you for support and information about designing fonts and has become a place "
               "where all users of Vellumite can share their knowledge.[br][br][h2]Email Support[/h2][br]If you "
               "have any questions, please don't hesitate to ") +
           webLink(QStringLiteral("mailto:") + kMakerSupportMail, QStringLiteral("email our support team")) +
           QStringLiteral("!");
}

void TWelcomeForm::GetContent(QString& aText) { aText = WelcomeText(); }

TWelcomeForm* ShowWelcome(QWidget* aOwner) {
    // The form deletes itself on close, so a caller must not use the returned pointer after that.
    auto* form = new TWelcomeForm(aOwner);
    form->show();
    return form;
}

} // namespace vellumite
