#pragma once
// The program's version block: one process-wide record filled at start-up.
// The program carries its version as build values (there is no version resource
// in an ELF file); the record has the same fields.

#include <QString>

namespace vellumite {

struct TFileVersionInfo {
    QString FullProductName;  // ProductName, a blank, Version
    QString CompanyName;
    QString ProductName;
    QString FileVersion;
    QString Version;  // the product version
    QString Copyright;
    QString Comments;
    QString FileVersionWithoutBuild;  // "8.0" or "8.1.2": the third part only when not "0"
    QString FileBuildVersion;         // the fourth part
};

// Fills the two derived fields from FileVersion ("a.b.c.d").
void SplitFileVersion(TFileVersionInfo& aInfo);

// The program's record; empty when it could not be read.
const TFileVersionInfo& FileVersionInfo();

// The four numbers of the program's fixed file version.
struct TFixedFileVersion {
    uint32_t Major = 0, Minor = 0, Release = 0, Build = 0;
};
TFixedFileVersion ProgramFileVersion();

} // namespace vellumite
