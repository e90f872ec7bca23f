#pragma once
// The template editor: the user browses the template collection, creates templates
// (empty, cloned, imported from a template file, or from the characters of a font),
// edits the user templates and deletes them, and exports any template as a file. It
// works on its own copy of the collection; the caller takes the copy over only when
// the dialog closes with OK. Built-in templates can be viewed, cloned and exported,
// never changed.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "generator/font_template.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace vellumite {

// --- what the dialog shows, worked out without widgets ---

// What decides the enabled states.
struct TTemplateEditorState {
    bool HasTemplate = false;
    bool ReadOnly = false;
    bool IncludeSignature = false;
    // The Characters tab shows the characters (not a note in their place).
    bool CharactersShown = false;
};

struct TTemplateEditorEnabling {
    // Delete, name, grid, character set, the signature box, the code point memo and
    // its Validate button, and their labels.
    bool Editing = false;
    // On first page, the signature's columns and code point, and their labels.
    bool SignatureDetails = false;
    // The characters memo and its Validate button.
    bool Characters = false;
};

TTemplateEditorEnabling TemplateEditorEnabling(const TTemplateEditorState& state);

// A code point typed as decimal digits or "$" and hexadecimal digits; 0 for anything else.
int64_t CodepointValue(const QString& text);

// The signature code point box of a template: "$%.4x" from 256 on, "$%.2x" below; a
// template without a signature offers "$F05E" (symbol) or "$5E".
QString SignatureCodepointText(const TFontTemplate& aTemplate);

// The characters of the list, separated by single blanks.
QString CharactersText(const TCharacterSelection& characters);

// How many cells stay empty on the last page, as the text the validation reports
// (empty when none): the signature's cells count with the characters.
QString EmptyCellsText(int32_t characterCount, bool includeSignature, int32_t signatureColumns, int32_t columns,
                       int32_t rows);

// The report of a validation that removed `removed` duplicates and kept `count`.
QString ValidationReport(int32_t removed, const QString& emptyCells, int32_t count);

// --- the dialog ---

class TTemplateEditorForm : public QDialog {
    Q_OBJECT
public:
    explicit TTemplateEditorForm(QWidget* parent = nullptr);
    ~TTemplateEditorForm() override;

    // The editor's own collection: the caller fills it (Assign) before Initialize and
    // takes it over after Finalize.
    TFontTemplates TheFontTemplates;
    // The list position to select first (-1: the first entry).
    int32_t ActiveIndex = -1;

    // Fills the list and shows the template at ActiveIndex.
    void Initialize();
    // Stores the controls into the active template.
    void Finalize();

    QListWidget* lbTemplates() const { return flbTemplates; }
    TFontTemplate* ActiveFontTemplate() const { return FActiveFontTemplate; }

    // The folder of template files imported and exported: the application's setting
    // when there are settings.
    QString* LastKnownFolderTemplateEditor = nullptr;

    // What the dialog asks and tells through message boxes and file dialogs.
    std::function<void(QWidget* parent, const QString& text)> ShowError;
    std::function<void(QWidget* parent, const QString& text)> ShowInformation;
    std::function<bool(QWidget* parent, const QString& text)> AskYesNo;
    // File dialogs: the chosen file, or empty when cancelled.
    std::function<QString(QWidget* parent, const QString& folder, const QString& filter)> GetOpenFileName;
    std::function<QString(QWidget* parent, const QString& proposed, const QString& filter)> GetSaveFileName;
    // Asked when OK has passed its checks, before the dialog closes: false keeps it open
    // with everything in it (the owner's work would be dropped otherwise).
    std::function<bool()> ConfirmAccept;

    // The commands, as their buttons run them.
    void btnAddClick();
    void btnDeleteClick();
    void btnCloneClick();
    void btnImportClick();
    void btnExportClick();
    void btnFontBasedClick();
    void btnAdvancedClick();
    void btnValidateCharactersClick();
    void btnValidateCodepointsClick();
    void btnOkClick();

    // The controls, for the tests.
    QLineEdit* edTemplateTitle = nullptr;
    QSpinBox* edTemplateColumns = nullptr;
    QSpinBox* edTemplateRows = nullptr;
    QRadioButton* rbCharacterSetUnicode = nullptr;
    QRadioButton* rbCharacterSetSymbol = nullptr;
    QCheckBox* cbIncludeSignature = nullptr;
    QCheckBox* cbFirstPage = nullptr;
    QSpinBox* edSigColumns = nullptr;
    QLineEdit* edSigCodepoint = nullptr;
    QPushButton* btnAdvanced = nullptr;
    QTabWidget* tcCharacters = nullptr;
    QPlainTextEdit* mmCharacters = nullptr;
    QPlainTextEdit* mmCodepoints = nullptr;
    QToolButton* btnValidateCharacters = nullptr;
    QToolButton* btnValidateCodepoints = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClone = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnFontBased = nullptr;
    QPushButton* btnOk = nullptr;

    // The positioning dialog of the Advanced button; tests replace how it is shown.
    std::function<bool(QDialog& dialog)> ExecPositioning;

Q_SIGNALS:
    // The Help button asks for the help topic of this context.
    void HelpRequested(int context);

private:
    void BuildControls();
    void ShowTemplate();
    void RefreshCharacters();
    void UpdateEnabled();
    // Raises with the character-list parser's message when the characters cannot be
    // read; the template is then unchanged.
    void Store();
    bool CheckSignature();
    // Store into the active template, as OK and Export do; false (told) on failure.
    bool CheckAndStore();
    // The active template's list entry as the controls would store it.
    void ShowEntryOfControls();
    void Switch(TFontTemplate* aTemplate);
    void SelectEntry(int32_t index);
    int32_t IndexOf(const TFontTemplate* aTemplate) const;
    // Stores the active template; false, with the failure told, when it cannot.
    bool StoreOrTell();
    // Appends the template to the collection and the list (under the entry text),
    // selects it and switches to it.
    TFontTemplate* AddTemplate(std::unique_ptr<TFontTemplate> aTemplate, const QString& entry);
    void ReportValidation(const TCharacterSelection& characters, int32_t removed);
    void UpdateEntry(TFontTemplate* aTemplate);
    // The characters now in the controls (as the store takes them); raises on a code
    // point text that cannot be parsed.
    void ControlCharacters(TCharacterSelection& characters) const;
    bool CharactersTabInFront() const;
    QString Folder() const;
    void RememberFolder(const QString& fileName);
    void tcCharactersActiveTabChange();

    TFontTemplate* FActiveFontTemplate = nullptr;
    QListWidget* flbTemplates = nullptr;
    QLabel* fLabels[4] = {};
    QLabel* fSignatureLabels[2] = {};
    // Set while the program itself fills the controls.
    bool fShowing = false;
};

} // namespace vellumite
