/*
 * Connects the options pages to the fields of GGameOptions: an element's name is also the name of
 * the property it shows or edits. KvOptionProperty is the shared route, finding the property,
 * copying its value to a buffer and, when given text, writing it, notifying the options and saving
 * the profile. The refresh handler reads through it before a row is drawn, the click handler
 * toggles booleans with it, and the pop-up handlers turn a chosen index into text for it. A pop-up
 * handler keeps the property name and the saved text from its click until the pop-up answers.
 */
#include "menu/screens/OptionsMenuEventHandlers.h"

#include <string>
#include <vector>

#include "core/FOutputDevice.h"
#include "core/XnProp.h"
#include "engine/XnClient.h"
#include "engine/XnEngine.h"
#include "engine/XnViewport.h"
#include "game/campaign/UKvGameManager.h"
#include "engine/UKvGameOptions.h"
#include "menu/framework/MNU_ButtonInstance.h"
#include "menu/framework/MNU_Focusable.h"
#include "menu/framework/MNU_Page.h"
#include "menu/framework/MNU_PageStack.h"
#include "menu/screens/OptionsMenuManager.h"

namespace
{
// The oversized properties reported so far, by name.
std::vector<std::string> GOversizedOptions;

// Rows are looked up before every draw, so without the list of names already seen one oversized
// property would add a log line per frame.
void ReportOversizedOption(const UProperty* Property)
{
    const std::string Name = Property->GetName();
    for (const std::string& Seen : GOversizedOptions)
        if (Seen == Name)
            return;
    GOversizedOptions.push_back(Name);
    GLog->Logf("Options menu: the value of \"%s\" (%i bytes) does not fit the option buffer; the row is not edited",
               Property->GetName(), Property->GetSize());
}

bool IsPage(const MNU_CPage* Page, const char* Name)
{
    return Page && appStricmp(Page->m_szName, Name) == 0;
}

// The option rows' properties found so far, by class and name: a row is
// looked up by name before every draw, and making the name and walking the
// class's fields each time would cost several times the text it shows. The
// entries are kept by where the name lies (an element's own name) and hold
// while the name there reads the same; a class keeps its fields once linked.
struct FOptionFieldEntry
{
    UClass* Class;
    const char* Where;
    char Name[64];
    UProperty* Property;
};
// Static storage starts zeroed, so an unused entry has a null Class and cannot match the class of
// a live object.
FOptionFieldEntry GOptionFields[64];

UProperty* FindOptionField(UClass* Class, const char* Text)
{
    // The shift by 58 leaves the top 6 bits of the 64-bit product, an index from 0 to 63, which is
    // exactly the table's size; change one and the other must follow. Two names that land on the
    // same entry simply replace each other.
    FOptionFieldEntry& Entry = GOptionFields[((QWORD)(size_t)Text * 0x9E3779B97F4A7C15ull) >> 58];
    // The address alone is not enough: the memory may have been reused for another name, so the
    // stored copy is compared too.
    if (Entry.Class == Class && Entry.Where == Text && appStrcmp(Entry.Name, Text) == 0)
        return Entry.Property;
    UProperty* Found = FindField<UProperty>(Class, Text);
    // Up to 63 characters fit with the closing zero; a longer name is searched for on each call. A
    // null result is stored as well, so elements that name no option also skip the search next
    // time.
    if (appStrlen(Text) < (INT)sizeof(Entry.Name))
    {
        Entry.Class = Class;
        Entry.Where = Text;
        appStrcpy(Entry.Name, Text);
        Entry.Property = Found;
    }
    return Found;
}

UViewport* OptionsFirstViewport()
{
    UClient* Client = g_pEngine ? g_pEngine->Client : nullptr;
    return Client && Client->Viewports.Num() > 0 ? Client->Viewports(0) : nullptr;
}
} // namespace

// Buffer must hold OPTION_BUFFER_SIZE bytes. It receives the value as it was before any write, so
// a caller that needs the new value has to call again. The type comes back whether or not the
// write happened; only bWritten tells.
EKvOptionType KvOptionProperty(const char* Name, BYTE* Buffer, const char* WriteText, bool* bWritten)
{
    if (bWritten)
        *bWritten = false;
    if (!GGameOptions || !Name || !*Name)
        return OPTIONTYPE_None;
    UProperty* Property = FindOptionField(GGameOptions->GetClass(), Name);
    if (!Property)
        return OPTIONTYPE_None;
    // Has to precede the clear and the copy below, which both run over the property's full size.
    if (Property->GetSize() > OPTION_BUFFER_SIZE)
    {
        ReportOversizedOption(Property);
        return OPTIONTYPE_Other;
    }
    // Only plain values are copied: a string copied into raw bytes would be
    // a string built in memory that never holds one.
    const EKvOptionType Type = Property->IsA(UBoolProperty::StaticClass())   ? OPTIONTYPE_Bool
                               : Property->IsA(UByteProperty::StaticClass()) ? OPTIONTYPE_Byte
                               : Property->IsA(UIntProperty::StaticClass())  ? OPTIONTYPE_Int
                                                                             : OPTIONTYPE_Other;
    if (Type == OPTIONTYPE_Other)
        return Type;
    BYTE* Value = (BYTE*)GGameOptions + Property->Offset;
    // Callers reuse one buffer for many options, so it is cleared first and nothing of an earlier
    // value remains.
    appMemset(Buffer, 0, Property->GetSize());
    Property->CopyCompleteValue(Buffer, Value, GGameOptions);
    // Without text this is a plain read. A property that is not public, or is const, can be shown
    // but not changed.
    if (!WriteText || !(Property->GetFlags() & OF_Public) || (Property->PropertyFlags & PF_Const))
        return Type;
    // Text that does not parse ends here: no notification, no save, and bWritten stays false.
    if (!Property->ImportText(WriteText, Value, TF_Localized))
        return Type;
    if (bWritten)
        *bWritten = true;
    // Runs on every successful write, so a pop-up that applies each change also saves the profile
    // at each change.
    GGameOptions->NotifyOptionChange();
    if (GGameManager)
        GGameManager->SaveCurrentProfile();
    return Type;
}

// Type must be the one KvOptionProperty returned for this buffer, as it decides how many bytes are
// read. For a boolean, a bit set anywhere in the DWORD counts as on.
INT KvOptionValue(EKvOptionType Type, const BYTE* Buffer)
{
    switch (Type)
    {
    case OPTIONTYPE_Bool: return *(const DWORD*)Buffer != 0;
    case OPTIONTYPE_Byte: return *Buffer;
    case OPTIONTYPE_Int: return *(const INT*)Buffer;
    default: return 0;
    }
}

/*-----------------------------------------------------------------------------
	The main page and the sections.
-----------------------------------------------------------------------------*/

bool KvZolvaOptionMenuButtonHandler::OnClick(MNU_CFocusable& Element)
{
    // Button i opens section OPTION_SECTION_INPUT + i, so SectionButtons and the section enum must
    // keep the same order: the button at index 2 opens OPTION_SECTION_INPUT + 2.
    for (INT i = 0; i < 6; i++)
        if (appStrcmp(Element.m_szName, COptionsMenuManager::SectionButtons[i]) == 0)
            m_pManager->DisplaySection((EOPTION_SECTION)(OPTION_SECTION_INPUT + i));
    return false;
}

bool KvZolvaOptionMenuButtonHandler::OnEscape(MNU_CFocusable&)
{
    // Both stacks are popped so that display and input stay on the same page; the navigation bar
    // is put back after that.
    if (m_pDisplayStack)
        m_pDisplayStack->Pop(false);
    if (m_pInputStack)
        m_pInputStack->Pop(false);
    m_pManager->RestoreLastNavigationBar();
    return false;
}

KvOptionsButtonsHandler::KvOptionsButtonsHandler(MNU_CPageStack* Display, MNU_CPageStack*,
                                                 COptionsMenuManager* Manager)
    : m_pDisplayStack(Display), m_pManager(Manager), m_pValueBuffer(new BYTE[OPTION_BUFFER_SIZE])
{
}

KvOptionsButtonsHandler::~KvOptionsButtonsHandler()
{
    delete[] m_pValueBuffer;
}

bool KvOptionsButtonsHandler::OnClick(MNU_CFocusable& Element)
{
    MNU_CPage* Top = m_pDisplayStack ? m_pDisplayStack->Peek(false) : nullptr;
    if (!Top)
        return false;
    if (IsPage(Top, "P_OptionsLive") && appStrcmp(Element.m_szName, "B_ChangeAppearance") == 0 && m_pManager)
    {
        m_pManager->m_LiveOptions.DisplayAppearanceOption(1);
        return true;
    }
    // A click acts on an option only when the element's name is a boolean property. Byte and
    // integer options pass through unchanged here.
    const EKvOptionType Type = KvOptionProperty(Element.m_szName, m_pValueBuffer);
    if (Type == OPTIONTYPE_Bool)
    {
        // The old value decides the new one: an option that was on is written as "False", one that
        // was off as "True".
        const bool bWasOn = KvOptionValue(Type, m_pValueBuffer) != 0;
        // Gives a short rumble as a sample, only when vibration is being turned on and a viewport
        // exists.
        if (!bWasOn && appStrcmp(Element.m_szName, "ControllerVibration") == 0)
            if (UViewport* Viewport = OptionsFirstViewport())
                Viewport->SetRumbleDuration(1.0f, 1.0f, 0.1f, 0);
        KvOptionProperty(Element.m_szName, m_pValueBuffer, bWasOn ? "False" : "True");
    }
    // On the voice page any click returns to the main section, after a toggled option has been
    // written.
    if (IsPage(Top, "P_OptionVoice") && m_pManager)
        m_pManager->DisplaySection(OPTION_SECTION_MAIN);
    return false;
}

bool KvOptionsButtonsHandler::OnEscape(MNU_CFocusable&)
{
    if (m_pManager)
        m_pManager->DisplaySection(OPTION_SECTION_MAIN);
    return false;
}

/*-----------------------------------------------------------------------------
	The rows' values.
-----------------------------------------------------------------------------*/

KvOptionsRefreshHandler::KvOptionsRefreshHandler(MNU_CPageStack* Display)
    : m_pDisplayStack(Display), m_pValueBuffer(new BYTE[OPTION_BUFFER_SIZE])
{
}

KvOptionsRefreshHandler::~KvOptionsRefreshHandler()
{
    delete[] m_pValueBuffer;
}

// The value is read anew at each draw, so a change made anywhere shows on the next one without the
// row being told.
bool KvOptionsRefreshHandler::OnPreDraw(const MNU_CElement& Element)
{
    const char* Name = Element.m_szName;
    const EKvOptionType Type = KvOptionProperty(Name, m_pValueBuffer);
    if (Type != OPTIONTYPE_Bool && Type != OPTIONTYPE_Byte && Type != OPTIONTYPE_Int)
        return false;
    // Rows are buttons (or check boxes, radio buttons: buttons too).
    MNU_CWidget* Widget = Element.m_pWidget;
    // A missing widget is given the LIST kind, which the test below rejects, so one condition
    // covers both cases.
    const MNU_CWidget::TType Kind = Widget ? Widget->GetType() : MNU_CWidget::LIST;
    if (Kind != MNU_CWidget::BUTTONINST && Kind != MNU_CWidget::CHECKBOXINST && Kind != MNU_CWidget::RADIOBUTTONINST)
        return false;
    MNU_CButtonInstance* Row = static_cast<MNU_CButtonInstance*>(Widget);
    const INT Value = KvOptionValue(Type, m_pValueBuffer);
    // Declared outside the chain below because Shown may point into it and is still read after the
    // chain.
    FString Text;
    // The longest value, "-2147483648", takes 11 characters and a zero, 12 of the 16 bytes.
    char Number[16];
    const char* Shown = Number;
    if (Type == OPTIONTYPE_Bool)
        Shown = *(Text = UKvAbstractGameManager::GetLocalizedBooleanOptions(Value != 0));
    else if (Type == OPTIONTYPE_Byte && appStrcmp(Name, "m_eQuickSearchGameType") == 0)
        Shown = GGameManager ? *(Text = GGameManager->GetLocalizedGameTypeFilter((BYTE)Value)) : "";
    else if (Type == OPTIONTYPE_Byte && appStrcmp(Name, "AudioOutputVoice") == 0)
        Shown = *(Text = UKvAbstractGameManager::GetLocalizedAudioMode(Value));
    else if (Type == OPTIONTYPE_Byte && appStrcmp(Name, "m_eQuickSearchServerType") == 0)
        Shown = *(Text = UKvAbstractGameManager::GetLocalizedServerSearchMode((BYTE)Value));
    else
        appSnprintf(Number, sizeof(Number), "%i", Value);
    // An empty text leaves the label as it was, for example when there is no game manager to name
    // the game type.
    if (*Shown)
        Row->SetLabel("L_OptionValue", Shown);
    return false;
}

/*-----------------------------------------------------------------------------
	The controller page and the sound page.
-----------------------------------------------------------------------------*/

bool KvControllerSetupEventHandler::OnSetFocus(MNU_CFocusable&)
{
    m_pManager->OnSchemeChange();
    return false;
}

bool KvControllerSetupEventHandler::OnClick(MNU_CFocusable&)
{
    m_pManager->OnControllerSwitch();
    return false;
}

bool KvAudioOutputPageHandler::OnTick(MNU_CPage&, FLOAT)
{
    // A missing game manager counts as no communicator inserted, so the warning can still show;
    // missing game options hide it.
    if (m_pWarning)
        m_pWarning->m_bVisible = (BYTE)(!(GGameManager && GGameManager->IsCommunicatorInserted()) && GGameOptions &&
                                        GGameOptions->m_eAudioOutput == 0);
    return false;
}

/*-----------------------------------------------------------------------------
	The pop-up rows.
-----------------------------------------------------------------------------*/

KvZolvaNumericOptionsHandler::KvZolvaNumericOptionsHandler(INT Min, INT Max, INT Step, INT ApplyOnChange)
    : m_iMax(Max), m_iMin(Min), m_iStep(Step), m_pValueBuffer(new BYTE[OPTION_BUFFER_SIZE]),
      m_bApplyOnChange(ApplyOnChange)
{
}

KvZolvaNumericOptionsHandler::~KvZolvaNumericOptionsHandler()
{
    delete[] m_pValueBuffer;
}

// Depends on m_sPropertyName, which OnClick sets, and gives 0 for a property that is neither byte
// nor integer.
INT KvZolvaNumericOptionsHandler::ReadCurrentValue()
{
    const EKvOptionType Type = KvOptionProperty(*m_sPropertyName, m_pValueBuffer);
    return Type == OPTIONTYPE_Byte || Type == OPTIONTYPE_Int ? KvOptionValue(Type, m_pValueBuffer) : 0;
}

void KvZolvaNumericOptionsHandler::WriteValue(const FString& Text)
{
    // The first call only learns the type, so pop-up text is never written to a boolean or an
    // unsupported property.
    const EKvOptionType Type = KvOptionProperty(*m_sPropertyName, m_pValueBuffer);
    if (Type == OPTIONTYPE_Byte || Type == OPTIONTYPE_Int)
        KvOptionProperty(*m_sPropertyName, m_pValueBuffer, *Text);
}

// Turns a list position back into a number: minimum 10, step 5 and index 3 give "25".
FString KvZolvaNumericOptionsHandler::ValueToText(INT Index)
{
    return FString::Printf("%d", m_iMin + Index * m_iStep);
}

void KvZolvaNumericOptionsHandler::GetOptionsAndCurrentIndex(TArray<FString>& Options, INT& Index)
{
    const INT Current = ReadCurrentValue();
    // A step below 1 would never reach the maximum.
    const INT Step = m_iStep > 0 ? m_iStep : 1;
    // Index is set only when the current value lies on a step; otherwise it keeps what the caller
    // passed in. Minimum 0, maximum 10 and step 4 list 0, 4 and 8, so the maximum itself may be
    // absent.
    for (INT Value = m_iMin; Value <= m_iMax; Value += Step)
    {
        if (Value == Current)
            Index = Options.Num();
        Options.AddItem(FString::Printf("%d", Value));
        // Stops before the addition would pass the maximum, which could overflow when the maximum
        // is near the largest INT. In the example above 8 is greater than 10 - 4, so the loop ends
        // there.
        if (Value > m_iMax - Step)
            break;
    }
}

bool KvZolvaNumericOptionsHandler::OnClick(MNU_CFocusable& Element)
{
    // Kept because the pop-up's answers carry an index and a text, not the element; it must be set
    // before the options are read on the next lines.
    m_sPropertyName = Element.m_szName;
    TArray<FString> Options;
    INT Index = 0;
    GetOptionsAndCurrentIndex(Options, Index);
    m_sSavedValue = Index >= 0 && Index < Options.Num() ? Options(Index) : FString();
    MNU_CPoint Point{0, 0};
    MNU_CButtonInstance* Button = dynamic_cast<MNU_CButtonInstance*>(Element.m_pWidget);
    if (g_pOptionsPopupManager)
    {
        g_pOptionsPopupManager->GetDisplayPosition(Button, Point);
        // The pop-up is given this object to answer to, so the handler has to outlive it.
        g_pOptionsPopupManager->DisplayOptions(Point, Options, Index, this);
    }
    return false;
}

// With m_bApplyOnChange set, moving through the list writes at once. Accept then has nothing left
// to write, and cancel writes the saved text back. With it clear, only accept writes.
void KvZolvaNumericOptionsHandler::OptionsChange(int Index, const FString&)
{
    if (m_bApplyOnChange)
        WriteValue(ValueToText(Index));
}

void KvZolvaNumericOptionsHandler::OptionsAccept(int Index, const FString&)
{
    if (!m_bApplyOnChange)
        WriteValue(ValueToText(Index));
}

void KvZolvaNumericOptionsHandler::OptionsCancel(int, const FString&)
{
    // An empty saved text means no option was current at the click, so there is nothing to
    // restore.
    if (m_bApplyOnChange && m_sSavedValue.Len())
        WriteValue(m_sSavedValue);
}

namespace
{
FString EnumText(const char* Enum, INT Value)
{
    // The range is checked before the cast because a BYTE would wrap: 256 would become 0 and name
    // the wrong value.
    const char* Name = Value >= 0 && Value < 256 ? UKvAbstractGameManager::GetEnumValueName(Enum, (BYTE)Value) : nullptr;
    return Name ? FString(Name) : FString();
}
} // namespace

// The index serves directly as the enum value, which holds because the list is filled from 0
// upwards without gaps. The text is the enum's own value name, not the localised label on show.
FString KvZolvaGameTypeOptionsHandler::ValueToText(INT Index)
{
    return EnumText("EGameTypeSearchFilter", Index);
}

void KvZolvaGameTypeOptionsHandler::GetOptionsAndCurrentIndex(TArray<FString>& Options, INT& Index)
{
    for (INT Filter = 0; Filter < 8; Filter++)
    {
        if (GGameOptions && GGameOptions->m_eServerSearchFilter == Filter)
            Index = Filter;
        // Without a game manager an empty row is still added, so positions keep matching filter
        // values.
        Options.AddItem(GGameManager ? GGameManager->GetLocalizedGameTypeFilter((BYTE)Filter) : FString());
    }
}

FString KvZolvaServerSearchFilterOptionsHandler::ValueToText(INT Index)
{
    return EnumText("EServerSearchFilter", Index);
}

void KvZolvaServerSearchFilterOptionsHandler::GetOptionsAndCurrentIndex(TArray<FString>& Options, INT& Index)
{
    const INT Current = ReadCurrentValue();
    // A current value outside 0 to 2 matches no row and leaves Index as the caller set it.
    for (INT Filter = 0; Filter < 3; Filter++)
    {
        if (Current == Filter)
            Index = Filter;
        Options.AddItem(UKvAbstractGameManager::GetLocalizedServerSearchMode((BYTE)Filter));
    }
}

// Here the index is a position in the mode list, not the mode's value: if the list held values 0
// and 2, index 1 would name value 2. The list is fetched again, so it must come back in the order
// used to fill the pop-up.
FString KvZolvaAudioModeOptionsHandler::ValueToText(INT Index)
{
    TArray<EGameOptionsAudioOutput> Modes;
    UKvAbstractGameManager::GetAudioModeList(Modes);
    return Index >= 0 && Index < Modes.Num() ? EnumText("EGameOptionsAudioOutput", Modes(Index)) : FString();
}

void KvZolvaAudioModeOptionsHandler::GetOptionsAndCurrentIndex(TArray<FString>& Options, INT& Index)
{
    TArray<EGameOptionsAudioOutput> Modes;
    UKvAbstractGameManager::GetAudioModeList(Modes);
    for (INT i = 0; i < Modes.Num(); i++)
    {
        // Stores the position rather than the mode, the form ValueToText expects back.
        if (GGameOptions && GGameOptions->m_eAudioOutput == Modes(i))
            Index = i;
        Options.AddItem(UKvAbstractGameManager::GetLocalizedAudioMode(Modes(i)));
    }
}
