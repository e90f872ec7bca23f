#pragma once
// The version-information block a Windows program or library carries among its
// resources: the fixed file information (file and product version, flags, type) and
// the string table (company, description, copyright and so on). Read from a PE file
// (".exe", ".dll") or from the block's own bytes. Every size and offset in the file is
// checked against the bytes that are there; a damaged file only answers false.
//
// The program's own version on Linux comes from its build values (file_version.h):
// an ELF file carries no such block.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace vellumite {

// Four 16-bit words; Version() is the same four as one 64-bit value, Major in the
// lowest word.
struct TVersionRec {
    uint16_t Major = 0;
    uint16_t Minor = 0;
    uint16_t Release = 0;
    uint16_t Build = 0;
    uint64_t Version() const {
        return uint64_t(Major) | uint64_t(Minor) << 16 | uint64_t(Release) << 32 | uint64_t(Build) << 48;
    }
};

struct TVersionFileFlags {
    bool DebugBuild = false;
    bool Patched = false;
    bool PreRelease = false;
    bool PrivateBuild = false;
    bool SpecialBuild = false;
};

struct TVersionInfo {
    uint32_t FileType = 0;
    uint32_t FileSubType = 0;
    uint32_t FileFlagsMask = 0;
    uint32_t FileFlags = 0;
    uint32_t FileOS = 0;
    QString Comments;
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademakrs;  // the string "LegalTrademarks"
    QString OriginalFilename;
    QString PrivateBuild;
    QString ProductName;
    QString ProductVersion;
    QString SpecialBuild;
    TVersionFileFlags FileFlagsEx;
    TVersionRec FileVersionEx;
    TVersionRec ProductVersionEx;
};

// Reads the version block of a file. False when the file has none, when its fixed
// part is not exactly 52 bytes or when it has no translation list; aInfo then holds
// what was read before the failing step. Missing strings leave their fields alone.
bool GetVersionInfo(const QString& aFileName, TVersionInfo& aInfo);

// The same over the bytes of a PE file.
bool ReadVersionInfoFromImage(const QByteArray& aFile, TVersionInfo& aInfo);

// The same over the bytes of a version block itself (VS_VERSIONINFO).
bool ReadVersionInfoBlock(const QByteArray& aBlock, TVersionInfo& aInfo);

// The version block inside a PE file's resources; empty when there is none.
QByteArray FindVersionResource(const QByteArray& aFile);

} // namespace vellumite
