#pragma once
// A font file's face opened ahead, on a thread with time to spare, for the thread that
// will draw with it. Qt opens each font engine's face through FreeType on the thread that
// draws, and a Type 1 file is slow to open: its program is decrypted and parsed whole
// (7 M instructions for the step hints' file, against 0.1 M for a TrueType file).
//
// The face is opened in a FreeType library of its own and handed over, once, when FreeType
// is asked for that very file and face once it is open (the application's FT_New_Face stands
// in front of FreeType's); every other face is opened there as FreeType would, except that
// its file is read where FreeType asks instead of mapped whole (up to kFacesReadFromFile
// faces at once). Nobody waits for it: a caller asking for the face while it is still being
// opened, or not yet known, opens it itself, and the face ahead is then closed or not
// opened. A face keeps the library it was made in: what Qt does with it (sizes, glyphs,
// their rendering, closing it) goes through the face, and that library opens nothing while
// the face is in use but faces ahead.
//
// Claim() before the thread that draws can ask for the face (so that a face opened
// meanwhile by its caller is known); then the thread with time either Open()s the face or
// Release()s the claim.

#include <QByteArray>
#include <QString>

namespace vellumite {

// How many faces at most read their files where FreeType asks at once; a face opened past
// them is mapped by FreeType, as FreeType's own FT_New_Face does. A face read so keeps its
// file open while it lives (and 16 KiB of its pages), where FreeType's own mapping closes
// it, and Qt keeps a face for every font drawn with in every thread that draws it (a font
// chooser, a preview of many fonts, a template of many fonts). Eight times the four faces
// of the first paint, which leaves the rest of the program all but 32 of the common limit
// of 1024 descriptors and holds at most 512 KiB of pages.
inline constexpr int kFacesReadFromFile = 32;

// How many faces read their files now.
int FacesReadingTheirFiles();

// A face of a font file.
struct TFaceFile {
    QByteArray File;
    int Index = 0;
};

// The face that Qt's font database gives an upright font of aFamily at aWeight (Qt's
// scale), as Qt fills the database: fontconfig's list of the installed fonts with the
// properties Qt asks for (the same properties give the same order), each font under its
// first family, grouped by foundry and then by style (by name where both have one, else by
// weight, slant and width), the last font listed of a style standing for it; then the
// first foundry whose nearest style is the one asked for (else the first foundry), and that
// style. None (an empty file) when the family has no font.
TFaceFile QtFaceFile(const QString& aFamily, int aWeight);
// Whether the font configuration lists aFace among the installed fonts as a Type 1 font.
bool IsType1Face(const TFaceFile& aFace);

class TFontFaceAhead {
public:
    // A face will be opened ahead, or the claim released.
    static void Claim();
    // Opens aFace on the calling thread, unless a face is open or opening ahead already, or
    // FreeType opened aFace for a caller while the claim was pending.
    static void Open(const TFaceFile& aFace);
    // No face will be opened ahead for the claim (if one is pending).
    static void Release();
    // Returns once nothing is claimed or being opened (a face may be open, waiting).
    static void AwaitSettled();
    // Closes a face opened ahead and never asked for.
    static void Discard();
    // Whether a face opened ahead has been handed over since the last claim or opening.
    static bool Taken();
};

} // namespace vellumite
