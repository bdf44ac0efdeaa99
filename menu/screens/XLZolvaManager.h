// The online and system-link entry: the system-link entry makes the match
// list and the create-match screen of system-link play (a second entry
// replaces both), the online entry shows the online main page once the
// player is signed in.
#pragma once

class MNU_CHandler;
class MNU_CPackage;
class MNU_CPageStack;
class UKvZolvaInteraction;
class CMatchListManager;
class CCreateMatchManager;

class XLZolvaManager
{
public:
    enum
    {
        FIRST_HANDLERS = 6,
        SECOND_HANDLERS = 5,
    };

    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    MNU_CPackage* m_pPackage;
    // The screens' handlers, owned (null where none was made).
    MNU_CHandler* m_apHandlers[FIRST_HANDLERS] = {};
    MNU_CHandler* m_apMoreHandlers[SECOND_HANDLERS] = {};
    UKvZolvaInteraction* m_pInteraction;

    // Stacks, package and interaction; no handler.
    XLZolvaManager(MNU_CPageStack* Display, MNU_CPageStack* Input, MNU_CPackage* Package,
                   UKvZolvaInteraction* Interaction);
    // Deletes the handlers, the create-match and the match-list managers.
    ~XLZolvaManager();
    XLZolvaManager(const XLZolvaManager&) = delete;
    XLZolvaManager& operator=(const XLZolvaManager&) = delete;

    // Enters system-link play: new match-list and create-match managers
    // (the old ones deleted first), the match list's hints, the flag
    // GSystemLinkGame.
    void DisplaySystemLink();
    // The online main page when signed in; otherwise "LiveMain" is kept as
    // the page to show after the sign-in.
    void Display();
};

// The entry; null unless something makes one.
extern XLZolvaManager* g_pXLZolvaManager;
// The current match list and create-match screen; owned by the entry.
extern CMatchListManager* g_pMatchListManager;
extern CCreateMatchManager* g_pCreateMatchManager;
