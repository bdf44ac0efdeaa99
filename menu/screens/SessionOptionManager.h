// Session option sets: an ordered list of session options that the
// multiplayer set-up screens run as one and show as the rows of a list
// (title in column 0, value in column 1). The set owns its options. One
// subclass per multiplayer game type builds that type's set.
#pragma once

#include "core/XnArray.h"
#include "menu/screens/SessionOption.h"

class MNU_CList;

class CSessionOptionManager
{
public:
    TArray<CSessionOption*> m_aOptions; // owned, in list order

    // The list whose selected row's option was last asked to change; the
    // option's report refreshes it (OptionSelected). Shared by every set.
    static MNU_CList* m_pCurrentOptionsList;

    CSessionOptionManager() {}
    virtual ~CSessionOptionManager();
    CSessionOptionManager(const CSessionOptionManager&) = delete;
    CSessionOptionManager& operator=(const CSessionOptionManager&) = delete;

    // The set owns the option from here on.
    void AddOption(CSessionOption* Option);
    void RemoveAllOptions();
    void LoadOptions();
    void AcceptOptions();
    // Then saves the server options' configuration (nothing is written in
    // this system).
    void SaveOptions();
    void LoadOptionsFromRep();
    void SaveOptionsToRep();
    void RetrieveOptions(STGetSessionsQuery_Params* Query);
    // One row per option, its title in column 0 and the option as the row's
    // data; row 0 selected. The values follow with RefreshOptionsList.
    void FillOptionsList(MNU_CList* List);
    // An option changed: the kept list's values are rewritten and the list
    // forgotten.
    void OptionSelected();

    // Rewrites column 1 of every row that carries an option.
    static void RefreshOptionsList(MNU_CList* List);
    // Asks the option of the selected row to change (a pop-up opens where
    // the options pop-up manager places it); nothing without rows or
    // option.
    static void SelectCurrentOption(MNU_CList* List);
};

// The sets of the multiplayer game types 3, 5, 6, 7 and 8. The rounds per
// match are offered only on a dedicated server.
class CSessionOptionManagerCoopMission : public CSessionOptionManager
{
public:
    CSessionOptionManagerCoopMission();
};
class CSessionOptionManagerCoopTerroristHunt : public CSessionOptionManager
{
public:
    CSessionOptionManagerCoopTerroristHunt();
};
class CSessionOptionManagerAdversarialSurvival : public CSessionOptionManager
{
public:
    CSessionOptionManagerAdversarialSurvival();
};
class CSessionOptionManagerAdversarialTeamSurvival : public CSessionOptionManager
{
public:
    CSessionOptionManagerAdversarialTeamSurvival();
};
class CSessionOptionManagerSharpShooter : public CSessionOptionManager
{
public:
    CSessionOptionManagerSharpShooter();
};
