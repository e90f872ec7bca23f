#pragma once
// The shell's two global modules. `Tdm` holds the icon lists from which every form
// picks the set for its scale, and fills the character data when the data files did
// not. `TdmGlobal` gives the process its identity on the desktop, builds the jump list
// and shows the application's progress on the program's launcher or task bar button.

#include <QIcon>
#include <memory>
#include <vector>

#include "app/form_helpers.h"
#include "fontdata/application_progress.h"
#include "fontdata/resource_inline.h"
#include "foundation/taskbar_jump_list.h"
#include "platform/taskbar.h"

namespace vellumite {

// A list of icons drawn at one size; an index means the same icon in every list.
class TPngImageList : public TImageList {
public:
    using TImageList::TImageList;
    int Count() const { return static_cast<int>(fIcons.size()); }
    void Add(const QIcon& aIcon) { fIcons.push_back(aIcon); }
    QIcon Icon(int aIndex) const;
    // The icon drawn at the list's size (for a screen of the given pixel ratio).
    QPixmap Pixmap(int aIndex, qreal aDevicePixelRatio = 1.0) const;

private:
    std::vector<QIcon> fIcons;
};

// The icon size for a form's scale (100 × its dots per inch / 96): menus and small
// buttons 16, 24 from 125 %, 32 from 175 %; large buttons and tool bars 24, 32 and 48.
int ScaledIconSize(int32_t aScalePercentage, bool aMenu);

class Tdm {
public:
    // Loads the carried Unicode data and fills the global tables that are still empty.
    Tdm();
    ~Tdm();
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    void DataModuleCreate();
    TPngImageList& GetScaledIcons(int32_t aScalePercentage, bool aMenu);
    // Adds an icon to every list; returns its index.
    int AddIcon(const QIcon& aIcon);

    TqzkResourceInline riUnicode;
    TqzkResourceInline riScripts;
    TPngImageList ilIcons16{16};
    TPngImageList ilIcons24{24};
    TPngImageList ilIcons32{32};
    TPngImageList ilIcons48{48};
};

// The module's single instance, while it lives.
extern Tdm* dm;

class TdmGlobal : public IApplicationProcessListener {
public:
    // Sets the process's identity, builds the jump list (the recent category and the
    // task "New project"), shows progress through aProgressSink (by default on the
    // launcher, when the desktop has a session bus) and follows the application
    // progress of the font-data module, when there is one.
    explicit TdmGlobal(std::unique_ptr<TTaskbarProgressSink> aProgressSink = DefaultTaskbarSink(),
                       std::shared_ptr<TJumpListSink> aJumpListSink = nullptr);
    ~TdmGlobal() override;
    TdmGlobal(const TdmGlobal&) = delete;
    TdmGlobal& operator=(const TdmGlobal&) = delete;

    TTaskBarJumpList& JumpList() const { return *fJumpList; }
    TTaskbarProgress TaskbarProgress1;

    // The application progress as the button shows it: normal from 0 when a bracket
    // begins, the percentage during it, paused or error by state, nothing when it ends.
    void ProgressBegin(TApplicationProgress* Sender) override;
    void ProgressEnd(TApplicationProgress* Sender) override;
    void ProgressChanged(TApplicationProgress* Sender, const QString& aAction, int32_t aProgress) override;
    void ProgressStateChanged(TApplicationProgress* Sender, TApplicationProgressState aState) override;

    // The launcher's sink when a session bus is there, else none.
    static std::unique_ptr<TTaskbarProgressSink> DefaultTaskbarSink();

private:
    std::unique_ptr<TTaskBarJumpList> fJumpList;
    TApplicationProgress* fProgress = nullptr;
};

} // namespace vellumite
