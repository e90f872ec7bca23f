#pragma once
// The program's confirmations: a wide warning with a wrapped message, a warning icon,
// Yes and No (or a single OK) and the check box "Don't show this warning again".

#include <QDialog>
#include <QString>
#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vellumite {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

struct TWideWarningResult {
    int32_t ModalResult = 0;  // mrYes 6, mrNo 7 or mrCancel 2
    bool ShowAgain = true;
};

class TWideWarningForm : public QDialog {
    Q_OBJECT
public:
    explicit TWideWarningForm(QWidget* aOwner);

    QString MessageString;
    TMsgDlgType DlgType = TMsgDlgType::mtWarning;
    // The system sound played when the dialog shows; negative for none.
    int32_t MessageBeepType = 0;

    // Puts the message and the icon of DlgType on the dialog.
    void Initialize();

    QLabel* lblMessage;
    QLabel* Image = nullptr;
    QCheckBox* cbDontShowAgain;
    QPushButton* btnYes;
    QPushButton* btnNo;

public Q_SLOTS:
    // Esc and the window's close button answer Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* aEvent) override;

private:
    void cbDontShowAgainClick();
};

// Asks the question and returns the answer and whether to ask again. Without aYesNo
// the only button reads "OK" and answers Yes.
TWideWarningResult ShowWideWarning(QWidget* aOwner, const QString& aCaption, const QString& aMessage, bool aYesNo);

// A warning governed by a setting: asked only while the setting is set; on Yes (for a
// warning with only OK, whatever the answer) the setting takes the answer to "Don't
// show this warning again". True when the command goes on: the setting was clear or
// the answer was Yes.
bool ConfirmWarning(QWidget* aOwner, bool& aSetting, const QString& aCaption, const QString& aMessage, bool aYesNo);

} // namespace vellumite
