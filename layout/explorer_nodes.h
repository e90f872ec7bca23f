#pragma once
// The nodes of the layout explorer, which shows where a glyph or a glyph class is used
// in the layout model. A group node owns the nodes built into it; every other node
// stands for one item of the model (a class that holds the glyph, a substitution item,
// an attachment item), refers to it without owning it and gives a one-line text.
// Nodes for the items of lookup types live with those types (lookups/).

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/exceptions.h"

namespace vellumite {

class TGlyphClass;
class TGlyphContainer;
class TGSUBSimpleItem;
class TOTLFExplorerGroup;

class TOTLFExplorerBase : public TObjectEx {
public:
    // aParent: the group the node belongs to (not owned; none for a group at the top).
    explicit TOTLFExplorerBase(TOTLFExplorerGroup* aParent) : fParent(aParent) {}
    ~TOTLFExplorerBase() override = default;

    TOTLFExplorerGroup* Parent() const { return fParent; }
    virtual QString DisplayName() const = 0;
    virtual bool IsEmpty() const { return false; }
    virtual void RemoveUnused() {}
    // The image index of the node's icon; -1: none.
    virtual int32_t GetIcon() const { return -1; }

private:
    TOTLFExplorerGroup* fParent;
};

// A caption and the nodes built into it, in the order they were added.
class TOTLFExplorerGroup : public TOTLFExplorerBase {
public:
    TOTLFExplorerGroup(TOTLFExplorerGroup* aParent, const QString& aCaption)
        : TOTLFExplorerBase(aParent), fCaption(aCaption) {}

    QString DisplayName() const override { return fCaption; }
    bool IsEmpty() const override { return fItems.empty(); }
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    TOTLFExplorerBase* Items(int32_t aIndex) const { return fItems.at(static_cast<size_t>(aIndex)).get(); }
    // A new node of class T made with this group as its parent and appended.
    template <class T> T* AddNode() {
        auto node = std::make_unique<T>(this);
        T* result = node.get();
        fItems.push_back(std::move(node));
        return result;
    }

private:
    QString fCaption;
    std::vector<std::unique_ptr<TOTLFExplorerBase>> fItems;
};

// A glyph class that holds the glyph: the class's display name.
class TOTLFExplorerClass : public TOTLFExplorerBase {
public:
    using TOTLFExplorerBase::TOTLFExplorerBase;
    TGlyphClass* fGlyphClass = nullptr;
    QString DisplayName() const override;
};

// The common base of the nodes of lookup items.
class TOTLFExplorerAction : public TOTLFExplorerBase {
public:
    using TOTLFExplorerBase::TOTLFExplorerBase;
};

// An attachment item (mark, cursive and similar positioning) by its two sides: "%s - ..."
// with the first class, replaced by "... - %s" with the second class when that is set;
// empty with neither.
class TOTLFExplorerGPOSXXX : public TOTLFExplorerAction {
public:
    using TOTLFExplorerAction::TOTLFExplorerAction;
    TGlyphClass* fGlyphClassFirst = nullptr;
    TGlyphClass* fGlyphClassSecond = nullptr;
    TGlyphContainer* fGlyphFirst = nullptr;
    TGlyphContainer* fGlyphSecond = nullptr;
    QString DisplayName() const override;
};

// One substitution item: its input's description, " -> ", its output's description.
class TOTLFExplorerGSUBSimple : public TOTLFExplorerAction {
public:
    using TOTLFExplorerAction::TOTLFExplorerAction;
    TGSUBSimpleItem* fGSUBSimple = nullptr;
    QString DisplayName() const override;
};

} // namespace vellumite
