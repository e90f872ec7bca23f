/*
 * Picks the manual page for a window or step and opens it with the desktop's handler. The class of
 * the window and its parents decides first, then the step, then the contents page is left. Both
 * ways in which opening can fail end in one message box and a result of false.
 */
#include "app/help.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>

#include <iterator>

#include "foundation/system_utils.h"
#include "platform/format.h"

namespace vellumite {

namespace {

struct THelpTopic {
    const char* ClassName;
    const char* Page;
};

// The dialogs the manual speaks of, by class.
constexpr THelpTopic kDialogTopics[] = {
    {"vellumite::TFontGenerateSetupForm", "step3_font.html"},
    {"vellumite::TGenerateOutlinesForm", "step3_font.html"},
    {"vellumite::TAdjustMetricsForm", "step3_font.html"},
    {"vellumite::TScanDeviceForm", "step2_pages.html"},
    {"vellumite::TOptionsForm", "options.html"},
    {"vellumite::TAdvancedEditForm", "options.html"},
    {"vellumite::TTemplateEditorForm", "template_editor.html"},
    {"vellumite::TGuidelineRatioForm", "template_editor.html"},
};

constexpr const char* kStepPages[] = {"step1_template.html", "step2_pages.html", "step3_font.html"};

} // namespace

QString HelpPageFor(const QWidget* aWindow, int aStep) {
    // A null window skips the loop. className() includes the namespace, so the table must spell it
    // out; a renamed dialog class would silently fall through to the step's page.
    for (const QWidget* w = aWindow; w; w = w->parentWidget())
        for (const THelpTopic& topic : kDialogTopics)
            if (qstrcmp(w->metaObject()->className(), topic.ClassName) == 0) return QString::fromLatin1(topic.Page);
    if (aStep >= 0 && aStep < int(std::size(kStepPages))) return QString::fromLatin1(kStepPages[aStep]);
    return QStringLiteral("index.html");
}

bool ShowHelpPage(QWidget* aParent, const QString& aPage) {
    const QString folder = TSystemUtils::HelpFolder();
    // The page name is joined on directly, so either folder has to end in a slash.
    const QString file = (folder.isEmpty() ? TSystemUtils::AppPath() + QStringLiteral("help/") : folder) + aPage;
    QString problem;
    // Tested first, so a missing file gets its own message and is not blamed on the browser.
    if (!QFileInfo(file).isFile())
        problem = Format(QStringLiteral("The help page \"%s\" is missing: the program's help was not installed."),
                         {file});
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        problem = Format(QStringLiteral("The help page \"%s\" could not be opened: no program to show web pages "
                                        "was found."),
                         {file});
    if (problem.isEmpty()) return true;
    QMessageBox::information(aParent, QApplication::applicationDisplayName(), problem);
    return false;
}

} // namespace vellumite
