/*
 * Asks a warning with Yes and No, or a single OK, and reports whether it should appear again.
 * ConfirmWarning is the entry that respects a stored setting: it skips the dialog when the setting
 * is off and otherwise goes through ShowWideWarning, which fills the form, calls Initialize and
 * runs it. Initialize has to come after the message and type are set, because it copies them into
 * the widgets.
 */
#include "app/warning_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/form_helpers.h"

namespace vellumite {

namespace {

// The message wraps within this many average characters; the dialog keeps its width
// whatever the message.
constexpr int kMessageWidthInCharacters = 64;

// When aHasIcon comes back false, as for mtCustom, the returned picture is only a filler and must
// not be used.
QStyle::StandardPixmap IconOf(TMsgDlgType aType, bool& aHasIcon) {
    aHasIcon = true;
    switch (aType) {
    case TMsgDlgType::mtWarning: return QStyle::SP_MessageBoxWarning;
    case TMsgDlgType::mtError: return QStyle::SP_MessageBoxCritical;
    case TMsgDlgType::mtInformation: return QStyle::SP_MessageBoxInformation;
    case TMsgDlgType::mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    case TMsgDlgType::mtCustom: break;
    }
    aHasIcon = false;
    return QStyle::SP_MessageBoxWarning;
}

} // namespace

TWideWarningForm::TWideWarningForm(QWidget* aOwner) : QDialog(aOwner) {
    ApplyFormFont(this);
    setWindowTitle(QStringLiteral("Warning"));
    MessageString = QStringLiteral("Message");

    lblMessage = new QLabel(QStringLiteral("Warning message"), this);
    lblMessage->setWordWrap(true);
    // Plain text keeps markup characters in a message, such as angle brackets, visible as written.
    lblMessage->setTextFormat(Qt::PlainText);
    // With an average character 7 pixels wide the label is 448 pixels wide, and longer messages
    // grow downwards.
    lblMessage->setFixedWidth(fontMetrics().averageCharWidth() * kMessageWidthInCharacters);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    cbDontShowAgain = new QCheckBox(QStringLiteral("Don't show this warning again"), this);
    auto* buttons = new QDialogButtonBox(this);
    buttons->setCenterButtons(true);
    btnYes = buttons->addButton(QStringLiteral("&Yes"), QDialogButtonBox::YesRole);
    btnNo = buttons->addButton(QStringLiteral("&No"), QDialogButtonBox::NoRole);
    btnYes->setDefault(true);
    connect(btnYes, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(btnNo, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(cbDontShowAgain, &QCheckBox::toggled, this, [this] { cbDontShowAgainClick(); });

    auto* message = new QHBoxLayout;
    message->setObjectName(QStringLiteral("MessageRow"));
    message->addWidget(lblMessage, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(message);
    layout->addSpacing(fontMetrics().height() / 2);
    layout->addWidget(cbDontShowAgain);
    layout->addWidget(buttons);
    // The window follows its contents and cannot be resized by hand, so a hidden No button or an
    // added icon changes its size by itself.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(btnYes, btnNo);
    setTabOrder(btnNo, cbDontShowAgain);
}

// A second call updates the text but keeps the first icon, since the icon is inserted only once.
void TWideWarningForm::Initialize() {
    lblMessage->setText(MessageString);
    bool hasIcon = false;
    const QStyle::StandardPixmap icon = IconOf(DlgType, hasIcon);
    if (hasIcon && !Image) {
        Image = new QLabel(this);
        Image->setObjectName(QStringLiteral("Image"));
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        Image->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(size, size));
        Image->setAlignment(Qt::AlignTop);
        auto* row = findChild<QHBoxLayout*>(QStringLiteral("MessageRow"));
        row->insertWidget(0, Image);
        // Index 1 lies between the icon just inserted at 0 and the message.
        row->insertSpacing(1, fontMetrics().averageCharWidth() * 2);
    }
}

// Escape gives an answer of its own, distinct from No.
void TWideWarningForm::reject() { done(mrCancel); }

void TWideWarningForm::showEvent(QShowEvent* aEvent) {
    QDialog::showEvent(aEvent);
    if (MessageBeepType >= 0) QApplication::beep();
}

// Turning the warning off goes only with Yes, because ConfirmWarning answers yes for a warning
// that is no longer shown.
void TWideWarningForm::cbDontShowAgainClick() { btnNo->setEnabled(!cbDontShowAgain->isChecked()); }

TWideWarningResult ShowWideWarning(QWidget* aOwner, const QString& aCaption, const QString& aMessage, bool aYesNo) {
    TWideWarningForm dialog(aOwner);
    dialog.setWindowTitle(aCaption);
    if (!aYesNo) {
        // The one button keeps the answer Yes.
        dialog.btnYes->setText(QStringLiteral("OK"));
        dialog.btnNo->hide();
    }
    dialog.MessageString = aMessage;
    dialog.Initialize();
    TWideWarningResult result;
    // The form is on the stack and outlives exec(), so the check box can still be read afterwards.
    result.ModalResult = dialog.exec();
    result.ShowAgain = !dialog.cbDontShowAgain->isChecked();
    return result;
}

// Yes with the box ticked sets aSetting to false, and the next call returns true without a dialog.
bool ConfirmWarning(QWidget* aOwner, bool& aSetting, const QString& aCaption, const QString& aMessage, bool aYesNo) {
    if (!aSetting) return true;
    const TWideWarningResult answer = ShowWideWarning(aOwner, aCaption, aMessage, aYesNo);
    // Leaving a Yes/No warning by No or Escape keeps the setting as it was. With the single button
    // the box counts however the dialog was closed, though Escape still returns false.
    if (answer.ModalResult == mrYes || !aYesNo) aSetting = answer.ShowAgain;
    return answer.ModalResult == mrYes;
}

} // namespace vellumite
