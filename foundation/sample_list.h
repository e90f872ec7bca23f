#pragma once
// The preview's sample texts: titled texts, which one the preview shows and what it
// shows now, the built-in samples of each application that uses the list, and the
// list as a typed token stream (version 2) and back.
//
// The stream: Integer 2 (the version), Integer 0 (reserved), Integer n, n pairs of
// String title and String text, Integer ItemIndex, String CurrentText, String
// CurrentTitle. Reading never raises: damaged data gives the built-in samples of the
// list's application, another version an empty list, empty data the built-in samples
// of atCorvessa.

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "platform/genericlist.h"

namespace vellumite {

enum class TAppTarget { atCorvessa = 0, atVellumite = 1 };
using enum TAppTarget;

class TTextSample {
public:
    // The longest text a sample keeps; a longer one is cut.
    static constexpr int kMaxTextLength = 2048;

    TTextSample() = default;
    virtual ~TTextSample() = default;
    void Assign(const TTextSample& aSource);

    const QString& Title() const { return fTitle; }
    void SetTitle(const QString& aValue) { fTitle = aValue; }
    const QString& Text() const { return fText; }
    void SetText(const QString& aValue);

private:
    QString fTitle;
    QString fText;
};

class TSampleList : public TObjectList<TTextSample> {
public:
    // An empty list with ItemIndex -1; the built-in samples are not added.
    explicit TSampleList(TAppTarget aTarget);

    void Assign(const TSampleList& aSource);
    TTextSample* GetTextSample(int32_t aIndex) const { return Items(aIndex); }
    TTextSample* TextSample(int32_t aIndex) const { return Items(aIndex); }
    // Adds a sample with this title and text; returns its index.
    int32_t AddSample(const QString& aTitle, const QString& aText);

    int32_t ItemIndex() const { return FItemIndex; }
    // A value below -1 or beyond the list sets -1 and keeps the current texts; a
    // sample's index makes its title and text current.
    void SetItemIndex(int32_t aValue);
    const QString& CurrentText() const { return FCurrentText; }
    void SetCurrentText(const QString& aValue) { FCurrentText = aValue; }
    const QString& CurrentTitle() const { return FCurrentTitle; }
    void SetCurrentTitle(const QString& aValue) { FCurrentTitle = aValue; }
    TAppTarget Target() const { return fTarget; }

    // Moves a sample; the shown sample stays shown at its new place.
    void MoveEx(int32_t CurIndex, int32_t NewIndex);
    // The built-in samples of the list's application, the first one current.
    void RestoreDefaults();

    QByteArray Serialize() const;
    QByteArray Serialize2() const { return Serialize(); }
    void DeSerialize(const QByteArray& aData);
    void DeSerialize2(const QByteArray& aBytes) { DeSerialize(aBytes); }

    // The text of the template-character-set sample, which the preview replaces by the
    // characters of the active template.
    static const QString kTemplateCharacterSet;

private:
    void AddDefaults(TAppTarget aTarget);

    int32_t FItemIndex = -1;
    QString FCurrentText;
    QString FCurrentTitle;
    TAppTarget fTarget;
};

} // namespace vellumite
