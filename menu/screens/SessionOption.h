// Session options: one setting of a multiplayer session each (game type,
// players, round times, the rules' yes/no flags, the server's name and map),
// shown as a row of a set-up screen's list (title, value) and changed from
// it: yes/no options flip, the others open the options pop-up. An option's
// home is the game options (LoadOption / AcceptOption); SaveOption copies
// the home's setting to the server options; SaveOptionToRep and
// LoadOptionFromRep write and read the running session (its replication
// info and game info). The options that hold one number are run by two
// tables in SessionOption.cpp: their texts and editing, and where their
// setting is stored and replicated.
#pragma once

#include "core/XnArray.h"
#include "core/XnString.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/screens/VirtualKeyBoardManager.h"

class CSessionOptionManager;
class CSessionOptionMaxPlayers;
struct MNU_CPoint;

// A session as a search describes it; options fill fields through
// RetrieveOption and OR their bit into the field mask.
struct STGetSessionsQuery_Params
{
    enum
    {
        MASK_GameType = 0x2,
        MASK_Language = 0x8,
        MASK_Dedicated = 0x10,
        MASK_Voice = 0x40,
    };
    INT m_iQueryKind;   // set to 1 by the screen that owns the query
    INT m_iMaxPlayers;  // no mask bit
    INT m_eGameType;    // EKvGameType
    INT m_iReserved4;
    INT m_iLanguage;
    INT m_bDedicated;
    INT m_iReserved7;
    INT m_bVoice;
    INT m_dwFieldMask;  // the fields an option filled
};

// The session settings chosen last; zeroed at start. Only the map name and
// the game type are used; the other fields keep the record's layout.
struct STLastChosenSessionSettings
{
    enum { MAP_NAME_SIZE = 32 };
    BYTE m_abyReserved0[16];
    char m_szMapName[MAP_NAME_SIZE]; // at most 31 characters
    BYTE m_abyReserved1[8];
    BYTE m_abyReserved2[16];
    BYTE m_abyReserved3[40];
    BYTE m_abyReserved4[36];
    BYTE m_eGameType; // EKvGameType
    BYTE m_abyValues0[5];
    _WORD m_awValues[3];
    BYTE m_abyValues1[8];
    BYTE m_abyValues2[4];

    // Stores the map name; a name over 31 characters is refused with one
    // log line and the record keeps its name. True when stored.
    bool SetMapName(const FString& Map);
};
extern STLastChosenSessionSettings g_sLastChosenSessionSettings;

class CSessionOption : public KvZolvaOptionsPopupHandler
{
public:
    CSessionOptionManager* m_pOwner = nullptr; // set by CSessionOptionManager::AddOption

    // Tells the owner the value changed.
    void OptionsAccept(int Index, const FString& Text) override;
    void OptionsCancel(int, const FString&) override {}

    virtual void NextOption() {}
    virtual void PrevOption() {}
    // The row was chosen; Point is where a pop-up opens.
    virtual void SelectOption(const MNU_CPoint&) {}
    virtual void RetrieveOption(STGetSessionsQuery_Params*) {}
    virtual void AcceptOption() {}
    virtual void SaveOption() {}
    virtual void LoadOption() {}
    virtual void SaveOptionToRep() {}
    virtual void LoadOptionFromRep() {}
    virtual void GetOptionTitle(FString& Out) = 0;
    virtual void GetOptionValue(FString& Out) = 0;
    virtual FString GetOptionNavigation() { return FString(); }

protected:
    void NotifyOwner();
};

// The rows of the two tables (SessionOption.cpp).
struct STSessionOptionText;
struct STSessionOptionStore;

// An option holding one number, run by its rows of the two tables.
class CSessionOptionValue : public CSessionOption
{
public:
    INT m_iValue;

    CSessionOptionValue(const STSessionOptionText& Text, const STSessionOptionStore& Store, INT Value)
        : m_iValue(Value), m_Text(Text), m_Store(Store)
    {
    }

    void OptionsAccept(int Index, const FString& Text) override;
    void NextOption() override;
    void PrevOption() override;
    void SelectOption(const MNU_CPoint& Point) override;
    void RetrieveOption(STGetSessionsQuery_Params* Query) override;
    void AcceptOption() override;
    void SaveOption() override;
    void LoadOption() override;
    void SaveOptionToRep() override;
    void LoadOptionFromRep() override;
    void GetOptionTitle(FString& Out) override;
    void GetOptionValue(FString& Out) override;

protected:
    const STSessionOptionText& m_Text;
    const STSessionOptionStore& m_Store;

    // Whether LoadOption takes this value of the option.
    virtual bool Takes(INT Value) const;
    // The pop-up's entries and the one highlighted.
    virtual void BuildChoices(TArray<FString>& Entries, INT& Highlighted) const;
};

class CSessionOptionAutoBalanceTeams : public CSessionOptionValue
{
public:
    CSessionOptionAutoBalanceTeams();
};
class CSessionOptionThermalVision : public CSessionOptionValue
{
public:
    CSessionOptionThermalVision();
};
class CSessionOptionGrenadeLaunchers : public CSessionOptionValue
{
public:
    CSessionOptionGrenadeLaunchers();
};
class CSessionOptionLanguage : public CSessionOptionValue
{
public:
    CSessionOptionLanguage();
};
class CSessionOptionDedicated : public CSessionOptionValue
{
public:
    CSessionOptionDedicated();
};
class CSessionOptionPunishTeamKiller : public CSessionOptionValue
{
public:
    CSessionOptionPunishTeamKiller();
};
class CSessionOptionDifficulty : public CSessionOptionValue
{
public:
    CSessionOptionDifficulty();
};
class CSessionOptionFriendlyFire : public CSessionOptionValue
{
public:
    CSessionOptionFriendlyFire();
};
class CSessionOptionRoundsPerMatch : public CSessionOptionValue
{
public:
    CSessionOptionRoundsPerMatch();
};
class CSessionOptionTimeBetnRounds : public CSessionOptionValue
{
public:
    CSessionOptionTimeBetnRounds();
};
class CSessionOptionLockTeams : public CSessionOptionValue
{
public:
    CSessionOptionLockTeams();
};
class CSessionOptionVoice : public CSessionOptionValue
{
public:
    CSessionOptionVoice();
};

// Minutes per round (0: unlimited, offered only when allowed).
class CSessionOptionTimePerRound : public CSessionOptionValue
{
public:
    INT m_bUnlimitedAllowed;

    explicit CSessionOptionTimePerRound(int bUnlimitedAllowed);
    // Also sets the level's and the local player's round time.
    void SaveOptionToRep() override;

protected:
    bool Takes(INT Value) const override;
    void BuildChoices(TArray<FString>& Entries, INT& Highlighted) const override;
};

// Players of a session, from 2 to the maximum (4 in a cooperative game).
class CSessionOptionMaxPlayers : public CSessionOptionValue
{
public:
    INT m_iMaximum = 16;

    CSessionOptionMaxPlayers();
    void LoadOption() override;
    // The limits of the game type: a cooperative one allows 2 to 4 players
    // (the value is brought into them), another 2 to 16 (the value is only
    // raised to 2).
    void ApplyGameTypeLimits(UBOOL bCooperative);

protected:
    void BuildChoices(TArray<FString>& Entries, INT& Highlighted) const override;
};

// The game type, one of the multiplayer types 3, 5, 6, 7 and 8; its choice
// adjusts a linked max-players option to the type's limits.
class CSessionOptionGameType : public CSessionOption
{
public:
    CSessionOptionMaxPlayers* m_pLinkedMaxPlayers = nullptr;
    INT m_iIndex = 0;
    TArray<INT> m_aGameTypes; // EKvGameType, in list order

    CSessionOptionGameType();
    // The game type at the index.
    INT GameType() const;

    void OptionsAccept(int Index, const FString& Text) override;
    void NextOption() override;
    void PrevOption() override;
    void SelectOption(const MNU_CPoint& Point) override;
    void RetrieveOption(STGetSessionsQuery_Params* Query) override;
    void AcceptOption() override;
    void LoadOption() override;
    void LoadOptionFromRep() override;
    void GetOptionTitle(FString& Out) override;
    void GetOptionValue(FString& Out) override;

private:
    // The index of the game type in the list; -1 when it is not there.
    INT IndexOf(INT GameType) const;
};

// The map (upper case) of the session; chosen in the server map list.
class CSessionOptionMap : public CSessionOption
{
public:
    FString m_szMapName;

    void SetMap(const FString& Map) { m_szMapName = Map.Caps(); }
    void AcceptOption() override;
    void LoadOption() override;
    void LoadOptionFromRep() override;
    void GetOptionTitle(FString& Out) override;
    void GetOptionValue(FString& Out) override { Out = m_szMapName; }
};

// The server's name, at most 15 characters as loaded.
class CSessionOptionServerName : public CSessionOption, public KvZolvaVKBResultHandler
{
public:
    enum { MAX_NAME_LENGTH = 15 };
    FString m_szServerName;

    CSessionOptionServerName() { LoadOption(); }
    void AcceptOption() override;
    void SaveOption() override;
    void LoadOption() override;
    void GetOptionTitle(FString& Out) override;
    void GetOptionValue(FString& Out) override { Out = m_szServerName; }
};
