#pragma once
// Pages and page requests. A page is what the engine hands to its output devices: draw
// commands placed in thousandths of a millimetre (its children, which it owns, in the order
// they were added), its numbering, the printer set-up it was laid out with and the report's
// name. A device states which pages it wants in a page request; the publisher and the device
// ask the request whether a page is wanted and whether the request is satisfied.

#include "Printer.h"
#include "Relative.h"

#include <QDateTime>
#include <QStringList>
#include <memory>
#include <vector>

class TrpDevice;
class TrpDrawCommand;
class TrpProducer;

enum TrpPassSettingType { psOnePass, psTwoPass };
enum TrpPageSettingType { psAll, psPageList, psSinglePage, psFirstPage, psLastPage, psPageRange };
enum TrpPageRangeType { prAll, prOddPages, prEvenPages };

class TrpPage : public TrpRelative {
public:
    explicit TrpPage(TrpOwner* owner = nullptr);
    ~TrpPage() override;

    QString ClassName() const override { return QStringLiteral("TrpPage"); }

    int AbsolutePageNo = 0;
    int AbsolutePageCount = 0;
    bool Calculation = false;
    uint32_t Color = 0xFFFFFF;
    int ControlGroupBreakNo = 0;
    QString DocumentName;
    bool Final = false;
    bool FirstPage = false;
    int LanguageIndex = 0;
    bool LastPage = false;
    int PageNo = 0;
    int PageCount = 0;
    TrpPassSettingType PassSetting = psOnePass;
    QDateTime PrintDateTime;
    TrpProducer* Producer = nullptr; // the producer that made the page (not owned)

    TrpPrinterSetup& PrinterSetup() { return *FPrinterSetup; }
    const TrpPrinterSetup& PrinterSetup() const { return *FPrinterSetup; }
    // Copies value into the page's own set-up; nullptr is ignored.
    void SetPrinterSetup(const TrpPrinterSetup* value);
    TrpPageDef PageDef() const { return FPrinterSetup->PageDef(); }

    // Takes every value of source and copies of its draw commands, in order (its own are freed).
    void Assign(const TrpPage& source);
    // Takes every value of source but its draw commands.
    void AssignValues(const TrpPage& source);

    // A moment of the page to roll back to (where a kept-together group began): its values and
    // the commands on it then. Taking one copies no command: they stay on the page as they are,
    // and only when one of them is to be taken off, or another put in among them, does the
    // moment copy them first (the page's end too). Restoring takes the values back and frees the
    // commands added since, or, when the moment had to copy, takes its copies.
    class TMoment;
    std::shared_ptr<TMoment> TakeMoment();
    void RestoreMoment(const TMoment& moment);
    // Frees the draw commands and resets the numbering, flags and name; colour, first page,
    // pass, print time and set-up stay.
    void Clear();
    // "Page 3 of 9"; "Page 3".
    QString GetPageNoDesc() const;
    QString GetPageNoText() const;

    int GetDrawCommandCount() const { return ChildCount(); }
    TrpDrawCommand* GetDrawCommand(int index) const;
    int GetClickableCount() const { return FClickables ? int(FClickables->size()) : 0; }
    // nullptr outside the list.
    TrpDrawCommand* GetClickable(int index) const;
    bool HasUpdateables() const { return FUpdateables != nullptr; }

    // Appends the command (the page owns it from then on). EOutlineError for a second outline
    // command, the page unchanged.
    void AddDrawCommand(TrpDrawCommand* command);
    // Takes the command off the page; the caller owns it then.
    void RemoveDrawCommand(TrpDrawCommand* command);
    // Lets every updateable command recompute its value, and has the device (when given)
    // redraw those that changed.
    void UpdateDrawCommands(TrpDevice* device);
    // The first command for which the test holds; nullptr for none.
    template <class T>
    T* FindDrawCommand() const {
        for (int i = 0; i < ChildCount(); ++i)
            if (auto* found = dynamic_cast<T*>(GetChild(i))) return found;
        return nullptr;
    }
    TrpDrawCommand* GetOutlineDrawCommand() const { return FOutlineCommand; }

    // The children are draw commands; the lists follow them.
    void AddChild(TrpRelative* child) override;
    void InsertChild(int index, TrpRelative* child) override;
    int RemoveChild(TrpRelative* child) override;

private:
    // Has every moment that still holds commands at or after index copy them; when the page's
    // commands are leaving (the page is cleared or freed), one moment takes them over instead.
    void SecureMoments(int index, bool leaving = false);
    // Copies of the first count commands onto the target page.
    void CopyCommands(TrpPage& target, int count) const;
    void Listed(TrpDrawCommand* command);
    using TList = std::vector<TrpDrawCommand*>;
    static void Unlist(std::unique_ptr<TList>& list, const TrpDrawCommand* command);

    std::unique_ptr<TrpPrinterSetup> FPrinterSetup;
    std::unique_ptr<TList> FClickables;  // exists only while it holds a command
    std::unique_ptr<TList> FUpdateables; // likewise
    TrpDrawCommand* FOutlineCommand = nullptr; // the one outline command among the commands
    std::vector<std::weak_ptr<TMoment>> FMoments;
};

class TrpPage::TMoment {
public:
    // The page's values then, and, once it had to copy them, copies of its commands.
    TrpPage Values;

private:
    friend class TrpPage;
    const TrpPage* FPage = nullptr;
    int FCount = 0;
    bool FCopied = false;
};

// Which pages a device wants (absolute page numbers). A copyable value.
class TrpPageRequest {
public:
    QStringList PageList; // for psPageList: page numbers, one a line
    int PageRequested = 1; // for psSinglePage
    TrpPageSettingType PageSetting = psAll;
    TrpPageRangeType PageRange = prAll; // a filter applied after the setting

    void Assign(const TrpPageRequest& source) { *this = source; }
    void Reset() { *this = TrpPageRequest(); }
    // Whether the page is one of the request's. A single-page request first corrects itself:
    // beyond the report's last page it takes the last page; below 1 it takes page 1.
    bool IsRequestedPage(const TrpPage& page);
    // Whether the request is satisfied once the page is out. A page list is satisfied once
    // its highest page has passed (an empty list at once).
    bool IsLastRequestedPage(const TrpPage& page) const;
    // Folds another device's request into this merged one (which is not psAll).
    void Merge(const TrpPageRequest& other);
};
