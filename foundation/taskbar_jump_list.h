#pragma once
// The model of the program's jump list: the menu a desktop shows for the program's
// launcher or task bar button. It holds the known categories to show (recent,
// frequent), a category of tasks and named categories of items, each item a link
// that starts a program with arguments. Whenever the model changes outside an update
// bracket, the whole list is committed to the desktop through a sink, which shows it
// where the desktop offers a place. The program's task also stands in its desktop
// entry as an action, so a desktop that reads only that file shows it too.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/exceptions.h"

namespace vellumite {

// A failed commit of the list; the commit itself swallows it.
VELLUMITE_DECLARE_EXCEPTION(EComTaskbarJumpList, Exception);

class TJumpListCategory;

class TAbstractJumpListItem : public TObjectEx {
public:
    const QString& Title() const { return fTitle; }
    void SetTitle(const QString& aValue) { fTitle = aValue; }
    TJumpListCategory* Parent() const { return fParent; }
    void SetParent(TJumpListCategory* aValue) { fParent = aValue; }

private:
    QString fTitle;
    TJumpListCategory* fParent = nullptr;
};

class TJumpListItem : public TAbstractJumpListItem {
public:
    QString Arguments;
    QString Description;
    QString Location;  // the file the link starts
    QString IconLocation;
    int32_t IconIndex = 0;
    QString WorkingDirectory;
};

class TJumpListCategory : public TObjectEx {
public:
    explicit TJumpListCategory(const QString& aName) : fName(aName) {}
    const QString& Name() const { return fName; }
    // A new item of this category titled aName.
    TJumpListItem* AddItem(const QString& aName);
    // Raises "List index out of bounds %d" for an index outside the items.
    TJumpListItem* GetItem(int32_t aIndex) const;
    int32_t GetCount() const { return static_cast<int32_t>(fItems.size()); }
    int32_t Count() const { return GetCount(); }

private:
    QString fName;
    std::vector<std::unique_ptr<TJumpListItem>> fItems;
};

class TJumpListCategories : public TObjectEx {
public:
    TJumpListCategory* AddCategory(const QString& aName);
    // Raises "List index out of bounds %d" for an index outside the categories.
    TJumpListCategory* GetItem(int32_t aIndex) const;
    int32_t GetCount() const { return static_cast<int32_t>(fItems.size()); }
    int32_t Count() const { return GetCount(); }

private:
    std::vector<std::unique_ptr<TJumpListCategory>> fItems;
};

class TTaskBarJumpList;

// Where a committed list goes. A failure raises EComTaskbarJumpList.
class TJumpListSink {
public:
    virtual ~TJumpListSink() = default;
    virtual void Commit(const TTaskBarJumpList& aJumpList) = 0;
};

class TTaskBarJumpList : public TObjectEx {
public:
    // Supported when the identity functions are; the identifier is then the
    // process's. The sink may be none: the model is then only kept.
    explicit TTaskBarJumpList(std::shared_ptr<TJumpListSink> aSink = nullptr);

    const QString& ApplicationId() const { return fApplicationId; }
    // Commits nothing.
    void SetApplicationId(const QString& aValue) { fApplicationId = aValue; }
    bool Supported() const { return fSupported; }

    void BeginUpdate() { ++fUpdating; }
    // Closing the outermost bracket commits the list.
    void EndUpdate();

    // A task: the program itself started with aArgs, its first icon.
    void AddSimpleTask(const QString& aName, const QString& aDescription, const QString& aArgs);
    // An item of the recent category (not committed: the desktop keeps its own).
    void AddRecentItem(const QString& aItem);

    bool ShowRecent() const { return fShowRecent; }
    void SetShowRecent(bool aValue);
    bool ShowFrequent() const { return fShowFrequent; }
    void SetShowFrequent(bool aValue);

    TJumpListCategory& Recent() const { return *fRecentItems; }
    TJumpListCategory& Tasks() const { return *fTasks; }
    TJumpListCategories& Categories() const { return *fCategories; }

    // The custom categories and their items as text lines ("+ %s", "  ├ %s"), handed
    // to the log (which records nothing); returned for a caller that wants them.
    QStringList DumpCategoriesToLog() const;

private:
    void Changed();

    QString fApplicationId;
    bool fSupported = false;
    int32_t fUpdating = 0;
    bool fShowRecent = false;
    bool fShowFrequent = false;
    std::unique_ptr<TJumpListCategory> fRecentItems;
    std::unique_ptr<TJumpListCategory> fTasks;
    std::unique_ptr<TJumpListCategories> fCategories;
    std::shared_ptr<TJumpListSink> fSink;
};

// Commits one list to its sink; an EComTaskbarJumpList is caught and logged, so a
// failed commit leaves the desktop's previous list in place.
class TComTaskbarJumpList : public TObjectEx {
public:
    VELLUMITE_ERROR_CLASS(EComTaskbarJumpList)
    TComTaskbarJumpList(const TTaskBarJumpList& aJumpList, TJumpListSink* aSink)
        : fJumpList(aJumpList), fSink(aSink) {}
    void Commit();

private:
    const TTaskBarJumpList& fJumpList;
    TJumpListSink* fSink;
};

} // namespace vellumite
