#pragma once
// The template model: one kind of printed sheet (a grid of character cells, the
// characters they ask for, an optional signature field, the proportions of the page
// header and of the bands inside each cell) and the ordered collection of templates,
// built-in templates first. All geometry is given as ratios of the printed frame and
// of the cell; whoever draws or reads a sheet maps them onto its own coordinates.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/character_selection.h"
#include "platform/exception.h"
#include "platform/streams.h"

namespace vellumite {

VELLUMITE_DECLARE_EXCEPTION(ETemplateException, Exception);

// The side of a cell that carries its caption band (cpNoCaption: none does).
enum : int32_t {
    cpTop = 0,
    cpLeft = 1,
    cpBottom = 2,
    cpRight = 3,
    cpNoCaption = 4,
};

class TFontTemplate {
public:
    // The grid sizes the editor offers; sizes read from files are clamped to them.
    static constexpr int32_t MinTableSize = 2;
    static constexpr int32_t MaxTableSize = 25;
    // Longest name kept.
    static constexpr int32_t MaxNameLength = 32;

    TFontTemplate();
    virtual ~TFontTemplate();
    TFontTemplate(const TFontTemplate&) = delete;
    TFontTemplate& operator=(const TFontTemplate&) = delete;

    // Resets everything but the name, the grid size and CellRatioTopHeader_Old.
    void Clear();
    // Copies what the stored form holds (through the template file); ReadOnly is not
    // copied and Version becomes 2 on both.
    void Assign(const TFontTemplate& Source);

    int32_t NumPages() const;
    int32_t SignatureColSpan() const;
    void SetSignatureColSpan(int32_t value) { FSignatureColSpan = value; }
    const QString& Name() const { return FName; }
    // Keeps the first 32 characters and trims them.
    void SetName(const QString& value);
    // "Name (10x11) 2 pages".
    QString Title() const;
    // A signature code point above 0 that is not among the characters.
    bool Signature() const;
    double PageHeader() const;
    int32_t PageRatioTotal() const;
    double CellRatioCaptionTop() const;
    int32_t CellRatioTotal() const;
    double HeightCap() const;
    double Heightx() const;
    double HeightBaseline() const;
    double HeightDescent() const;

    // -1 outside the signature field; otherwise the cell's position inside it, 0 for
    // its leftmost cell. PageIndex counts from 1, xCount and yCount from 0.
    int32_t PartOfSignature(int32_t PageIndex, int32_t xCount, int32_t yCount) const;
    // The code point printed in the cell, -1 for a cell without a character.
    int32_t CellCodePoint(int32_t PageIndex, int32_t xCount, int32_t yCount) const;

    // The single-template XML form. LoadFromStream reads from the stream's position to
    // its end and raises on malformed XML, unknown elements and bad values.
    void LoadFromStream(TStream& StreamData);
    void SaveToStream(TStream& StreamData);
    void LoadFromFile(const QString& Filename);
    void SaveToFile(const QString& Filename);
    // The template file as bytes.
    QByteArray ToXml();

    int32_t Version = 1;
    int32_t CellRatioTopHeader_Old = 0;
    int32_t FSignatureColSpan = 4;
    QString FName;
    bool ReadOnly = false;
    int32_t TableColumns = 10;
    int32_t TableRows = 11;
    std::unique_ptr<TCharacterSelection> Characters;
    int64_t SignatureCodepoint = 0;
    bool SignatureOnFirstPage = true;
    bool IsSymbol = false;
    uint32_t ulUnicodeRange1 = 0;
    uint32_t ulUnicodeRange2 = 0;
    uint32_t ulUnicodeRange3 = 0;
    uint32_t ulUnicodeRange4 = 0;
    uint32_t ulCodePageRange1 = 1;
    uint32_t ulCodePageRange2 = 0;
    bool AutoCalcUnicodeRanges = true;
    bool AutoCalcCodePageRanges = true;
    int32_t PageRatioTopHeader = 1;
    int32_t PageRatioHeaderBottom = 15;
    int32_t CellCaptionPosition = cpTop;
    double CellRatioCaption = 20.0;
    int32_t CellRatioHeaderAscender = 24;
    int32_t CellRatioAscenderxHeight = 12;
    int32_t CellRatioxHeightBaseline = 20;
    int32_t CellRatioBaselineDescender = 14;
    int32_t CellRatioDescenderBottom = 10;

private:
    double GuideLine(int64_t partialSum) const;
};

// What reading a collection file found.
enum class TTemplatesLoadResult {
    lrLoaded,       // the file was read
    lrMissing,      // no file: the built-in templates were written as a new collection
    lrUnreadable,   // the file could not be read: it was kept, a backup was made
};

class TFontTemplates {
public:
    TFontTemplates();
    virtual ~TFontTemplates();
    TFontTemplates(const TFontTemplates&) = delete;
    TFontTemplates& operator=(const TFontTemplates&) = delete;

    // Appends; the collection takes ownership.
    void Add(std::unique_ptr<TFontTemplate> TheFontTemplate);
    // Removes the first occurrence and frees it.
    void Remove(TFontTemplate* TheFontTemplate);
    void Clear();
    // Raises EListError for an index outside 0..Count-1.
    TFontTemplate* GetItem(int32_t Index) const;
    TFontTemplate* Items(int32_t Index) const { return GetItem(Index); }
    int32_t Count() const { return static_cast<int32_t>(TheTemplates.size()); }
    // A deep copy through the stored form, with the ReadOnly flags of Source.
    void Assign(const TFontTemplates& Source);

    // The collection file at its fixed place in the user's data folder.
    // LoadFromFile never raises: an unreadable file is kept (with a backup beside it)
    // and the collection then holds the built-in templates; the result and
    // LastLoadMessage tell the caller what happened.
    TTemplatesLoadResult LoadFromFile();
    void SaveToFile();
    // Reads after appending the built-in templates; raises on a damaged record.
    void LoadFromStream(TStream& StreamData);
    void SaveToStream(TStream& StreamData) const;
    // The user-facing text of the last LoadFromFile that did not simply succeed.
    const QString& LastLoadMessage() const { return fLastLoadMessage; }

    // The folder of the collection file (created when missing) and its two names.
    static QString CollectionFolder();
    static QString CollectionFileName();      // "templates3.dat"
    static QString OldCollectionFileName();   // "templates.dat"

    // Appends the four built-in templates.
    void AddBuiltInTemplates();

private:
    std::vector<std::unique_ptr<TFontTemplate>> TheTemplates;
    QString fLastLoadMessage;
};

} // namespace vellumite
