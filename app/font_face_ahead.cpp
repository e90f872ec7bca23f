#include "app/font_face_ahead.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace vellumite {

namespace {

// Qt's weight for a fontconfig weight: linear between the weights both scales name.
int QtWeight(int aFcWeight) {
    static constexpr int kFc[] = {FC_WEIGHT_THIN,   FC_WEIGHT_ULTRALIGHT, FC_WEIGHT_LIGHT,     FC_WEIGHT_NORMAL, FC_WEIGHT_MEDIUM,
                                  FC_WEIGHT_DEMIBOLD, FC_WEIGHT_BOLD,     FC_WEIGHT_ULTRABOLD, FC_WEIGHT_BLACK,  FC_WEIGHT_ULTRABLACK};
    static constexpr int kQt[] = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
    if (aFcWeight <= kFc[0]) return kQt[0];
    for (size_t i = 1; i < std::size(kFc); ++i)
        if (aFcWeight <= kFc[i]) return kQt[i - 1] + (aFcWeight - kFc[i - 1]) * (kQt[i] - kQt[i - 1]) / (kFc[i] - kFc[i - 1]);
    return kQt[std::size(kQt) - 1];
}

// A font file read where FreeType asks, into FreeType's buffers. FreeType's own stream maps
// the whole file, and every page read then maps the pages around it too, so that most of
// what a face keeps resident of its file was never read, where the tables FreeType keeps are
// copied to its heap either way. FreeType reads many small pieces one by one, from places
// apart (a glyph's advance and side bearing are two reads of two bytes, its outline
// another), so small reads are served from the last pages of the file read.
struct TFontFile {
    static constexpr unsigned long kPageSize = 4096;
    static constexpr int kPages = 4;
    // First: FreeType's stream is the file.
    FT_StreamRec Stream{};
    int Descriptor = -1;
    // The pages held: where each begins in the file, how many of its bytes there are (short
    // at the end of the file, none for a page not read), and when it was last used.
    unsigned long PageStart[kPages] = {};
    unsigned long PageLength[kPages] = {};
    unsigned long PageUse[kPages] = {};
    unsigned long Uses = 0;
    unsigned char Pages[kPages][kPageSize];
};

// aCount bytes of the file from aOffset, or as many as there are.
unsigned long ReadFromFile(int aDescriptor, unsigned long aOffset, unsigned char* aBuffer, unsigned long aCount) {
    unsigned long done = 0;
    while (done < aCount) {
        const ssize_t n = pread(aDescriptor, aBuffer + done, aCount - done, off_t(aOffset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<unsigned long>(n);
    }
    return done;
}

// The page of the file that begins at aStart, read unless it is held (in place of the one
// used longest ago).
int FilePage(TFontFile& aFile, unsigned long aStart) {
    int page = 0;
    for (int i = 0; i < TFontFile::kPages; ++i) {
        if (aFile.PageLength[i] != 0 && aFile.PageStart[i] == aStart) {
            aFile.PageUse[i] = ++aFile.Uses;
            return i;
        }
        if (aFile.PageUse[i] < aFile.PageUse[page]) page = i;
    }
    aFile.PageStart[page] = aStart;
    aFile.PageLength[page] = ReadFromFile(aFile.Descriptor, aStart, aFile.Pages[page], TFontFile::kPageSize);
    aFile.PageUse[page] = ++aFile.Uses;
    return page;
}

unsigned long ReadFontFile(FT_Stream aStream, unsigned long aOffset, unsigned char* aBuffer, unsigned long aCount) {
    // A count of 0 is a seek, which fails past the end.
    if (aCount == 0) return aOffset > aStream->size ? 1 : 0;
    TFontFile& file = *reinterpret_cast<TFontFile*>(aStream);
    if (aCount > TFontFile::kPageSize) return ReadFromFile(file.Descriptor, aOffset, aBuffer, aCount);
    unsigned long done = 0;
    while (done < aCount) {
        const unsigned long offset = aOffset + done;
        const unsigned long start = offset - offset % TFontFile::kPageSize;
        const int page = FilePage(file, start);
        if (offset >= start + file.PageLength[page]) break;
        const unsigned long count = std::min(aCount - done, start + file.PageLength[page] - offset);
        std::memcpy(aBuffer + done, file.Pages[page] + (offset - start), count);
        done += count;
    }
    return done;
}

// How many faces read their files now (each holds one of the kFacesReadFromFile places).
std::atomic<int> FacesReadFromFile{0};

bool TakeFileReadPlace() {
    int held = FacesReadFromFile.load(std::memory_order_relaxed);
    while (held < kFacesReadFromFile)
        if (FacesReadFromFile.compare_exchange_weak(held, held + 1, std::memory_order_relaxed)) return true;
    return false;
}

void GiveFileReadPlace() { FacesReadFromFile.fetch_sub(1, std::memory_order_relaxed); }

void CloseFontFile(FT_Stream aStream) {
    TFontFile* file = reinterpret_cast<TFontFile*>(aStream);
    close(file->Descriptor);
    delete file;
    GiveFileReadPlace();
}

// Opens a face of a font file as FreeType's FT_New_Face does, the file read rather than
// mapped while fewer than kFacesReadFromFile faces read theirs, else mapped by FreeType.
// What is not a plain file with bytes in it (missing, unreadable, empty, a folder) goes to
// FreeType's opening too, so that it is refused with FreeType's own answer.
FT_Error OpenFaceOfFile(FT_Library aLibrary, const char* aPath, FT_Long aIndex, FT_Face* aFace) {
    // FreeType's answers to the questions it refuses before it takes the stream.
    if (!aLibrary) return FT_Err_Invalid_Library_Handle;
    if (!aPath || (!aFace && aIndex >= 0)) return FT_Err_Invalid_Argument;
    // What FreeType's FT_New_Face does.
    const auto openByPath = [&] {
        FT_Open_Args args{};
        args.flags = FT_OPEN_PATHNAME;
        args.pathname = const_cast<char*>(aPath);
        return FT_Open_Face(aLibrary, &args, aIndex, aFace);
    };
    if (!TakeFileReadPlace()) return openByPath();
    const int descriptor = open(aPath, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
        if (descriptor >= 0) close(descriptor);
        GiveFileReadPlace();
        return openByPath();
    }
    TFontFile* file = new TFontFile;
    file->Descriptor = descriptor;
    file->Stream.size = static_cast<unsigned long>(status.st_size);
    file->Stream.descriptor.value = descriptor;
    file->Stream.read = ReadFontFile;
    file->Stream.close = CloseFontFile;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &file->Stream;
    // FreeType closes the stream with the face, or before it returns when the face cannot be
    // opened.
    return FT_Open_Face(aLibrary, &args, aIndex, aFace);
}

enum class TFaceState { fsNone, fsClaimed, fsOpening, fsOpen };

// Never destroyed: a face handed over lives in the library until its taker closes it,
// which Qt does as its threads end, after the program's own statics are gone.
struct TFaceAheadState {
    std::mutex Lock;
    std::condition_variable Changed;
    // Whether FreeType's callers must look here at all (a claim, or a face not yet taken).
    std::atomic<bool> Pending{false};
    TFaceState State = TFaceState::fsNone;
    FT_Library Library = nullptr;
    std::string File;
    long Index = 0;
    FT_Face Face = nullptr;
    // The face being opened was asked for meanwhile (and opened by its caller).
    bool Declined = false;
    bool Taken = false;
    // The faces FreeType opened for its callers while a claim was pending.
    std::vector<std::pair<std::string, long>> OpenedWhileClaimed;
};

TFaceAheadState& Ahead() {
    static TFaceAheadState* const state = new TFaceAheadState;
    return *state;
}

// Back to no face ahead (the lock held).
void Settle(TFaceAheadState& aAhead) {
    aAhead.State = TFaceState::fsNone;
    aAhead.Pending = false;
    aAhead.OpenedWhileClaimed.clear();
    aAhead.Changed.notify_all();
}

// The face opened ahead for aPath and aIndex, taken; null when it is not open (yet): the
// caller opens the face itself rather than wait for the thread opening it, which may not
// even be running on a busy machine.
FT_Face TakeFace(const char* aPath, FT_Long aIndex) {
    TFaceAheadState& ahead = Ahead();
    std::lock_guard<std::mutex> guard(ahead.Lock);
    if (ahead.State == TFaceState::fsClaimed) {
        ahead.OpenedWhileClaimed.emplace_back(aPath, aIndex);
        return nullptr;
    }
    if (aIndex != ahead.Index || ahead.File != aPath) return nullptr;
    if (ahead.State == TFaceState::fsOpening) ahead.Declined = true;
    if (ahead.State != TFaceState::fsOpen) return nullptr;
    FT_Face face = ahead.Face;
    ahead.Face = nullptr;
    ahead.Taken = true;
    Settle(ahead);
    return face;
}

} // namespace

TFaceFile QtFaceFile(const QString& aFamily, int aWeight) {
    struct TStyle {
        QString Name;
        int Weight = 0, Slant = FC_SLANT_ROMAN, Width = 0;
        TFaceFile Face;
    };
    struct TFoundry {
        QString Name;
        std::vector<TStyle> Styles;
    };
    std::vector<TFoundry> foundries;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetCreate();
    FcFontSet* fonts = nullptr;
    if (pattern && objects) {
        const QByteArray family = aFamily.toUtf8();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
        FcPatternAddBool(pattern, FC_VARIABLE, FcFalse);
        for (const char* object : {FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_SPACING, FC_FILE, FC_INDEX, FC_LANG,
                                   FC_CHARSET, FC_FOUNDRY, FC_SCALABLE, FC_PIXEL_SIZE, FC_WIDTH, FC_FAMILYLANG, FC_CAPABILITY})
            FcObjectSetAdd(objects, object);
        fonts = FcFontList(nullptr, pattern, objects);
    }
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        const FcPattern* font = fonts->fonts[i];
        FcChar8 *value = nullptr, *file = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &value) != FcResultMatch ||
            aFamily.compare(QString::fromUtf8(reinterpret_cast<const char*>(value)), Qt::CaseInsensitive) != 0)
            continue;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        TStyle style;
        style.Face.File = reinterpret_cast<const char*>(file);
        int fcWeight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &fcWeight);
        style.Weight = QtWeight(fcWeight);
        FcPatternGetInteger(font, FC_SLANT, 0, &style.Slant);
        if (style.Slant != FC_SLANT_ITALIC && style.Slant != FC_SLANT_OBLIQUE) style.Slant = FC_SLANT_ROMAN;
        style.Width = FC_WIDTH_NORMAL;
        FcPatternGetInteger(font, FC_WIDTH, 0, &style.Width);
        FcPatternGetInteger(font, FC_INDEX, 0, &style.Face.Index);
        if (FcPatternGetString(font, FC_STYLE, 0, &value) == FcResultMatch)
            style.Name = QString::fromUtf8(reinterpret_cast<const char*>(value));
        QString foundryName;
        if (FcPatternGetString(font, FC_FOUNDRY, 0, &value) == FcResultMatch)
            foundryName = QString::fromLatin1(reinterpret_cast<const char*>(value));
        TFoundry* foundry = foundryName.isNull() && foundries.size() == 1 ? &foundries.front() : nullptr;
        for (size_t f = 0; !foundry && f < foundries.size(); ++f)
            if (foundries[f].Name.compare(foundryName, Qt::CaseInsensitive) == 0) foundry = &foundries[f];
        if (!foundry) foundry = &foundries.emplace_back(TFoundry{foundryName, {}});
        TStyle* same = nullptr;
        for (TStyle& known : foundry->Styles) {
            const bool named = !style.Name.isEmpty() && !known.Name.isEmpty();
            if (named ? known.Name == style.Name
                      : known.Weight == style.Weight && known.Slant == style.Slant && known.Width == style.Width) {
                same = &known;
                break;
            }
        }
        if (same)
            same->Face = style.Face;
        else
            foundry->Styles.push_back(style);
    }
    if (fonts) FcFontSetDestroy(fonts);
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    const TStyle* chosen = nullptr;
    for (const TFoundry& foundry : foundries) {
        const TStyle* nearest = nullptr;
        int distance = 0;
        for (const TStyle& style : foundry.Styles) {
            const int d = std::abs((aWeight - style.Weight) / 10) + (style.Slant != FC_SLANT_ROMAN ? 0x1000 : 0);
            if (!nearest || d < distance) {
                nearest = &style;
                distance = d;
            }
        }
        if (!nearest) continue;
        if (!chosen) chosen = nearest;
        if (nearest->Weight == aWeight && nearest->Slant == FC_SLANT_ROMAN) {
            chosen = nearest;
            break;
        }
    }
    return chosen ? chosen->Face : TFaceFile();
}

bool IsType1Face(const TFaceFile& aFace) {
    if (aFace.File.isEmpty()) return false;
    // The configuration's own list of the installed fonts, which it keeps as it is; held
    // by a reference of this thread's, as another thread may replace the configuration.
    FcConfig* config = FcConfigReference(nullptr);
    if (!config) return false;
    const FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
    bool type1 = false;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
            std::strcmp(reinterpret_cast<const char*>(file), aFace.File.constData()) != 0)
            continue;
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
        if (index != aFace.Index) continue;
        FcChar8* format = nullptr;
        type1 = FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch &&
                std::strcmp(reinterpret_cast<const char*>(format), "Type 1") == 0;
        break;
    }
    FcConfigDestroy(config);
    return type1;
}

void TFontFaceAhead::Claim() {
    TFaceAheadState& ahead = Ahead();
    std::lock_guard<std::mutex> guard(ahead.Lock);
    if (ahead.State != TFaceState::fsNone) return;
    ahead.State = TFaceState::fsClaimed;
    ahead.Pending = true;
    ahead.Taken = false;
}

void TFontFaceAhead::Release() {
    TFaceAheadState& ahead = Ahead();
    std::lock_guard<std::mutex> guard(ahead.Lock);
    if (ahead.State == TFaceState::fsClaimed) Settle(ahead);
}

void TFontFaceAhead::Open(const TFaceFile& aFace) {
    TFaceAheadState& ahead = Ahead();
    {
        std::lock_guard<std::mutex> guard(ahead.Lock);
        if (ahead.State == TFaceState::fsOpening || ahead.State == TFaceState::fsOpen) return;
        // A face its caller opened while the claim was pending is not opened again.
        for (const auto& [file, index] : ahead.OpenedWhileClaimed) {
            if (index == aFace.Index && file == aFace.File.constData()) {
                Settle(ahead);
                return;
            }
        }
        ahead.State = TFaceState::fsOpening;
        ahead.Pending = true;
        ahead.OpenedWhileClaimed.clear();
        ahead.File = aFace.File.toStdString();
        ahead.Index = aFace.Index;
        ahead.Declined = false;
        ahead.Taken = false;
    }
    // Only the opening thread uses the library until the face is handed over.
    if (!ahead.Library && FT_Init_FreeType(&ahead.Library) != 0) ahead.Library = nullptr;
    FT_Face face = nullptr;
    if (!ahead.Library || OpenFaceOfFile(ahead.Library, ahead.File.c_str(), ahead.Index, &face) != 0) face = nullptr;
    std::unique_lock<std::mutex> guard(ahead.Lock);
    if (face && !ahead.Declined) {
        ahead.Face = face;
        ahead.State = TFaceState::fsOpen;
        ahead.Changed.notify_all();
        return;
    }
    Settle(ahead);
    guard.unlock();
    if (face) FT_Done_Face(face);
}

void TFontFaceAhead::AwaitSettled() {
    TFaceAheadState& ahead = Ahead();
    std::unique_lock<std::mutex> guard(ahead.Lock);
    ahead.Changed.wait(guard, [&ahead] { return ahead.State == TFaceState::fsNone || ahead.State == TFaceState::fsOpen; });
}

void TFontFaceAhead::Discard() {
    TFaceAheadState& ahead = Ahead();
    std::unique_lock<std::mutex> guard(ahead.Lock);
    ahead.Changed.wait(guard, [&ahead] { return ahead.State != TFaceState::fsOpening; });
    if (ahead.State == TFaceState::fsOpen) FT_Done_Face(ahead.Face);
    ahead.Face = nullptr;
    Settle(ahead);
}

bool TFontFaceAhead::Taken() {
    TFaceAheadState& ahead = Ahead();
    std::lock_guard<std::mutex> guard(ahead.Lock);
    return ahead.Taken;
}

int FacesReadingTheirFiles() { return FacesReadFromFile.load(std::memory_order_relaxed); }

} // namespace vellumite

// Qt opens every font engine's face from its file through FT_New_Face. Defined in the
// application, this FT_New_Face is the one every library of its process calls: the face
// opened ahead when it is the one asked for, else the face opened from the file read.
extern "C" FT_Error FT_New_Face(FT_Library aLibrary, const char* aPath, FT_Long aIndex, FT_Face* aFace) {
    if (vellumite::Ahead().Pending && aPath && aFace) {
        if (FT_Face face = vellumite::TakeFace(aPath, aIndex)) {
            *aFace = face;
            return FT_Err_Ok;
        }
    }
    return vellumite::OpenFaceOfFile(aLibrary, aPath, aIndex, aFace);
}
