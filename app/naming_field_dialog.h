#pragma once
// The naming-field editor: a long font naming text (copyright, trademark, designer,
// license) in a memo, loaded from and saved to text files, with its line breaks made
// CR LF on request. The memo keeps each line break as it came (CR LF, LF or CR);
// a break typed in the memo is CR LF.

#include <QDialog>
#include <QString>
#include <functional>

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace vellumite {

class TAdvancedEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TAdvancedEditForm(QWidget* aOwner = nullptr);

    // The memo's text with its line breaks as they are.
    QString Text() const;
    void SetText(const QString& aText);

    void btnLoadClick();
    void btnSaveClick();
    void btnFixLineBreaksClick();
    void UpdateUI();
    // Reads a naming-field file into the memo; false (and a message) when it cannot.
    bool LoadFromFile(const QString& aFileName);
    // Writes the memo's lines as UTF-8 with a byte-order mark; false (and a message)
    // when the file cannot be written.
    bool SaveToFile(const QString& aFileName);

    QPlainTextEdit* Memo1;
    QPushButton* btnLoad;
    QPushButton* btnSave;
    QPushButton* btnFixLineBreaks;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QPushButton* HelpBtn;

Q_SIGNALS:
    void HelpRequested(int context);

private:
    bool fSettingText = false;
};

// Shows the editor titled "Edit Naming Field: <title>" with the text; on OK the text
// takes the memo's and the result is true. The Help button calls aShowHelp with its
// topic.
bool EditNamingField(QWidget* aOwner, const QString& aFieldTitle, QString& aText,
                     const std::function<void(int)>& aShowHelp = {});

} // namespace vellumite
