/*
 * Edits one naming text in a modal dialog while line breaks keep their kind. SetText splits the
 * text at its breaks, puts the lines in the memo and stores the kind of each break in the block
 * before it; Text walks the blocks and puts the breaks back. Loading, saving and fixing breaks run
 * through this pair, so the user states of the blocks are the record of the breaks. fSettingText
 * holds back the button's update while the states are not set yet. EditNamingField runs the form
 * and hands the text back after OK.
 */
#include "app/naming_field_dialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/application_settings.h"
#include "app/file_dialog.h"
#include "app/form_helpers.h"
#include "app/options_rules.h"
#include "platform/format.h"

namespace vellumite {

namespace {

constexpr int kHelpContext = 287;
const QString kFilter = QStringLiteral("Text Files (*.txt);;All Files (*)");

// The break after a block of the memo, kept in the block's user state; a block made
// by typing has none of its own and ends with CR LF.
enum TLineBreak { lbCRLF = 0, lbLF = 1, lbCR = 2 };

// A block without a state of its own reports -1 in Qt, which falls to the default branch together
// with lbCRLF.
QString BreakText(int aState) {
    switch (aState) {
    case lbLF: return QStringLiteral("\n");
    case lbCR: return QStringLiteral("\r");
    default: return QStringLiteral("\r\n");
    }
}

} // namespace

TAdvancedEditForm::TAdvancedEditForm(QWidget* aOwner) : QDialog(aOwner) {
    ApplyFormFont(this);
    setWindowTitle(QStringLiteral("Edit Naming Field"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setTabChangesFocus(true);
    const QFontMetrics metrics(Memo1->font());
    Memo1->setMinimumSize(metrics.averageCharWidth() * 64, metrics.lineSpacing() * 14);
    btnLoad = new QPushButton(QStringLiteral("&Load..."), this);
    btnSave = new QPushButton(QStringLiteral("&Save..."), this);
    btnFixLineBreaks = new QPushButton(QStringLiteral("Fix Line Breaks"), this);
    auto* buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    CancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    HelpBtn = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    OKButton->setDefault(true);
    // Push buttons in a QDialog are auto-default: with the focus on one of these three, Enter
    // would press it instead of OK.
    for (QPushButton* b : {btnLoad, btnSave, btnFixLineBreaks}) b->setAutoDefault(false);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(btnLoad);
    fileRow->addWidget(btnSave);
    fileRow->addWidget(btnFixLineBreaks);
    fileRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(fileRow);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { Q_EMIT HelpRequested(kHelpContext); });
    connect(btnLoad, &QPushButton::clicked, this, &TAdvancedEditForm::btnLoadClick);
    connect(btnSave, &QPushButton::clicked, this, &TAdvancedEditForm::btnSaveClick);
    connect(btnFixLineBreaks, &QPushButton::clicked, this, &TAdvancedEditForm::btnFixLineBreaksClick);
    // setPlainText in SetText fires this signal before the blocks carry their states, when Text
    // would read the breaks as CR LF. SetText therefore calls UpdateUI itself at its end.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        if (!fSettingText) UpdateUI();
    });
    UpdateUI();
}

// The last block gets no break, so a final break needs an empty block after it: a block "a" with
// lbLF and an empty block give "a" and one LF. An empty memo gives an empty text.
QString TAdvancedEditForm::Text() const {
    QString text;
    for (QTextBlock block = Memo1->document()->begin(); block.isValid(); block = block.next()) {
        text += block.text();
        if (block.next().isValid()) text += BreakText(block.userState());
    }
    return text;
}

void TAdvancedEditForm::SetText(const QString& aText) {
    // The memo's document knows only lines; each block remembers the break after it.
    QStringList lines;
    std::vector<int> breaks;
    // start is the first character of the line being read. A break closes one line and the rest is
    // added after the loop, so lines is one longer than breaks: "a", CR LF, "b", LF, "c" gives
    // three lines and the breaks lbCRLF and lbLF.
    qsizetype start = 0;
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const QChar c = aText.at(i);
        if (c != u'\r' && c != u'\n') continue;
        lines.append(aText.mid(start, i - start));
        // CR LF is one break. Without the extra step its LF would be read as a second one and
        // leave an empty line between.
        if (c == u'\r' && i + 1 < aText.size() && aText.at(i + 1) == u'\n') {
            breaks.push_back(lbCRLF);
            ++i;
        } else {
            breaks.push_back(c == u'\r' ? lbCR : lbLF);
        }
        start = i + 1;
    }
    lines.append(aText.mid(start));
    fSettingText = true;
    // Joining with LF puts each line in a block of its own, so block i takes breaks[i]. The states
    // have to follow setPlainText, which builds new blocks.
    Memo1->setPlainText(lines.join(u'\n'));
    QTextBlock block = Memo1->document()->begin();
    for (size_t i = 0; block.isValid(); block = block.next(), ++i)
        block.setUserState(i < breaks.size() ? breaks[i] : lbCRLF);
    fSettingText = false;
    UpdateUI();
}

void TAdvancedEditForm::UpdateUI() { btnFixLineBreaks->setEnabled(FixLineBreaksEnabled(Text())); }

void TAdvancedEditForm::btnFixLineBreaksClick() { SetText(FixLineBreaks(Text())); }

bool TAdvancedEditForm::LoadFromFile(const QString& aFileName) {
    QFile file(aFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, windowTitle(),
                             Format("The file %s could not be opened: %s", {aFileName, file.errorString()}));
        return false;
    }
    if (file.size() > kMaxNamingFieldFileSize) {
        QMessageBox::warning(this, windowTitle(),
                             Format("The file %s is too large for a naming field (%d KB at most).",
                                    {aFileName, int(kMaxNamingFieldFileSize / 1024)}));
        return false;
    }
    // Asks for one byte more than allowed, so a file that grew after the size test still shows as
    // too long and is refused.
    const QByteArray bytes = file.read(kMaxNamingFieldFileSize + 1);
    if (bytes.size() > kMaxNamingFieldFileSize || file.error() != QFile::NoError) {
        QMessageBox::warning(this, windowTitle(),
                             Format("The file %s could not be read: %s", {aFileName, file.errorString()}));
        return false;
    }
    SetText(NamingFieldTextOfBytes(bytes));
    return true;
}

bool TAdvancedEditForm::SaveToFile(const QString& aFileName) {
    QSaveFile file(aFileName);
    const QByteArray bytes = NamingFieldBytesOfText(Text());
    // QSaveFile writes to a temporary file and puts it in place on commit, so a save that fails
    // leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        QMessageBox::warning(this, windowTitle(),
                             Format("The file %s could not be saved: %s", {aFileName, file.errorString()}));
        return false;
    }
    return true;
}

void TAdvancedEditForm::btnLoadClick() {
    TFileDialog dialog(this, QStringLiteral("Open"), AppSettings ? AppSettings->OpenDialogInitialDirNamingField : QString(),
                       kFilter);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString fileName = dialog.selectedFiles().first();
    // The folder is kept as soon as a file is chosen, before it is known whether the file can be
    // read. The save dialog starts there too.
    if (AppSettings) AppSettings->OpenDialogInitialDirNamingField = QFileInfo(fileName).absolutePath();
    LoadFromFile(fileName);
}

void TAdvancedEditForm::btnSaveClick() {
    TFileDialog dialog(this, QStringLiteral("Save As"),
                       AppSettings ? AppSettings->OpenDialogInitialDirNamingField : QString(), kFilter);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    SaveToFile(dialog.selectedFiles().first());
}

bool EditNamingField(QWidget* aOwner, const QString& aFieldTitle, QString& aText,
                     const std::function<void(int)>& aShowHelp) {
    TAdvancedEditForm form(aOwner);
    form.setWindowTitle(Format("Edit Naming Field: %s", {aFieldTitle}));
    form.SetText(aText);
    if (aShowHelp) QObject::connect(&form, &TAdvancedEditForm::HelpRequested, &form, aShowHelp);
    // On Cancel aText is left as the caller passed it.
    if (form.exec() != QDialog::Accepted) return false;
    aText = form.Text();
    return true;
}

} // namespace vellumite
