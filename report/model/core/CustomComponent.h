#pragma once
// The base of the report components that print inside one band on one page and never continue
// on a following page (labels, database texts, variables, shapes, images, bar codes): their
// layout for the current page. Generate fires OnPrint, places the component's print rectangle
// in its band (shifting and stretching with the band's growth) and tells the band engine when
// the component does not fit on the page (OutOfSpace).
//
// The band's layout values (its area on the page, the bottom reached so far, the page bottom,
// the continuation adjustment, its growth and its lowest stretching component) are read
// through TrpParentLayout (a region offers the same for its children); the stretchables use
// the same values.
//
// Cache record: 1 byte, DrawComponent.

#include "Component.h"

#include <QRect>

class TrpStretchable;

// What a component reads of the band it lays itself out in, all in thousandths on the page.
struct TrpParentLayout {
    QRect Area;                  // the band's print rectangle: left, top, right, bottom (for a
                                 // region's children its top is moved up by the region's mmTop)
    int CurrentPosition = 0;     // the bottom its components reached so far
    int PageBottom = 0;          // the lowest position it may use
    bool PartialGeneration = false;
    int PartialAdjustment = 0;   // subtracted from the tops on a continuation page
    bool OverFlow = false;       // a stretching component of it continues
    int SpaceUsed = 0;           // the height it took so far in this cycle
    int DesignHeight = 0;        // its designed height
    bool Dynamic = false;        // it prints with dynamic height
    TrpStretchable* MaxStretchable = nullptr; // its stretching component that reaches lowest
    // The growth below the designed height and the component it is measured on, when the
    // band used space (none otherwise).
    bool HasGrowth() const { return SpaceUsed > 0; }
    int Growth() const { return HasGrowth() ? SpaceUsed - DesignHeight : 0; }
};

// The layout values of the component's region, else of its band; all zero without either.
TrpParentLayout GetParentLayout(const TrpComponent& component);

// The top of a ShiftWithParent component whose unshifted top is base: its designed distance
// below the printed bottom of the band's lowest stretching component, or base plus the band's
// growth when the band has none.
int ShiftedTop(const TrpComponent& component, const TrpParentLayout& parent, int base);
// The height of a StretchWithParent component at top: down to the parent's current position,
// cut at the page bottom.
int StretchedHeight(int currentPosition, int pageBottom, int top, int height);

class TrpCustomComponent : public TrpComponent {
public:
    explicit TrpCustomComponent(TrpOwner* owner = nullptr);
    ~TrpCustomComponent() override;

    QString ClassName() const override { return QStringLiteral("TrpCustomComponent"); }

    // OnPrint, the print position, GenerationComplete (also when nothing is drawn); a
    // component that does not fit a dynamic band stays incomplete with OutOfSpace.
    void Generate() override;
    // Decides, once the print rectangle and SpaceUsed are known, whether the component draws;
    // empty here.
    virtual void DecideDraw() {}

    void SaveToCache(int page) override;
    void RestoreFromCache(int page) override;

protected:
    // Places PrintPosRect below the band's growth; sets OutOfSpace when it does not fit.
    void CalcPrintPosition();
};

// Registers the reflection of TrpCustomComponent: called once, in the order of the report model's start-up
// (RegisterReportModelReflection).
void RegisterCustomComponentReflection();
