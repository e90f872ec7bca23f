/*
 * Keeps the jump list as a model in memory and hands the whole of it to a sink when the outermost
 * update bracket closes. Tasks, recent items and the two switches end in Changed, which opens and
 * closes a bracket of its own, so a single call commits at once while calls inside a caller's
 * bracket gather into one commit. Items added straight to a category commit nothing by themselves
 * and need a bracket around them.
 */
#include "foundation/taskbar_jump_list.h"

#include <QStringList>

#include "foundation/system_utils.h"
#include "foundation/update_scope.h"
#include "platform/taskbar.h"

namespace vellumite {

namespace {

template <class T>
T* ItemAt(const TObjectEx& aOwner, const std::vector<std::unique_ptr<T>>& aItems, int32_t aIndex) {
    // The check is made on the signed value, because -1 cast to size_t would become a huge index.
    // With 3 items, 0 to 2 pass and 3 raises.
    if (aIndex < 0 || aIndex >= static_cast<int32_t>(aItems.size()))
        aOwner.RaiseError(QStringLiteral("List index out of bounds %d"), {aIndex});
    return aItems[static_cast<size_t>(aIndex)].get();
}

} // namespace

TJumpListItem* TJumpListCategory::AddItem(const QString& aName) {
    auto item = std::make_unique<TJumpListItem>();
    item->SetParent(this);
    item->SetTitle(aName);
    fItems.push_back(std::move(item));
    // The pointer stays valid as the list grows, since only the owning pointers move; the category
    // keeps ownership.
    return fItems.back().get();
}

TJumpListItem* TJumpListCategory::GetItem(int32_t aIndex) const { return ItemAt(*this, fItems, aIndex); }

TJumpListCategory* TJumpListCategories::AddCategory(const QString& aName) {
    fItems.push_back(std::make_unique<TJumpListCategory>(aName));
    return fItems.back().get();
}

TJumpListCategory* TJumpListCategories::GetItem(int32_t aIndex) const { return ItemAt(*this, fItems, aIndex); }

TTaskBarJumpList::TTaskBarJumpList(std::shared_ptr<TJumpListSink> aSink)
    : fSupported(LoadAppUserModelFunctions()),
      fRecentItems(std::make_unique<TJumpListCategory>(QStringLiteral("<system.recent>"))),
      fTasks(std::make_unique<TJumpListCategory>(QStringLiteral("<system.tasks>"))),
      fCategories(std::make_unique<TJumpListCategories>()),
      fSink(std::move(aSink)) {
    if (fSupported) fApplicationId = GetCurrentAppUserModelID();
}

void TTaskBarJumpList::EndUpdate() {
    // An unmatched call is ignored, so the counter never drops below zero. With two nested
    // brackets the inner close goes from 2 to 1 and returns, the outer reaches 0 and commits.
    if (fUpdating <= 0) return;
    if (--fUpdating > 0) return;
    if (fSupported && fSink) TComTaskbarJumpList(*this, fSink.get()).Commit();
}

void TTaskBarJumpList::Changed() { const TUpdateScope update(*this); }

void TTaskBarJumpList::AddSimpleTask(const QString& aName, const QString& aDescription, const QString& aArgs) {
    TJumpListItem* item = fTasks->AddItem(aName);
    item->Arguments = aArgs;
    item->Description = aDescription;
    item->Location = TSystemUtils::AppFileName();
    item->IconIndex = 0;
    // Comes last because outside a bracket the commit happens right here and must see the finished
    // item.
    Changed();
}

void TTaskBarJumpList::AddRecentItem(const QString& aItem) {
    fRecentItems->AddItem(aItem);
    Changed();
}

void TTaskBarJumpList::SetShowRecent(bool aValue) {
    // Setting the same value again must not cause a commit.
    if (aValue == fShowRecent) return;
    fShowRecent = aValue;
    Changed();
}

void TTaskBarJumpList::SetShowFrequent(bool aValue) {
    if (aValue == fShowFrequent) return;
    fShowFrequent = aValue;
    Changed();
}

QStringList TTaskBarJumpList::DumpCategoriesToLog() const {
    QStringList lines;
    for (int32_t i = 0; i < fCategories->Count(); ++i) {
        const TJumpListCategory* category = fCategories->GetItem(i);
        lines << QStringLiteral("+ %1").arg(category->Name());
        for (int32_t j = 0; j < category->Count(); ++j)
            lines << QStringLiteral("  \u251C %1").arg(category->GetItem(j)->Title());
    }
    for (const QString& line : lines) LogMessage(line);
    return lines;
}

void TComTaskbarJumpList::Commit() {
    try {
        // A sink has to report failure as EComTaskbarJumpList; any other exception passes through
        // to EndUpdate's caller.
        if (fSink) fSink->Commit(fJumpList);
    } catch (const EComTaskbarJumpList& e) {
        LogException(e.Message());
    }
}

} // namespace vellumite
