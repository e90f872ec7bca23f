#pragma once
// The layout explorer's nodes for items of the positioning and context lookup types:
// one pair-adjustment item, one single-adjustment item and one context or
// chained-context rule.

#include "layout/explorer_nodes.h"

namespace vellumite {

class TContextRule;
class TGPOSPair;
class TGPOSSingle;

// "%s %s - %s %s": the item's first and second class, then the information texts of the
// default-master values of its first and its second side.
class TOTLFExplorerGPOSPair : public TOTLFExplorerAction {
public:
    using TOTLFExplorerAction::TOTLFExplorerAction;
    TGPOSPair* fGPOSPair = nullptr;
    QString DisplayName() const override;
};

// "%s - %s": the item's class and the information text of its default-master value.
class TOTLFExplorerGPOSSingle : public TOTLFExplorerAction {
public:
    using TOTLFExplorerAction::TOTLFExplorerAction;
    TGPOSSingle* fGPOSSingle = nullptr;
    QString DisplayName() const override;
};

// "%s -> Backtrack: %s Input: %s Lookahead: %s": the rule's name, then its backtrack
// (closest glyph last), its input and its lookahead.
class TOTLFExplorerContextRule : public TOTLFExplorerAction {
public:
    using TOTLFExplorerAction::TOTLFExplorerAction;
    TContextRule* fContextRule = nullptr;
    QString DisplayName() const override;
};

} // namespace vellumite
