#pragma once
// Named kerning classes: groups of glyphs that kern alike, each meant for the left
// side, the right side or both sides of a pair. They are read from a small text file,
// one class a line of four fields separated by ";":
//
//     # comment
//     O;l;O,C,D,Q;
//     quotes;r;$2018 $201C;
//     round;;@O;
//
// name, side ("l"/"L" left, "r"/"R" right, anything else both), members, and a fourth
// field that must be there and is not read. Members are separated by "," or blanks: one
// character names the glyph mapped to it, "$hex" a code point, "@name" a class of an
// earlier line. The kerning converter uses the same classes as its working groups.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "font/glyph_lists.h"
#include "platform/exception.h"

namespace vellumite {

class TFontContainer;
class TStream;

enum TFontKernDirection : uint8_t { fkdBoth, fkdLeft, fkdRight };

class TFontKerningClasses;

class TFontKerningClass {
public:
    TFontKerningClass();
    virtual ~TFontKerningClass();
    TFontKerningClass(const TFontKerningClass&) = delete;
    TFontKerningClass& operator=(const TFontKerningClass&) = delete;

    // The class's own glyphs in member order, without repeats (not owned).
    TGlyphContainerList& Glyphs() { return fGlyphs; }
    const TGlyphContainerList& Glyphs() const { return fGlyphs; }
    const QString& Name() const { return fName; }
    void SetName(const QString& aValue) { fName = aValue; }
    TFontKernDirection Direction() const { return fDirection; }
    void SetDirection(TFontKernDirection aValue) { fDirection = aValue; }
    // The classes this one includes by reference (not owned by the list).
    TFontKerningClasses& SubClasses() { return *fSubClasses; }
    const TFontKerningClasses& SubClasses() const { return *fSubClasses; }

private:
    TGlyphContainerList fGlyphs;
    QString fName;
    TFontKernDirection fDirection = fkdBoth;
    std::unique_ptr<TFontKerningClasses> fSubClasses;
};

class TFontKerningClasses {
public:
    // A list bound to a font owns its classes; one without a font (a class's
    // sub-classes) only refers to them.
    explicit TFontKerningClasses(TFontContainer* aFontContainer);
    virtual ~TFontKerningClasses();
    TFontKerningClasses(const TFontKerningClasses&) = delete;
    TFontKerningClasses& operator=(const TFontKerningClasses&) = delete;

    TFontContainer* FontContainer() const { return fFontContainer; }
    bool OwnsObjects() const { return fFontContainer != nullptr; }
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    // Raises EListError outside 0 .. Count - 1.
    TFontKerningClass* Items(int32_t aIndex) const;
    // An owning list takes the class over; a referring list only points at it.
    TFontKerningClass* Add(std::unique_ptr<TFontKerningClass> aClass);
    void AddReference(TFontKerningClass* aClass);
    void Clear();

    // When true every problem of a file raises Exception with its message and ends the
    // loading (the classes read so far stay); when false problems are skipped.
    bool Strict() const { return fStrict; }
    void SetStrict(bool aValue) { fStrict = aValue; }
    // The 1-based number of the line being read.
    int32_t LineNumber() const { return fLineNumber; }

    // Reads the whole file (EFOpenError when it cannot be opened) and loads it.
    void LoadFromFile(const QString& aFileName);
    // Parses the text from the stream's position and appends the classes it defines;
    // classes already in the list stay and can be referenced. Text with a UTF-16 or
    // UTF-8 byte-order mark is taken in that form, any other as UTF-8.
    void LoadFromStream(TStream& aStream);
    void LoadFromText(const QString& aText);
    // The first class of that exact name (case-sensitive).
    bool FindByName(const QString& aName, TFontKerningClass*& aClass) const;
    // Classes are not written: the stream and the file receive nothing.
    void SaveToStream(TStream& aStream) const;
    void SaveToFile(const QString& aFileName) const;

private:
    void ReadLine(const QString& aLine);
    void AddClass(const QString& aName, TFontKernDirection aDirection, const QString& aMembers);
    void Error(const QString& aMessage);

    TFontContainer* fFontContainer;
    std::vector<TFontKerningClass*> fItems;
    bool fStrict = false;
    int32_t fLineNumber = 0;
};

} // namespace vellumite
