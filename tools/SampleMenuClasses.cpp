// The menu interactions' script classes in "KvGame": the front end's, the
// single-player mission's and the multiplayer map's, each with the menu
// packages it loads (the interactions read their packages by position in
// the list) and the front end's music and launch delay.
#include <utility>

#include "core/XnPackage.h"
#include "menu/interaction/XnKvZolvaInteractionInGame.h"
#include "menu/interaction/XnKvZolvaInteractionInGameMP.h"
#include "menu/interaction/XnKvZolvaInteractionMain.h"
#include "sound/XnSound.h"
#include "tools/SampleDisc.h"
#include "tools/ScriptClassWriter.h"

const char* const FrontEndMenuPackages[12] = {"Shared.xml", "", "FrontEnd.xml", "", "Gear.xml", "", "Options.xml",
                                              "", "",           "", "",           "Keyboard.xml"};
const char* const InGameMenuPackages[4] = {"Shared.xml", "", "InGame.xml", "Options.xml"};
const char* const InGameMPMenuPackages[5] = {"Shared.xml", "", "Multiplayer.xml", "Gear.xml", "Options.xml"};

namespace
{
using T = FScriptType;

// The class's script over its record; its menu packages replace the list
// its defaults took from the base class.
template <class C>
void WriteInteraction(const char* const* Packages, INT Count, void (*Members)(FScriptClassWriter&, UPackage*),
                      UPackage* Game)
{
    UObject::InitClassDefaultObject(C::StaticClass()->Defaults.GetTypedData(), C::StaticClass(), 0);
    FScriptClassWriter W(XN_NATIVE_SCRIPT(C));
    if (Members)
        Members(W, Game);
    // The menus' blips, heard as the focus moves, a choice is taken and a
    // page is left.
    const std::pair<USound* UKvZolvaInteraction::*, const char*> Blips[] = {
        {&UKvZolvaInteraction::FocusSound, "MenuFocusSound"},
        {&UKvZolvaInteraction::AcceptSound, "MenuAcceptSound"},
        {&UKvZolvaInteraction::BackSound, "MenuBackSound"}};
    for (const auto& [Member, Name] : Blips)
        W.Defaults<UKvZolvaInteraction>().*Member = FindObject<USound>(Game, Name);
    TArray<FString>& List = W.Defaults<UKvZolvaInteraction>().MenuPackages;
    List.Empty();
    for (INT i = 0; i < Count; i++)
        new (List) FString(Packages[i]);
    W.Finish();
}

void MainMembers(FScriptClassWriter& W, UPackage* Game)
{
    using M = UKvZolvaInteractionMain;
    XN_SCRIPT_MEMBER(W, M, LaunchDelay, T::Float());
    XN_SCRIPT_MEMBER(W, M, MenuMusic, T::Object(USound::StaticClass()));
    XN_SCRIPT_MEMBER(W, M, BriefingVoices, T::Object(USound::StaticClass()), XN_SCRIPT_DIM(M, BriefingVoices));
    // The sound maps' music event; the briefings have no voices.
    USound* Music = ConstructObject<USound>(USound::StaticClass(), Game, FName("FrontEndMusic"), OF_Public | OF_Standalone);
    Music->TypeName = FName("OvixEvent");
    Music->EventId = SampleMusicEvent;
    W.Defaults<M>().MenuMusic = Music;
    W.Defaults<M>().LaunchDelay = 2.0f;
}
} // namespace

void WriteMenuInteractionClasses(UPackage* Game)
{
    const std::pair<const char*, unsigned> Blips[] = {{"MenuFocusSound", SampleMenuFocusEvent},
                                                      {"MenuAcceptSound", SampleMenuAcceptEvent},
                                                      {"MenuBackSound", SampleMenuBackEvent}};
    for (const auto& [Name, Event] : Blips)
    {
        USound* Blip = ConstructObject<USound>(USound::StaticClass(), Game, FName(Name), OF_Public | OF_Standalone);
        Blip->TypeName = FName("OvixEvent");
        Blip->EventId = Event;
    }
    WriteInteraction<UKvZolvaInteractionMain>(FrontEndMenuPackages, 12, &MainMembers, Game);
    WriteInteraction<UKvZolvaInteractionInGame>(InGameMenuPackages, 4, nullptr, Game);
    WriteInteraction<UKvZolvaInteractionInGameMP>(InGameMPMenuPackages, 5, nullptr, Game);
}
