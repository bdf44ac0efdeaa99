// The player controller's voice-line queue: lines of the team, the
// terrorists and the player by priority and speaker, started by the
// frame's update, and the HUD's speaking marks.
#include <cstring>

#include "engine/XnEngine.h"
#include "engine/XnEngineNames.h"
#include "game/XnKvNatives.h"
#include "game/XnKvReplicationInfo.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "script/XnStack.h"
#include "sound/XnAudioSubsystem.h"
#include "sound/XnSound.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

XN_GAME_NATIVE(AKvPlayerController, PlayVoicesPriority)
XN_GAME_NATIVE(AKvPlayerController, StopAllVoicesPriority)
XN_GAME_NATIVE(AKvPlayerController, ClientStopVoices)

namespace
{
UAudioSubsystem* QueueAudio(const AActor* Actor)
{
    // Null when the level, its engine or the audio subsystem is missing, so each caller tests the
    // result.
    return Actor->XLevel && Actor->XLevel->Engine ? Actor->XLevel->Engine->Audio : nullptr;
}

// The kind byte of a source: the first field of its sound set (1 without
// either).
BYTE SourceKind(const AActor* Source)
{
    const AKvSoundReplicationInfo* Info = Cast<AKvSoundReplicationInfo>((UObject*)Source);
    UObject* Set = Info ? Info->m_WeaponSoundSet : nullptr;
    if (!Set)
        return 1;
    // The property with the lowest offset wins, whatever order the iterator yields: with offsets
    // 48, 40 and 44, the byte at 40 is read.
    const UProperty* First = nullptr;
    for (TFieldIterator<UProperty> It(Set->GetClass()); It; ++It)
        if (!First || It->Offset < First->Offset)
            First = *It;
    return First ? *((const BYTE*)Set + First->Offset) : 1;
}

// The speaking team member of a source, or null: a sound replication info
// with a pawn and a sound set whose kind byte is 1.
AKvPawn* TeamSpeaker(const AActor* Source)
{
    const AKvSoundReplicationInfo* Info = Cast<AKvSoundReplicationInfo>((UObject*)Source);
    // The sound set needs its own test, because SourceKind also answers 1 when there is none.
    if (!Info || !Info->m_PawnOwner || !Info->m_WeaponSoundSet || SourceKind(Source) != 1)
        return nullptr;
    return Info->m_PawnOwner;
}

INT HudPosition(AKvPawn* Speaker)
{
    AKvTalvern* Member = Cast<AKvTalvern>(Speaker);
    return Member ? Member->m_iHUDTeamPosition : 0;
}

// Parameter block of the SetTeamMemberSpeaking event, handed over by address, so the fields must
// keep the event's order and types. Value is 0 when a record is removed, 1 when a Normal line
// starts at once, and the line's duration when the frame's update starts it.
struct FSpeakingParms
{
    INT TeamPosition;
    INT Value;
};
} // namespace

/*-----------------------------------------------------------------------------
	Records.
-----------------------------------------------------------------------------*/

void AKvPlayerController::RemoveVoice(INT Index)
{
    FstSoundPriority* Record = m_aSoundPriority(Index);
    // StartVoice and the frame's update pick the actor by the same rule: the record's source, else
    // the pawn, else the controller. The three must stay alike, or a sound would be stopped or
    // looked up on another actor than the one it plays on.
    AActor* Source = Record->m_pSource ? Record->m_pSource : Pawn ? (AActor*)Pawn : (AActor*)this;
    if (Record->m_bPlaying)
        if (UAudioSubsystem* Audio = QueueAudio(this))
            Audio->StopSound(Source, Record->m_pSound);
    if (Level && Level->NetMode == 0)
        if (AKvPawn* Speaker = TeamSpeaker(Record->m_pSource))
        {
            FSpeakingParms Parms{HudPosition(Speaker), 0};
            SendKvEvent(PlayerHUD, ENGINE_SetTeamMemberSpeaking, &Parms);
        }
    // Later records move down by one, so a loop calling this must run backwards or keep its index
    // after a removal. The record is freed here; pointers to it are dead afterwards.
    m_aSoundPriority.Remove(Index);
    delete Record;
}

// Plays the record and marks it as playing, but leaves the queue alone: the caller adds a new
// record itself.
void AKvPlayerController::StartVoice(FstSoundPriority* Record)
{
    AActor* Source = Record->m_pSource ? Record->m_pSource : Pawn ? (AActor*)Pawn : (AActor*)this;
    if (UAudioSubsystem* Audio = QueueAudio(this))
        Audio->PlaySound(Source, Record->m_pSound, Record->m_iSlot, 0);
    Record->m_bPlaying = 1;
}

void AKvPlayerController::StopAllVoicesPriority()
{
    // The queue owns its records through bare pointers, so each one is deleted before the array is
    // emptied.
    for (INT i = 0; i < m_aSoundPriority.Num(); i++)
        delete m_aSoundPriority(i);
    m_aSoundPriority.Empty();
}

void AKvPlayerController::ClientStopVoices(USound* Line)
{
    // Runs backwards because RemoveVoice shifts the later records. Each match goes, whatever its
    // source or priority.
    for (INT i = m_aSoundPriority.Num() - 1; i >= 0; i--)
        if (m_aSoundPriority(i)->m_pSound == Line)
            RemoveVoice(i);
}

/*-----------------------------------------------------------------------------
	Asking for a line.
-----------------------------------------------------------------------------*/

void AKvPlayerController::PlayVoicesPriority(AKvSoundReplicationInfo* Source, USound* Line, BYTE Slot, BYTE Priority,
                                             UBOOL bWaitToFinish, FLOAT Delay)
{
    if (!QueueAudio(this) || !Line || !XLevel)
        return;
    FstSoundPriority* New = new FstSoundPriority{};
    New->m_pSource = Source;
    New->m_pSound = Line;
    New->m_ePriority = Priority;
    New->m_iSlot = Slot;
    New->m_eSourceKind = SourceKind(Source);
    // With level time 12.0 and a delay of 1.5 this is 13.5; PlayPriority takes the record in the
    // first update after that moment.
    New->m_fStartTime = XLevel->TimeSeconds + Delay;
    New->m_bWaitToFinish = bWaitToFinish;
    // A delayed line bypasses the priority rules below: it displaces nothing, is not checked for
    // duplicates and just waits for the frame's update.
    if (Delay != 0.0f)
    {
        m_aSoundPriority.AddItem(New);
        return;
    }
    AKvPawn* const Speaker = TeamSpeaker(Source);
    const UBOOL bStandalone = Level && Level->NetMode == 0;
    UBOOL bDropped = 0, bBlocked = 0;
    // Each case clears the records the new line displaces and sets two flags: bDropped discards
    // the new line, bBlocked keeps it queued without starting it now.
    switch (Priority)
    {
    case VP_Critical:
        // A Critical line clears the records of kind 1 from every source, playing or waiting, and
        // that includes sources without a sound set. Other kinds stay.
        for (INT i = m_aSoundPriority.Num() - 1; i >= 0; i--)
            if (m_aSoundPriority(i)->m_eSourceKind == 1)
                RemoveVoice(i);
        break;
    case VP_Medium:
    case VP_High:
        // The index advances only past records that stay, since a removal brings the next one to
        // the same place. A team speaker's line yields to any queued Critical record; otherwise
        // only records of the same source count.
        for (INT i = 0; i < m_aSoundPriority.Num() && !bDropped;)
        {
            FstSoundPriority* R = m_aSoundPriority(i);
            if (Speaker && R->m_ePriority == VP_Critical)
                bDropped = 1;
            else if (R->m_pSource != Source)
                i++;
            else if (R->m_bPlaying && R->m_pSound == Line)
                bDropped = 1;
            else if (R->m_bPlaying && R->m_ePriority >= VP_Medium && R->m_bWaitToFinish)
                i++;
            else
                RemoveVoice(i);
        }
        break;
    case VP_Normal:
        for (INT i = 0; i < m_aSoundPriority.Num() && !bDropped;)
        {
            FstSoundPriority* R = m_aSoundPriority(i);
            if (R->m_bPlaying && (R->m_pSound == Line || (Speaker && R->m_ePriority >= VP_High)))
            {
                // Setting bDropped ends the loop at the continue, though the index has not moved.
                bBlocked = bDropped = 1;
                continue;
            }
            if (R->m_pSource == Source && R->m_ePriority == VP_Low)
                RemoveVoice(i);
            else if (R->m_pSource == Source && R->m_ePriority == VP_Normal)
            {
                // Say the source is playing line A, which must finish, and Normal line B arrives:
                // B is queued unstarted. If C follows, A blocks it too, while the waiting B is
                // removed, so only the newest line waits behind A.
                if (R->m_bPlaying && R->m_bWaitToFinish)
                {
                    bBlocked = 1;
                    bDropped = R->m_pSound == Line;
                    i++;
                }
                else
                    RemoveVoice(i);
            }
            else
                i++;
        }
        break;
    case VP_Low:
        for (INT i = 0; i < m_aSoundPriority.Num();)
        {
            FstSoundPriority* R = m_aSoundPriority(i);
            // A Low line can displace only Low lines of its own source; of those, records that are
            // playing or flagged to finish stay.
            if (R->m_pSource != Source || R->m_ePriority != VP_Low)
            {
                i++;
                continue;
            }
            if (R->m_pSound == Line)
                bDropped = 1;
            if (!R->m_bPlaying && !R->m_bWaitToFinish)
                RemoveVoice(i);
            else
                i++;
        }
        break;
    default:
        break;
    }
    if (bDropped)
    {
        // The new record has not joined the queue yet, so nobody else would free it.
        delete New;
        return;
    }
    // A Low line never starts here; it joins the queue and waits for the frame's update.
    const UBOOL bStartNow = (Priority >= VP_Medium && Priority <= VP_Critical) || (Priority == VP_Normal && !bBlocked);
    if (bStartNow)
    {
        if (Priority == VP_Normal && Speaker && bStandalone)
        {
            FSpeakingParms Parms{HudPosition(Speaker), 1};
            SendKvEvent(PlayerHUD, ENGINE_SetTeamMemberSpeaking, &Parms);
        }
        StartVoice(New);
    }
    // Playing lines are queued too, so that the update can notice their end and later requests can
    // weigh them.
    m_aSoundPriority.AddItem(New);
}

/*-----------------------------------------------------------------------------
	The frame's update.
-----------------------------------------------------------------------------*/

void AKvPlayerController::PlayVoicesPriority()
{
    UAudioSubsystem* Audio = QueueAudio(this);
    if (!Audio)
        return;
    // Finished lines leave first; otherwise they would still count as playing below and hold back
    // the waiting ones.
    for (INT i = m_aSoundPriority.Num() - 1; i >= 0; i--)
    {
        FstSoundPriority* R = m_aSoundPriority(i);
        AActor* Source = R->m_pSource ? R->m_pSource : Pawn ? (AActor*)Pawn : (AActor*)this;
        if (R->m_bPlaying && !Audio->SND_IsSoundPlaying(Source, R->m_pSound))
            RemoveVoice(i);
    }
    if (!m_aSoundPriority.Num())
        return;
    // The first priority that is busy or starts a line ends the walk: while a Critical line plays,
    // this update starts nothing of lower priority.
    for (INT P = VP_Critical; P >= VP_Low; P--)
        if (PlayPriority((EVoicesPriority)P) == 1)
            return;
}

// Starts at most one waiting line of this priority, the first in queue order that is due. Returns
// 1 if one was started or a playing one was met, else 0, which lets the caller try the next
// priority.
INT AKvPlayerController::PlayPriority(EVoicesPriority P)
{
    if (!XLevel)
        return 0;
    INT Busy = 0;
    FstSoundPriority* Remembered = nullptr;
    FstSoundPriority* Chosen = nullptr;
    for (INT i = 0; i < m_aSoundPriority.Num() && !Chosen;)
    {
        FstSoundPriority* R = m_aSoundPriority(i);
        if (R->m_ePriority != P)
        {
            i++;
            continue;
        }
        if (R->m_bPlaying)
        {
            Busy = 1;
            Remembered = R;
            i++;
            continue;
        }
        if (XLevel->TimeSeconds > R->m_fStartTime)
        {
            // A line that falls due after its speaker died is discarded unheard. The index stays,
            // as the removal has moved the next record into its place.
            AKvPawn* Speaker = TeamSpeaker(R->m_pSource);
            if (Speaker && !Speaker->IsAlive())
            {
                RemoveVoice(i);
                continue;
            }
            if (!Remembered || !Remembered->m_bPlaying)
                Chosen = R;
        }
        i++;
    }
    if (!Chosen)
        return Busy;
    if (Level && Level->NetMode == 0)
        if (AKvPawn* Speaker = TeamSpeaker(Chosen->m_pSource))
        {
            UAudioSubsystem* Audio = QueueAudio(this);
            // The cast cuts off any fraction of the duration, so 2.7 is sent as 2.
            FSpeakingParms Parms{HudPosition(Speaker), Audio ? (INT)Audio->GetDuration(Chosen->m_pSound) : 0};
            SendKvEvent(PlayerHUD, ENGINE_SetTeamMemberSpeaking, &Parms);
        }
    StartVoice(Chosen);
    return 1;
}

/*-----------------------------------------------------------------------------
	Natives.
-----------------------------------------------------------------------------*/

void AKvPlayerController::execPlayVoicesPriority(FFrame& Stack, void*)
{
    // The reads must follow the order of the script's parameters, and P_FINISH must close the list
    // before the call.
    P_GET_OBJECT(AKvSoundReplicationInfo, Source);
    P_GET_OBJECT(USound, Line);
    P_GET_BYTE(Slot);
    P_GET_BYTE(Priority);
    P_GET_UBOOL(bWaitToFinish);
    P_GET_FLOAT(Delay);
    P_FINISH;
    PlayVoicesPriority(Source, Line, Slot, Priority, bWaitToFinish, Delay);
}

void AKvPlayerController::execStopAllVoicesPriority(FFrame& Stack, void*)
{
    // Even without parameters the end of the list has to be consumed from the script code.
    P_FINISH;
    StopAllVoicesPriority();
}

void AKvPlayerController::execClientStopVoices(FFrame& Stack, void*)
{
    P_GET_OBJECT(USound, Line);
    P_FINISH;
    ClientStopVoices(Line);
}
