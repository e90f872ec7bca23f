#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "app/font_face_ahead.h"
#include "app/font_warm_up.h"
#include "app/step_hint_font.h"
#include "app_test_support.h"

using namespace vellumite;

namespace {

QFont FontOf(const QString& aFamily, int aWeight) {
    QFont font(aFamily);
    font.setWeight(QFont::Weight(aWeight));
    font.setPixelSize(19);
    return font;
}

// Text drawn on a thread of its own: Qt keeps font faces per thread, so it opens the
// font's face there anew, as the main thread does for its first frame.
QImage DrawnOnANewThread(const QFont& aFont) {
    QImage image(220, 40, QImage::Format_ARGB32_Premultiplied);
    std::thread([&image, &aFont] {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(aFont);
        painter.setPen(Qt::red);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Step 1: Agh, fiQ"));
    }).join();
    return image;
}

using TNewFace = FT_Error (*)(FT_Library, const char*, FT_Long, FT_Face*);

bool Mapped(const char* aPath) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(aPath) != std::string::npos) return true;
    return false;
}

int OpenDescriptors() {
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (readdir(folder)) ++count;
        closedir(folder);
    }
    return count;
}

// What a face holds: its names, counts and flags (but whether the face was given its
// stream), and for every seventh glyph its advance and unscaled outline, point by point.
std::vector<long> ContentsOf(FT_Face face) {
    std::vector<long> contents{face->num_faces, face->num_glyphs, face->face_flags & ~FT_FACE_FLAG_EXTERNAL_STREAM,
                               face->units_per_EM,
                               long(std::hash<std::string>()(std::string(face->family_name) + "/" + face->style_name))};
    for (FT_UInt glyph = 0; glyph < FT_UInt(face->num_glyphs); glyph += 7) {
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0) {
            contents.push_back(-1);
            continue;
        }
        const FT_Outline& outline = face->glyph->outline;
        contents.insert(contents.end(), {face->glyph->advance.x, outline.n_points, outline.n_contours});
        for (int i = 0; i < outline.n_points; ++i)
            contents.insert(contents.end(), {outline.points[i].x, outline.points[i].y, outline.tags[i] & 3});
    }
    return contents;
}

// What a face opened by aNewFace holds.
std::vector<long> FaceContents(TNewFace aNewFace, FT_Library aLibrary, const char* aPath, FT_Long aIndex) {
    FT_Face face = nullptr;
    if (aNewFace(aLibrary, aPath, aIndex, &face) != 0) return {};
    std::vector<long> contents = ContentsOf(face);
    FT_Done_Face(face);
    return contents;
}

// Whether a face reads its file through a stream it was given rather than FreeType's mapping.
bool ReadsItsFile(FT_Face aFace) { return (aFace->face_flags & FT_FACE_FLAG_EXTERNAL_STREAM) != 0; }

} // namespace

// The application's FT_New_Face is the one every library of its process calls.
TEST_F(WidgetTest, TheApplicationsNewFaceStandsInFrontOfFreeTypes) {
    EXPECT_NE(reinterpret_cast<void*>(&FT_New_Face), dlsym(RTLD_NEXT, "FT_New_Face"));
}

// A face the application's FT_New_Face opens reads its file where FreeType asks, instead of
// mapping it: in TrueType, OpenType and Type 1 files (both kinds) it holds the same glyphs
// and outlines as the face FreeType's own opens; no page of the file stays mapped, and the
// file is closed with the face; a file that is missing, empty, a folder or no font, or a
// face the file lacks, is refused with FreeType's own answer.
TEST(FontFileRead, AFaceReadFromItsFileHoldsWhatFreeTypesOwnOpens) {
    const auto own = reinterpret_cast<TNewFace>(dlsym(RTLD_NEXT, "FT_New_Face"));
    ASSERT_NE(own, nullptr);
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    struct TCase {
        const char* File;
        FT_Long Index;
    };
    const TCase cases[] = {
        {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 0},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
        {"/usr/share/fonts/opentype/urw-base35/P052-Italic.otf", 0},
        {"/usr/share/fonts/X11/Type1/Z003-MediumItalic.pfb", 0},
        {"/usr/share/fonts/type1/urw-base35/C059-Italic.t1", 0},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1},
        {"/usr/share/fonts/no-such-font.ttf", 0},
        {"/etc/fonts/fonts.conf", 0},
        {"/dev/null", 0},
        {"/usr/share/fonts", 0},
    };
    // Faces Qt keeps from the process's earlier drawing hold places too.
    ASSERT_LT(FacesReadingTheirFiles(), kFacesReadFromFile) << "every place is held before the test";
    const int descriptors = OpenDescriptors();
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " " + std::to_string(c.Index));
        FT_Face face = nullptr, ownFace = nullptr;
        const FT_Error error = FT_New_Face(library, c.File, c.Index, &face);
        EXPECT_EQ(error, own(library, c.File, c.Index, &ownFace));
        if (ownFace) FT_Done_Face(ownFace);
        if (error == 0) {
            EXPECT_EQ(FT_Load_Char(face, 'A', FT_LOAD_DEFAULT), 0);
            EXPECT_FALSE(Mapped(c.File));
            FT_Done_Face(face);
            EXPECT_EQ(FaceContents(&FT_New_Face, library, c.File, c.Index), FaceContents(own, library, c.File, c.Index));
        }
        EXPECT_EQ(OpenDescriptors(), descriptors);
    }
    // Without a place for the face: refused for a face, the file only looked at for a count.
    for (const FT_Long index : {0, -1}) {
        EXPECT_EQ(FT_New_Face(library, cases[0].File, index, nullptr), own(library, cases[0].File, index, nullptr));
        EXPECT_EQ(OpenDescriptors(), descriptors);
    }
    FT_Done_FreeType(library);
}

// However many faces are open, at most kFacesReadFromFile read their files (and hold a
// descriptor each); the faces past them, opened by two threads at once in libraries of their
// own, are mapped as FreeType's own FT_New_Face maps them, and every face holds what
// FreeType's own opens; a face closed that read its file gives its place to the next face.
TEST(FontFileRead, AtMostSoManyFacesReadTheirFiles) {
    const auto own = reinterpret_cast<TNewFace>(dlsym(RTLD_NEXT, "FT_New_Face"));
    ASSERT_NE(own, nullptr);
    const char* const files[] = {
        "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/opentype/urw-base35/P052-Italic.otf", "/usr/share/fonts/X11/Type1/Z003-MediumItalic.pfb",
        "/usr/share/fonts/type1/urw-base35/C059-Italic.t1"};
    constexpr int kFiles = int(std::size(files));
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    std::vector<std::vector<long>> expected;
    for (const char* file : files) expected.push_back(FaceContents(own, library, file, 0));
    // Faces Qt keeps from the process's earlier drawing hold places too.
    const int freePlaces = kFacesReadFromFile - FacesReadingTheirFiles();
    ASSERT_GT(freePlaces, 0) << "every place is held before the test";
    const int descriptors = OpenDescriptors();
    // Each thread opens as many faces as may read their files, the files in turn.
    constexpr int kThreads = 2;
    std::vector<FT_Face> faces[kThreads];
    FT_Library libraries[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            if (FT_Init_FreeType(&libraries[t]) != 0) return;
            for (int i = 0; i < kFacesReadFromFile; ++i) {
                FT_Face face = nullptr;
                FT_New_Face(libraries[t], files[(i + t) % kFiles], 0, &face);
                faces[t].push_back(face);
            }
        });
    for (std::thread& thread : threads) thread.join();
    // Each face with the file it was opened from.
    std::vector<std::pair<FT_Face, int>> opened;
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(faces[t].size(), size_t(kFacesReadFromFile));
        for (int i = 0; i < kFacesReadFromFile; ++i) opened.emplace_back(faces[t][i], (i + t) % kFiles);
    }
    int reading = 0;
    for (const auto& [face, file] : opened) {
        SCOPED_TRACE(files[file]);
        ASSERT_NE(face, nullptr);
        reading += ReadsItsFile(face);
        EXPECT_EQ(ContentsOf(face), expected[size_t(file)]);
    }
    EXPECT_EQ(reading, freePlaces);
    EXPECT_EQ(OpenDescriptors(), descriptors + reading);
    // Every place is held: a face closed that was mapped frees none, and the next face is
    // mapped too; one that read its file does, and the next face reads its file.
    for (const bool wasReading : {false, false, true}) {
        SCOPED_TRACE(wasReading);
        const auto it = std::find_if(opened.begin(), opened.end(),
                                     [wasReading](const auto& f) { return ReadsItsFile(f.first) == wasReading; });
        ASSERT_NE(it, opened.end());
        FT_Done_Face(it->first);
        it->first = nullptr;
        ASSERT_EQ(FT_New_Face(library, files[1], 0, &it->first), 0);
        it->second = 1;
        EXPECT_EQ(ReadsItsFile(it->first), wasReading);
        EXPECT_EQ(ContentsOf(it->first), expected[1]);
        EXPECT_EQ(OpenDescriptors(), descriptors + reading);
    }
    for (const auto& f : opened) FT_Done_Face(f.first);
    for (FT_Library threadLibrary : libraries) FT_Done_FreeType(threadLibrary);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    FT_Done_FreeType(library);
}

// The face worked out for a family and weight is the one Qt opens for that font (Qt takes
// it when it is opened ahead), in families of one file a style, of several foundries and of
// several files a style (each URW family has a .t1 and a .pfb file of one foundry and an
// OpenType file of another), at weights the family has and between them; and a Type 1 face
// opened ahead draws the same pixels as the face Qt opens itself.
TEST_F(WidgetTest, AFaceOpenedAheadIsTheOneQtOpensAndDrawsTheSame) {
    struct TCase {
        const char* Family;
        int Weight;
    };
    const TCase cases[] = {
        {"Z003", 700},         {"Z003", 400},        {"Nimbus Roman", 400},    {"Nimbus Roman", 700},
        {"Nimbus Sans", 600},  {"C059", 400},        {"URW Bookman", 300},     {"URW Bookman", 700},
        {"URW Gothic", 500},   {"Nimbus Mono PS", 700}, {"DejaVu Sans", 700}, {"Noto Sans", 400},
        {"Liberation Serif", 700},
    };
    int type1 = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Family) + " " + std::to_string(c.Weight));
        const TFaceFile face = QtFaceFile(QString::fromLatin1(c.Family), c.Weight);
        ASSERT_FALSE(face.File.isEmpty());
        const QFont font = FontOf(QString::fromLatin1(c.Family), c.Weight);
        const QImage own = DrawnOnANewThread(font);
        TFontFaceAhead::Claim();
        TFontFaceAhead::Open(face);
        const QImage ahead = DrawnOnANewThread(font);
        EXPECT_TRUE(TFontFaceAhead::Taken()) << face.File.toStdString();
        TFontFaceAhead::Discard();
        if (IsType1Face(face)) {
            ++type1;
            EXPECT_TRUE(own == ahead) << face.File.toStdString();
        }
    }
    // The step hints' stand-in among them.
    EXPECT_TRUE(IsType1Face(QtFaceFile(QStringLiteral("Z003"), kStepHintWeight)));
    EXPECT_GE(type1, 4);
    EXPECT_FALSE(IsType1Face(QtFaceFile(QStringLiteral("DejaVu Sans"), 400)));
    EXPECT_TRUE(QtFaceFile(QStringLiteral("No Such Family At All"), 400).File.isEmpty());
}

// Start-up's warm-up opens the step hints' face ahead once the stand-ins are found, and the
// hints' font takes it.
TEST_F(WidgetTest, FontWarmUpOpensTheStepHintsFaceAhead) {
    TFontWarmUp warmUp(std::vector<TFontWarmUp::TStandInQuery>{{StepHintFamily(), {}, kStepHintWeight}});
    warmUp.ApplicationReady();
    warmUp.FindStandIns();
    const QString standIn = TFontWarmUp::FamilySubstitute(StepHintFamily());
    const QString family = standIn.isEmpty() ? StepHintFamily() : standIn;
    if (!IsType1Face(QtFaceFile(family, kStepHintWeight))) GTEST_SKIP() << "the step hints' font is no Type 1 font here";
    TFontFaceAhead::AwaitSettled();
    DrawnOnANewThread(FontOf(family, kStepHintWeight));
    EXPECT_TRUE(TFontFaceAhead::Taken());
    warmUp.Finish();
}

// Nobody waits for a face ahead: asked for before it is open, it is opened by its caller,
// and then not opened ahead (once the claim was pending), or closed unused.
TEST_F(WidgetTest, AFaceOpenedByItsCallerMeanwhileIsNotOpenedAhead) {
    const TFaceFile face = QtFaceFile(QStringLiteral("Z003"), kStepHintWeight);
    ASSERT_TRUE(IsType1Face(face));
    const QFont font = FontOf(QStringLiteral("Z003"), kStepHintWeight);
    TFontFaceAhead::Claim();
    const QImage before = DrawnOnANewThread(font);
    TFontFaceAhead::Open(face);
    DrawnOnANewThread(font);
    EXPECT_FALSE(TFontFaceAhead::Taken());
    // Another face asked for while the claim was pending does not keep this one from
    // being opened.
    TFontFaceAhead::Claim();
    DrawnOnANewThread(FontOf(QStringLiteral("DejaVu Sans"), 400));
    TFontFaceAhead::Open(face);
    EXPECT_TRUE(DrawnOnANewThread(font) == before);
    EXPECT_TRUE(TFontFaceAhead::Taken());
    TFontFaceAhead::Discard();
}
