// The options menu's handlers: the main page's section buttons, the
// section pages' clicks and escapes (boolean rows toggle), the rows' value
// texts before every draw, the pop-up choices of the numeric and
// enumerated rows, the controller page and the audio-output warning.
// Rows meet the properties of the game options by name only: every read
// and write goes through KvOptionProperty.
#pragma once

#include "core/XnArray.h"
#include "core/XnString.h"
#include "menu/interaction/XnKvMessageBox.h"
#include "menu/framework/MNU_Handler.h"

class COptionsMenuManager;
class MNU_CElement;
class MNU_CPageStack;
class UProperty;

// The kinds of option property the menu edits.
enum EKvOptionType
{
    OPTIONTYPE_None,  // no game options, no name or no such property
    OPTIONTYPE_Bool,
    OPTIONTYPE_Byte,
    OPTIONTYPE_Int,
    OPTIONTYPE_Other, // strings and every other type; shown, never written
};

enum
{
    OPTION_BUFFER_SIZE = 1024
};

// The one reflection path of the option rows: finds the property Name in
// the class of GGameOptions, copies its value into Buffer (OPTION_BUFFER_SIZE
// bytes; a boolean's word holds only its bit) and tells its kind. With
// WriteText, a boolean, byte or integer property that is public and not
// constant takes the text by import, and then the options are applied
// (NotifyOptionChange) and the profile saved; *bWritten says whether it
// was. A property whose value does not fit the buffer is of another kind,
// logged once by name; so is any value that is not plain data (it is not
// copied).
EKvOptionType KvOptionProperty(const char* Name, BYTE* Buffer, const char* WriteText = nullptr,
                               bool* bWritten = nullptr);
// The value of a boolean (0 or 1), byte or integer read into Buffer; 0 for
// the others.
INT KvOptionValue(EKvOptionType Type, const BYTE* Buffer);

// "P_Options": a section button opens its section; escape closes the menu.
class KvZolvaOptionMenuButtonHandler : public MNU_CEventHandler
{
public:
    MNU_CPageStack* m_pDisplayStack;
    MNU_CPageStack* m_pInputStack;
    COptionsMenuManager* m_pManager;

    KvZolvaOptionMenuButtonHandler(MNU_CPageStack* Display, MNU_CPageStack* Input, COptionsMenuManager* Manager)
        : m_pDisplayStack(Display), m_pInputStack(Input), m_pManager(Manager)
    {
    }
    bool OnClick(MNU_CFocusable& Element) override;
    bool OnEscape(MNU_CFocusable& Element) override;
};

// The six section pages: a boolean row toggles (switching vibration on
// rumbles the pad), "B_ChangeAppearance" opens the appearance page, any
// click on the voice page and escape anywhere go back to the main page.
class KvOptionsButtonsHandler : public MNU_CEventHandler
{
public:
    MNU_CPageStack* m_pDisplayStack;
    COptionsMenuManager* m_pManager;
    BYTE* m_pValueBuffer; // owned

    KvOptionsButtonsHandler(MNU_CPageStack* Display, MNU_CPageStack* Input, COptionsMenuManager* Manager);
    ~KvOptionsButtonsHandler() override;
    bool OnClick(MNU_CFocusable& Element) override;
    bool OnEscape(MNU_CFocusable& Element) override;
};

// Before every draw of a row: its label "L_OptionValue" shows the value.
class KvOptionsRefreshHandler : public MNU_CDrawHandler
{
public:
    MNU_CPageStack* m_pDisplayStack;
    BYTE* m_pValueBuffer; // owned

    explicit KvOptionsRefreshHandler(MNU_CPageStack* Display);
    ~KvOptionsRefreshHandler() override;
    bool OnPreDraw(const MNU_CElement& Element) override;
};

// "P_OptionsController": focus loads the selected scheme, a click switches
// the view.
class KvControllerSetupEventHandler : public MNU_CEventHandler
{
public:
    COptionsMenuManager* m_pManager;

    explicit KvControllerSetupEventHandler(COptionsMenuManager* Manager) : m_pManager(Manager) {}
    bool OnSetFocus(MNU_CFocusable& Element) override;
    bool OnClick(MNU_CFocusable& Element) override;
};

// "P_OptionsSound": the warning shows while no headset is reported and the
// output is the headset only.
class KvAudioOutputPageHandler : public MNU_CPageHandler
{
public:
    MNU_CElement* m_pWarning;

    explicit KvAudioOutputPageHandler(MNU_CElement* Warning) : m_pWarning(Warning) {}
    bool OnTick(MNU_CPage& Page, FLOAT Seconds) override;
};

// A row whose value is chosen in the options pop-up: values Min to Max in
// steps, written while browsing (ApplyOnChange, escape restoring the value
// shown at the start) or on accept only.
class KvZolvaNumericOptionsHandler : public KvZolvaOptionsPopupHandler, public MNU_CEventHandler
{
public:
    INT m_iMax;
    INT m_iMin;
    INT m_iStep;
    FString m_sPropertyName; // the row clicked last
    BYTE* m_pValueBuffer;    // owned
    FString m_sSavedValue;
    UBOOL m_bApplyOnChange;

    KvZolvaNumericOptionsHandler(INT Min, INT Max, INT Step, INT ApplyOnChange);
    ~KvZolvaNumericOptionsHandler() override;

    void OptionsAccept(int Index, const FString& Text) override;
    void OptionsCancel(int Index, const FString& Text) override;
    void OptionsChange(int Index, const FString& Text) override;
    bool OnClick(MNU_CFocusable& Element) override;
    // The text written for entry Index.
    virtual FString ValueToText(INT Index);
    // The entries and the one of the current value (Index untouched when
    // none is).
    virtual void GetOptionsAndCurrentIndex(TArray<FString>& Options, INT& Index);

protected:
    // The row's byte or integer value; 0 otherwise.
    INT ReadCurrentValue();
    // Writes Text to the row's property when it is a byte or an integer.
    void WriteValue(const FString& Text);
};

// The quick search's game-type filter: the eight filters by name.
class KvZolvaGameTypeOptionsHandler : public KvZolvaNumericOptionsHandler
{
public:
    KvZolvaGameTypeOptionsHandler() : KvZolvaNumericOptionsHandler(0, 100, 1, 0) {}
    ~KvZolvaGameTypeOptionsHandler() override {}
    FString ValueToText(INT Index) override;
    void GetOptionsAndCurrentIndex(TArray<FString>& Options, INT& Index) override;
};

// The quick search's server filter: non-dedicated, dedicated, all.
class KvZolvaServerSearchFilterOptionsHandler : public KvZolvaNumericOptionsHandler
{
public:
    KvZolvaServerSearchFilterOptionsHandler() : KvZolvaNumericOptionsHandler(0, 100, 1, 0) {}
    ~KvZolvaServerSearchFilterOptionsHandler() override {}
    FString ValueToText(INT Index) override;
    void GetOptionsAndCurrentIndex(TArray<FString>& Options, INT& Index) override;
};

// The audio output: the game manager's modes.
class KvZolvaAudioModeOptionsHandler : public KvZolvaNumericOptionsHandler
{
public:
    KvZolvaAudioModeOptionsHandler() : KvZolvaNumericOptionsHandler(0, 100, 1, 0) {}
    ~KvZolvaAudioModeOptionsHandler() override {}
    FString ValueToText(INT Index) override;
    void GetOptionsAndCurrentIndex(TArray<FString>& Options, INT& Index) override;
};
