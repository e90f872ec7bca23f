#pragma once
// Ini files: sections of "name=value" lines. TCustomIniFile is the interface every
// ini file offers; typed reads and writes go through ReadString and WriteString.
// TMemIniFile keeps the whole file in memory (section and value names compare
// without regard to case), loads it when created and writes it on UpdateFile.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace vellumite {

class TCustomIniFile {
public:
    explicit TCustomIniFile(QString aFileName) : fFileName(std::move(aFileName)) {}
    virtual ~TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const QString& FileName() const { return fFileName; }

    virtual QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const = 0;
    virtual void WriteString(const QString& Section, const QString& Ident, const QString& Value) = 0;
    virtual void ReadSection(const QString& Section, QStringList& Strings) const = 0;
    virtual void ReadSections(QStringList& Strings) const = 0;
    virtual void EraseSection(const QString& Section) = 0;
    virtual void DeleteKey(const QString& Section, const QString& Ident) = 0;
    virtual void UpdateFile() = 0;

    // Typed values as text: integers in decimal (also "$" or "0x" hexadecimal on
    // reading), Booleans as "1"/"0", floats with "." as decimal separator. A value
    // that does not parse gives the default.
    virtual int32_t ReadInteger(const QString& Section, const QString& Ident, int32_t Default) const;
    virtual void WriteInteger(const QString& Section, const QString& Ident, int32_t Value);
    virtual int64_t ReadInt64(const QString& Section, const QString& Ident, int64_t Default) const;
    virtual bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;
    virtual void WriteBool(const QString& Section, const QString& Ident, bool Value);
    virtual double ReadFloat(const QString& Section, const QString& Ident, double Default) const;
    virtual void WriteFloat(const QString& Section, const QString& Ident, double Value);

    virtual bool SectionExists(const QString& Section) const;
    virtual bool ValueExists(const QString& Section, const QString& Ident) const;

private:
    QString fFileName;
};

class TMemIniFile : public TCustomIniFile {
public:
    // Loads `aFileName` when it exists (UTF-8, or UTF-16 with a byte-order mark).
    explicit TMemIniFile(const QString& aFileName = QString());

    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const override;
    void WriteString(const QString& Section, const QString& Ident, const QString& Value) override;
    void ReadSection(const QString& Section, QStringList& Strings) const override;
    void ReadSections(QStringList& Strings) const override;
    void EraseSection(const QString& Section) override;
    void DeleteKey(const QString& Section, const QString& Ident) override;
    // Writes the content to the file (UTF-8); nothing without a file name.
    void UpdateFile() override;
    bool SectionExists(const QString& Section) const override { return Find(Section) != nullptr; }
    bool ValueExists(const QString& Section, const QString& Ident) const override;

    // The content as ini lines, and replacing it from lines.
    void GetStrings(QStringList& aList) const;
    void SetStrings(const QStringList& aList);
    // Replaces the content by the lines of a file's bytes (UTF-8, or UTF-16 with a
    // byte-order mark).
    void LoadFromBytes(const QByteArray& aBytes);
    void Clear();

private:
    struct TValue {
        QString name, value;
    };
    // Values keep their order; the index finds a value by its case-folded name.
    struct TSection {
        QString name;
        std::vector<TValue> values;
        QHash<QString, size_t> index;
        TValue* FindValue(const QString& aName);
        void Add(const QString& aName, const QString& aValue);
        void Erase(const QString& aName);
    };
    const TSection* Find(const QString& Section) const;
    TSection* Find(const QString& Section);
    TSection* AddSection(const QString& Section);

    // Sections keep their order; the index finds one by its case-folded name.
    std::vector<std::unique_ptr<TSection>> fSections;
    QHash<QString, TSection*> fSectionIndex;
};

} // namespace vellumite
