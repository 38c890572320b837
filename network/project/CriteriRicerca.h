#pragma once
// The find criteria of a project and the search for devices and cables that match them: by
// catalogue article (library name, article code, article name) and, for devices, by device
// number, over the whole project or over the sheet that was current when the criteria were
// confirmed. Each step goes on after the previous hit; the project shows the hits
// (TProgetto::Find, TProgetto::FindNextAndShow).
//
// Order of the candidates: the start sheet first, then every other sheet of the project in tree
// order (frozen copies included) when the whole project is searched. Within a sheet the devices
// come by the left edge of their symbol, then by its top edge; the cables by the point at half
// their drawn length, by its y, then by its x. All devices are searched before any cable.

#include "UIServices.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>

class TFormFields;

namespace FormNames {
inline constexpr QLatin1String Find{"Tfm_find"};
} // namespace FormNames

class TCavo;
class TDispositivo;
class TFoglio;
class TProgetto;

// The find form: the criteria, offered the library names, codes and articles of the project's
// devices and cables.
struct TFindForm : TFormContract<TFindForm> {
    QString FormName() const override { return FormNames::Find; }
    void VisitFields(TFormFields& fields) override;
    // ---- shown: each sorted without regard to letter case, each text once
    QStringList Libraries;
    QStringList Codes;
    QStringList Articles;
    // ---- edited (an empty text: no condition)
    QString Library;
    QString Code;
    QString Article;
    int DeviceNumber = -1; // -1: any
    int Scope = 0;         // TCriteriRicerca::TScope
};

class TCriteriRicerca {
public:
    // Where the search looks.
    enum TScope : int { scProject = 0, scCurrentSheet = 1 };
    // Results of a step.
    enum TResult : int {
        frNotFound = 0,   // nothing found in a search that started from the beginning
        frFound = 1,      // a hit
        frEndReached = 2, // nothing more after an earlier hit
        frNoCriteria = 3  // no criterion set, or nothing to search
    };

    // What one step found: the hit (a device or a cable) and its sheet.
    struct TStep {
        int Result = frNoCriteria;
        TFoglio* Sheet = nullptr;
        bool IsDevice = true;
        TDispositivo* Device = nullptr;
        TCavo* Cable = nullptr;
    };

    // The reset state.
    TCriteriRicerca() = default;

    // No criterion, scope 0, no start sheet and no hit yet.
    void Reset();
    // Forgets the hits (the criteria stay): the next step starts from the beginning.
    void Restart();
    // The find form (TFindForm) for the project, filled with the criteria and with the library
    // names, codes and articles of the project's devices and cables. Confirmed: the criteria
    // are reset and taken from the form (a scope other than the current sheet is the whole
    // project), the start sheet becomes the project's current sheet; true. Cancelled: nothing
    // changes; false.
    bool EditCriteria(TProgetto& project);
    // One search step over the project as it stands now.
    TStep FindNext(TProgetto& project);

    // True when no text criterion is set and the number is -1.
    bool IsEmpty() const;

    // ---- the criteria (empty text: no condition; number -1: any)
    // Compared as stored with the catalogue item's code and article name and its library's
    // name, letter case included.
    QString Code;
    QString Article;
    QString Library;
    int DeviceNumber = -1;
    int Scope = scProject;
    // The sheet current when the criteria were confirmed; not owned. A sheet the project no
    // longer holds is taken as none: the search then starts at the project's current sheet.
    TFoglio* StartSheet = nullptr;

    // The last hit (compared, never used); at most one is set.
    const TDispositivo* LastDevice() const { return FLastDevice; }
    const TCavo* LastCable() const { return FLastCable; }
    // True when the last hit was a device or there is none.
    bool LastHitWasDevice() const { return FLastCable == nullptr; }

private:
    const TDispositivo* FLastDevice = nullptr;
    const TCavo* FLastCable = nullptr;
};
