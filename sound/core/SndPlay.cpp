/*
 * Starts a sound by reserving a slot in a fixed table, calling the player that matches the
 * resource's type and storing the player's voice in the slot, whose handle goes to the caller.
 * Later calls turn the handle back into a slot, check its key and flags, and reach the right
 * player through a table of function rows indexed by type. A slot stays taken until a stop, a
 * failed update or a query that finds the sound over releases it. Loading works by request: a
 * handle is polled until it reports an end, and that last poll frees the request.
 */
#include "sound/core/SndPlay.h"

#include <cstring>

#include "sound/core/Snd3D.h"
#include "sound/core/SndComposite.h"
#include "sound/core/SndError.h"
#include "sound/core/SndHandle.h"
#include "sound/core/SndInit.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndResource.h"
#include "sound/render/SndTheme.h"
#include "sound/render/SndXdTool.h"

// A slot is taken while lSecurityKey holds C_SNDPLAY_KEY and free while SND_SLOT_FREE is set; the
// helpers below change the two together.
voice_description voice_snd[SND_PLAY_SLOTS];
// Result of the tool graph's init. Shutdown reads it, and closes the tool graph only when it is 1.
INT g_eInitSxd = 0;

namespace
{
// One row of player operations per resource type.
struct FPlayerRow
{
    // The last INT of the entries is the resource type. The wrappers below drop it, so the callers
    // can use one signature for all families.
    void (*pfnPause)(INT, INT);
    void (*pfnResume)(INT, INT);
    UBOOL (*pfnSetParam)(INT, _SoundParam*, _MultiLayerParam*, INT);
    void (*pfnStop)(INT, INT);
    SndReal (*pfnGetPos)(INT, INT);
    UBOOL (*pfnTestIsPlaying)(INT, INT);
};

// Rows of the families that take no type or no multilayer block.
template <void (*Pause)(INT), void (*Resume)(INT), UBOOL (*SetParam)(INT, _SoundParam*), void (*Stop)(INT),
          SndReal (*GetPos)(INT), UBOOL (*Test)(INT)>
constexpr FPlayerRow ToolRow()
{
    // The player functions are template arguments, so the lambdas capture nothing and convert to
    // plain function pointers. SetParam drops the multilayer block here.
    return {[](INT v, INT) { Pause(v); },
            [](INT v, INT) { Resume(v); },
            [](INT v, _SoundParam* p, _MultiLayerParam*, INT) { return SetParam(v, p); },
            [](INT v, INT) { Stop(v); },
            [](INT v, INT) { return GetPos(v); },
            [](INT v, INT) { return Test(v); }};
}
// Same wrapping as ToolRow, except that SetParam passes the multilayer block on to the player.
template <void (*Pause)(INT), void (*Resume)(INT), UBOOL (*SetParam)(INT, _SoundParam*, _MultiLayerParam*),
          void (*Stop)(INT), SndReal (*GetPos)(INT), UBOOL (*Test)(INT)>
constexpr FPlayerRow CompositeRow()
{
    return {[](INT v, INT) { Pause(v); },
            [](INT v, INT) { Resume(v); },
            [](INT v, _SoundParam* p, _MultiLayerParam* m, INT) { return SetParam(v, p, m); },
            [](INT v, INT) { Stop(v); },
            [](INT v, INT) { return GetPos(v); },
            [](INT v, INT) { return Test(v); }};
}

// Indexed directly by eType, so the position of a row is part of its meaning: moving one sends a
// resource to the wrong player. Empty rows hold null pointers and keep the later rows at their
// index.
const FPlayerRow a_fnFunc[16] = {
    {},
    ToolRow<SND_fn_vPauseSxd, SND_fn_vResumeSxd, SND_fn_bSetParamSxd, SND_fn_vStopSxd, SND_fn_rGetPosSxd,
            SND_fn_bTestIsPlayingSxd>(),
    {},
    {},
    CompositeRow<SND_fn_vPauseSeq, SND_fn_vResumeSeq, SND_fn_bSetParamSeq, SND_fn_vStopSeq, SND_fn_rGetPosSeq,
                 SND_fn_bTestIsPlayingSeq>(),
    {},
    {},
    {},
    CompositeRow<SND_fn_vPauseSwitch, SND_fn_vResumeSwitch, SND_fn_bSetParamSwitch, SND_fn_vStopSwitch,
                 SND_fn_rGetPosSwitch, SND_fn_bTestIsPlayingSwitch>(),
    {},
    CompositeRow<SND_fn_vPauseRandom, SND_fn_vResumeRandom, SND_fn_bSetParamRandom, SND_fn_vStopRandom,
                 SND_fn_rGetPosRandom, SND_fn_bTestIsPlayingRandom>(),
    {},
    CompositeRow<SND_fn_vPauseTheme, SND_fn_vResumeTheme, SND_fn_bSetParamTheme, SND_fn_vStopTheme,
                 SND_fn_rGetPosTheme, SND_fn_bTestIsPlayingTheme>(),
    ToolRow<SND_fn_vPauseMultiTrack, SND_fn_vResumeMultiTrack, SND_fn_bSetParamMultiTrack, SND_fn_vStopMultiTrack,
            SND_fn_rGetPosMultiTrack, SND_fn_bTestIsPlayingMultiTrack>(),
    CompositeRow<SND_fn_vPauseMultiLayer, SND_fn_vResumeMultiLayer, SND_fn_bSetParamMultiLayer,
                 SND_fn_vStopMultiLayer, SND_fn_rGetPosMultiLayer, SND_fn_bTestIsPlayingMultiLayer>(),
    ToolRow<SND_fn_vPauseSilence, SND_fn_vResumeSilence, SND_fn_bSetParamSilence, SND_fn_vStopSilence,
            SND_fn_rGetPosSilence, SND_fn_bTestIsPlayingSilence>(),
};

// Finds the row for a resource. Null means that no player can be called, and also covers a slot
// whose resource was taken away by an unload.
const FPlayerRow* RowOf(const _tdstBlockResourceMem* pRes)
{
    // The range test must come before the table is indexed. A type of 16 stops at the range test;
    // a type of 2 passes it but meets an empty row, recognised by its null pfnStop.
    if (!pRes || pRes->eType < 0 || pRes->eType >= 16 || !a_fnFunc[pRes->eType].pfnStop)
        return nullptr;
    return &a_fnFunc[pRes->eType];
}

// The slot a voice handle names; null for one outside the table.
voice_description* SlotOf(INT hVoice)
{
    // The handle is checked before it is turned into a pointer, and the pointer is compared with
    // the table before anything reads through it.
    if (!SndIsRecordHandle(hVoice))
        return nullptr;
    const uintptr_t At = reinterpret_cast<uintptr_t>(SndFromHandle<voice_description>(hVoice));
    const uintptr_t First = reinterpret_cast<uintptr_t>(&voice_snd[0]);
    // The address must be the exact start of a slot. With slots of S bytes, First + 2 * S is slot
    // 2, First + 2 * S + 4 leaves a remainder and is refused, and First + 256 * S is already past
    // the end.
    if (At < First || At >= First + sizeof(voice_snd) || (At - First) % sizeof(voice_description))
        return nullptr;
    return SndFromHandle<voice_description>(hVoice);
}

// A taken slot, asserted otherwise.
voice_description* TakenSlot(INT hVoice, const char* szMessage)
{
    // The key tells a taken slot from a free one, but has the same value for each play. A caller
    // must therefore drop its handle once a call has released the slot.
    voice_description* Slot = SlotOf(hVoice);
    if (!Slot || Slot->lSecurityKey != C_SNDPLAY_KEY)
    {
        // The null return still matters where the assertion lets execution continue: the public
        // calls test for it and leave without touching a slot.
        SND_ASSERT_MSG(false, szMessage);
        return nullptr;
    }
    return Slot;
}

// Puts the whole table in the free state: key 0, player voice -1, no resource. It stops nothing,
// so it belongs before the first play.
void pre_initSnd()
{
    for (voice_description& Slot : voice_snd)
        Slot = {SND_SLOT_FREE, 0, -1, nullptr, 0};
}

// Reserves the first free slot for a play that is about to start. The caller must finish with
// associe_snd, which either attaches a player voice or gives the slot back.
voice_description* pre_associe_snd()
{
    for (voice_description& Slot : voice_snd)
    {
        if (!(Slot.ucFlags & SND_SLOT_FREE))
            continue;
        // A free slot must have lost its key. If both marks are present, some path changed one
        // without the other.
        SND_ASSERT_MSG(Slot.lSecurityKey != C_SNDPLAY_KEY, "voice_snd[i].lSecurityKey!=C_SNDPLAY_KEY");
        Slot.lSecurityKey = C_SNDPLAY_KEY;
        // RESERVED means that the slot is taken but has no player voice yet. The voice calls test
        // for it and do not pass such a slot to a player. FREE is gone too, so a play started from
        // within a player gets another slot.
        Slot.ucFlags = SND_SLOT_ASSOCIATED | SND_SLOT_RESERVED;
        Slot.lPlayerVoice = -1;
        return &Slot;
    }
    // Reached when no slot carries the FREE flag, for instance with all 256 in use.
    SND_fn_vDisplayErrorEx(SND_ERR_NO_VOICE_SLOT, "No free voice slot.", 3);
    return nullptr;
}

// Releases a slot without calling its player, so a sound that must go silent has to be stopped
// first. bPaused is left alone because associe_snd resets it at the next use.
void desassocie_snd(voice_description* pSlot)
{
    SND_ASSERT_MSG(pSlot->lSecurityKey == C_SNDPLAY_KEY, "((voice_description*)voice)->lSecurityKey==C_SNDPLAY_KEY");
    // Key and flag change together; otherwise the next reservation of this slot would trip its
    // assertion.
    pSlot->lSecurityKey = 0;
    pSlot->ucFlags = SND_SLOT_FREE;
    pSlot->lPlayerVoice = -1;
    pSlot->pRes = nullptr;
}

// Second half of a play. A player voice of -1 means the player failed: the slot goes back and the
// caller gets the same -1.
INT associe_snd(voice_description* pSlot, INT lPlayerVoice, _tdstBlockResourceMem* pRes, bool bTransition)
{
    if (lPlayerVoice == -1)
    {
        desassocie_snd(pSlot);
        return -1;
    }
    pSlot->lPlayerVoice = lPlayerVoice;
    // The slot keeps the pointer and does not own the resource, so the record must outlive this
    // link.
    pSlot->pRes = pRes;
    // A plain assignment, so RESERVED disappears: 0x06 becomes 0x02 for a normal voice, or 0x0A
    // for a transition voice.
    pSlot->ucFlags = SND_SLOT_ASSOCIATED | (bTransition ? SND_SLOT_TRANSITION : 0);
    pSlot->bPaused = 0;
    return SndHandleOf(pSlot);
}

// The types that a transition voice can play. It reads pRes without a null test, so the callers
// check that first.
bool IsToolType(const _tdstBlockResourceMem* pRes)
{
    return pRes->eType == TYPE_SAMPLE || pRes->eType == TYPE_MULTITRACK || pRes->eType == TYPE_SILENCE;
}

struct FAsyncLoad
{
    // One pending load, addressed by a handle. pRes is the record to mark at the end; hLoad is the
    // tool graph's own handle, or -1 for types that are loaded at once and set bDone.
    _tdstBlockResourceMem* pRes;
    INT hLoad;
    UBOOL bDone;
};
} // namespace

/*-----------------------------------------------------------------------------
	Start and stop.
-----------------------------------------------------------------------------*/

INT SND_fn_eInitSnd(const _SND_tdstInitStruct* pInit)
{
    // The slots are reset before any player starts, and g_bInitDone is set last.
    pre_initSnd();
    g_eInitSxd = SND_fn_eInitSxd(pInit);
    // The tool graph receives the same default roll-off as the 3D code holds, so both start from
    // equal values.
    _RollOffParam RollOff;
    SND_fn_vGetDefaultRollOff(&RollOff);
    SND_fn_vSetDefaultRollOffSxd(&RollOff);
    SND_fn_vInitTheme();
    SND_fn_vInitMultiTrackSxd();
    SND_fn_vInitSeq();
    g_bInitDone = 1;
    // The caller gets the tool graph's result unchanged and has to check it, as the steps above do
    // not depend on it.
    return g_eInitSxd;
}

void SND_fn_vDesInitSnd()
{
    // Shuts down in the reverse order of SND_fn_eInitSnd, with the tool graph last.
    SND_fn_vDesInitSeq();
    SND_fn_vDesInitMultiTrackSxd();
    SND_fn_vDesInitTheme();
    if (g_eInitSxd == 1)
        SND_fn_vDesInitSxd();
    g_eInitSxd = 0;
    g_bInitDone = 0;
}

INT SndPlaySlotsInUse()
{
    // Counts by key rather than by flags, so slots that are reserved or detached by an unload are
    // included. The comparison adds 0 or 1.
    INT Count = 0;
    for (const voice_description& Slot : voice_snd)
        Count += Slot.lSecurityKey == C_SNDPLAY_KEY;
    return Count;
}

/*-----------------------------------------------------------------------------
	Voices.
-----------------------------------------------------------------------------*/

INT SND_fn_lPlaySnd(_tdstBlockResourceMem* pRes, INT lChannelVoice, _SoundParam* pPar, INT lPrio,
                    _MultiLayerParam* pML)
{
    // Checked before a slot is reserved, so this failure has nothing to give back. A null resource
    // is reported with id 0.
    if (!pRes || !pRes->bIsLoaded)
    {
        SND_fn_vDisplayErrorf(SND_ERR_REQUEST, 3, "The sound resource 0x%x is not loaded.", pRes ? pRes->ulId : 0u);
        return -1;
    }
    // The slot is taken before the player starts. With a full table the play fails here, and no
    // sound starts without a handle to stop it.
    voice_description* Slot = pre_associe_snd();
    if (!Slot)
        return -1;
    INT Voice = -1;
    // The players need different context: switch and random take both the channel voice and the
    // multilayer block, theme takes the channel voice alone, multilayer takes the block alone, and
    // the others take neither.
    switch (pRes->eType)
    {
    case TYPE_SAMPLE:
        Voice = SND_fn_lPlaySxd(pRes, pPar, lPrio);
        break;
    case TYPE_SEQUENCE:
        Voice = SND_fn_lPlaySeq(pRes, pPar, lPrio);
        break;
    case TYPE_SWITCH:
        Voice = SND_fn_lPlaySwitch(lChannelVoice, pRes, pPar, lPrio, pML);
        break;
    case TYPE_RANDOM:
        Voice = SND_fn_lPlayRandom(lChannelVoice, pRes, pPar, lPrio, pML);
        break;
    case TYPE_THEME:
        Voice = SND_fn_lPlayTheme(lChannelVoice, pRes, pPar, lPrio);
        break;
    case TYPE_MULTITRACK:
        Voice = SND_fn_lPlayMultiTrackSxd(pRes, pPar, lPrio);
        break;
    case TYPE_SILENCE:
        Voice = SND_fn_lPlaySilence(pRes, pPar, lPrio);
        break;
    case TYPE_MULTILAYER:
        Voice = SND_fn_lPlayMultiLayer(pRes, pPar, lPrio, pML);
        break;
    default:
        // Voice is still -1 here, so associe_snd releases the reserved slot and the play returns
        // -1.
        SND_fn_vDisplayError(SND_ERR_NO_PLAYER, "Resource type has no player.");
    }
    return associe_snd(Slot, Voice, pRes, false);
}

// Passes new parameters to the player. A 0 result also means that a taken slot has been released,
// so the handle is finished.
UBOOL SND_fn_bSetParamSnd(INT hVoice, _SoundParam* pPar, _MultiLayerParam* pML)
{
    voice_description* Slot = TakenSlot(hVoice, "Invalid voice.");
    if (!Slot)
        return 0;
    const FPlayerRow* Row = RowOf(Slot->pRes);
    // Attached means associated and past the reservation, the state in which lPlayerVoice belongs
    // to a player.
    const bool Attached = (Slot->ucFlags & SND_SLOT_ASSOCIATED) && !(Slot->ucFlags & SND_SLOT_RESERVED);
    // The order of the tests matters: a non-null Row proves that pRes is not null, so its type can
    // be read in the call.
    if (!Attached || !Row || !Row->pfnSetParam(Slot->lPlayerVoice, pPar, pML, Slot->pRes->eType))
    {
        desassocie_snd(Slot);
        return 0;
    }
    return 1;
}

// More than a query: when the player reports the end, the slot is released. A sound that runs out
// by itself keeps its slot until a call like this one notices, so owners should keep polling.
UBOOL SND_fn_bTestIsPlayingSnd(INT hVoice)
{
    voice_description* Slot = TakenSlot(hVoice, "Invalid voice.");
    if (!Slot)
        return 0;
    const FPlayerRow* Row = RowOf(Slot->pRes);
    const bool Attached = (Slot->ucFlags & SND_SLOT_ASSOCIATED) && !(Slot->ucFlags & SND_SLOT_RESERVED);
    // A slot detached by SND_fn_vStopBeforeUnLoadResSnd also ends here: it is not attached and has
    // no row, so the answer is 0 and the slot becomes free.
    if (!Attached || !Row || !Row->pfnTestIsPlaying(Slot->lPlayerVoice, Slot->pRes->eType))
    {
        desassocie_snd(Slot);
        return 0;
    }
    return 1;
}

void SND_fn_vStopSnd(INT hVoice)
{
    voice_description* Slot = TakenSlot(hVoice, "Invalid voice.");
    if (!Slot)
        return;
    const FPlayerRow* Row = RowOf(Slot->pRes);
    // The player is stopped before the release, which wipes the voice and resource needed for the
    // call. A slot without a player skips this step but is still released.
    if ((Slot->ucFlags & SND_SLOT_ASSOCIATED) && !(Slot->ucFlags & SND_SLOT_RESERVED) && Row)
        Row->pfnStop(Slot->lPlayerVoice, Slot->pRes->eType);
    desassocie_snd(Slot);
}

void SND_fn_vPauseSnd(INT hVoice)
{
    voice_description* Slot = TakenSlot(hVoice, "Invalid voice.");
    if (!Slot)
        return;
    // The paused mark is set even if no player can be called. Pausing does not release the slot.
    Slot->bPaused = 1;
    const FPlayerRow* Row = RowOf(Slot->pRes);
    if ((Slot->ucFlags & SND_SLOT_ASSOCIATED) && !(Slot->ucFlags & SND_SLOT_RESERVED) && Row)
        Row->pfnPause(Slot->lPlayerVoice, Slot->pRes->eType);
}

void SND_fn_vResumeSnd(INT hVoice)
{
    voice_description* Slot = TakenSlot(hVoice, "Invalid voice.");
    if (!Slot)
        return;
    // Mirror of the pause: the mark is cleared first, then the player is told if the slot is
    // attached.
    Slot->bPaused = 0;
    const FPlayerRow* Row = RowOf(Slot->pRes);
    if ((Slot->ucFlags & SND_SLOT_ASSOCIATED) && !(Slot->ucFlags & SND_SLOT_RESERVED) && Row)
        Row->pfnResume(Slot->lPlayerVoice, Slot->pRes->eType);
}

// A pure query: unlike SND_fn_bTestIsPlayingSnd it leaves the slot taken, and answers
// SND_TOOL_POS_NONE when there is no player to ask.
SndReal SND_fn_rGetPosSnd(INT hVoice)
{
    voice_description* Slot = TakenSlot(hVoice, "Invalid voice.");
    if (!Slot)
        return SND_TOOL_POS_NONE;
    const FPlayerRow* Row = RowOf(Slot->pRes);
    if (!(Slot->ucFlags & SND_SLOT_ASSOCIATED) || (Slot->ucFlags & SND_SLOT_RESERVED) || !Row)
        return SND_TOOL_POS_NONE;
    return Row->pfnGetPos(Slot->lPlayerVoice, Slot->pRes->eType);
}

SndReal SND_fn_rGetLengthSnd(const _tdstBlockResourceMem* pRes)
{
    // Works on the resource alone, with no voice needed. A null resource counts as type 0 and
    // shares the error path of the types without a length.
    switch (pRes ? pRes->eType : 0)
    {
    case TYPE_SAMPLE:
        return SND_fn_rGetLengthSxd(pRes);
    case TYPE_SEQUENCE:
        return SND_fn_rGetLengthSeq(pRes);
    case TYPE_SWITCH:
        return SND_fn_rGetLengthSwitch(pRes);
    case TYPE_RANDOM:
        return SND_fn_rGetLengthRandom(pRes);
    case TYPE_THEME:
        return SND_fn_rGetLengthTheme(pRes);
    case TYPE_MULTITRACK:
        return SND_fn_rGetLengthMultiTrack(pRes);
    case TYPE_MULTILAYER:
        return SND_fn_rGetLengthMultiLayer(pRes);
    case TYPE_SILENCE:
        return SND_fn_rGetLengthSilence(pRes);
    default:
        SND_fn_vDisplayError(SND_ERR_NO_PLAYER, "Resource type has no length.");
        return SND_TOOL_POS_NONE;
    }
}

/*-----------------------------------------------------------------------------
	Resource queries.
-----------------------------------------------------------------------------*/

UBOOL SND_fn_bIsResourceLoadedSnd(const _tdstBlockResourceMem* pRes)
{
    // A null resource is reported and then counts as not loaded, so callers may use the result
    // directly.
    if (!pRes)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid ressource.");
        return 0;
    }
    return pRes->bIsLoaded != 0;
}

UBOOL SND_fn_bIsResourceLoopingSnd(const _tdstBlockResourceMem* pRes)
{
    if (!pRes)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid resource.");
        return 0;
    }
    // Looping is defined here for the tool types only. Silence answers 0, while the composite
    // types are a caller error and hit the assertion.
    switch (pRes->eType)
    {
    case TYPE_SAMPLE:
        return SND_fn_bIsResourceLoopingSxd(pRes);
    case TYPE_MULTITRACK:
        return SND_fn_bIsResourceLoopingMultiTrack(pRes);
    case TYPE_SILENCE:
        return 0;
    default:
        SND_ASSERT_MSG(false, "Invalid resource type.");
        return 0;
    }
}

_WORD SND_fn_uwGetResourceNbChannel(const _tdstBlockResourceMem* pRes)
{
    // A sample's count comes from its record, a multitrack's from its own function. For other
    // types and null the answer is 0 with an error.
    if (pRes && pRes->eType == TYPE_SAMPLE)
        return (_WORD)SndResNbChannels(pRes);
    if (pRes && pRes->eType == TYPE_MULTITRACK)
        return SND_fn_uwGetResourceNbChannelMultiTrack(pRes);
    SND_fn_vDisplayError(SND_ERR_REQUEST, "This function can only be called for a Sample or a MultiTrack resource.");
    return 0;
}

UBOOL SND_fn_bIsResourceStreamedSnd(const _tdstBlockResourceMem* pRes)
{
    // Unlike the channel count, this raises no error for other types or null: they simply count as
    // not streamed.
    if (pRes && pRes->eType == TYPE_SAMPLE)
        return pRes->uRes.stSample.stSource.bStream != 0;
    if (pRes && pRes->eType == TYPE_MULTITRACK)
        return pRes->uRes.stMultiTrack.stSource.bStream != 0;
    return 0;
}

/*-----------------------------------------------------------------------------
	Loading.
-----------------------------------------------------------------------------*/

namespace
{
// Loads the types that finish within the call. Samples are handled by the asynchronous entry
// before this point and have no case here.
UBOOL fn_bLoadResBinarySnd(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase,
                           DWORD ulBaseSize)
{
    DWORD Type;
    // The type is at bytes 4 to 7 of the disk record. Copying the bytes avoids reading a DWORD
    // through a pointer that may not be aligned for it.
    std::memcpy(&Type, pDisk->aucBytes + 4, 4);
    pMem->eType = (INT)Type;
    UBOOL Loaded = 0;
    switch (pMem->eType)
    {
    case TYPE_SILENCE:
        Loaded = SND_fn_bLoadResBinarySilence(pDisk, pMem);
        break;
    case TYPE_SEQUENCE:
        Loaded = SND_fn_bLoadResBinarySeq(pDisk, pMem, pBase, ulBaseSize);
        break;
    case TYPE_MULTILAYER:
        Loaded = SND_fn_bLoadResBinaryMultiLayer(pDisk, pMem, pBase, ulBaseSize);
        break;
    case TYPE_MULTITRACK:
    {
        // The track table is read through the pointer the loader makes: one
        // outside the extra data fails the load, as for the composites.
        DWORD Offset, Count;
        std::memcpy(&Offset, pDisk->aucBytes + 12, 4);
        std::memcpy(&Count, pDisk->aucBytes + 32, 4);
        // The table check comes first in the condition, so the loader does not run on a table
        // outside the extra data. A count of 0 needs no table and skips the check.
        Loaded = (Count == 0 || SndTableInExtra<const _tdstMTTrackInfo>(pBase, ulBaseSize, Offset, Count)) &&
                 SND_fn_bLoadResBinaryMultiTrack(pDisk, pMem, pBase);
        break;
    }
    case TYPE_RANDOM:
        Loaded = SND_fn_bLoadResBinaryRandom(pDisk, pMem, pBase, ulBaseSize);
        break;
    case TYPE_THEME:
        Loaded = SND_fn_bLoadResBinaryTheme(pDisk, pMem, pBase, ulBaseSize);
        break;
    case TYPE_SWITCH:
        Loaded = SND_fn_bLoadResBinarySwitch(pDisk, pMem, pBase, ulBaseSize);
        break;
    default:
        SND_fn_vDisplayError(SND_ERR_NO_PLAYER, "Resource type has no loader.");
    }
    // Written on failure too. The record then keeps its type but is marked as not loaded, which
    // makes SND_fn_lPlaySnd refuse it.
    pMem->bIsLoaded = Loaded;
    return Loaded;
}
} // namespace

INT SND_fn_hASyncLoadResBinarySnd(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pName,
                                  char* pBase, DWORD ulBaseSize)
{
    // Despite the common interface, only samples load in the background. Other types are complete
    // when this returns, and the request just carries the result to the first poll.
    FAsyncLoad* Request = SndNewRecord<FAsyncLoad>();
    if (!Request)
    {
        SND_fn_vDisplayErrorEx(SND_ERR_OUT_OF_MEMORY, "Problem while Allocating memory.", 3);
        return -1;
    }
    Request->pRes = pMem;
    Request->hLoad = -1;
    DWORD Type;
    std::memcpy(&Type, pDisk->aucBytes + 4, 4);
    if (Type == TYPE_SAMPLE)
    {
        Request->hLoad = SND_fn_hASyncLoadResBinarySxd(pDisk, pMem, pName, pBase);
        if (Request->hLoad == -1)
        {
            // A failed start frees the request at once, so -1 leaves nothing to poll.
            SND_fn_vFreeSnd(Request);
            return -1;
        }
    }
    else if (!fn_bLoadResBinarySnd(pDisk, pMem, pBase, ulBaseSize))
    {
        SND_fn_vFreeSnd(Request);
        return -1;
    }
    else
        Request->bDone = 1;
    // The caller owns this handle and has to poll it to the end, since the final poll is what
    // frees the request.
    return SndHandleOf(Request);
}

INT SND_fn_eTestASyncLoadResBinarySnd(INT hRequest)
{
    if (!SndIsRecordHandle(hRequest))
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "Invalid asynchronous resource loading handle.");
        return 0;
    }
    FAsyncLoad* Request = SndFromHandle<FAsyncLoad>(hRequest);
    // Loaded during the request call: the first poll answers 3 and the handle is spent.
    if (Request->bDone)
    {
        SND_fn_vFreeSnd(Request);
        return 3;
    }
    const INT Status = SND_fn_eTestAsyncLoadResBinarySxd(Request->hLoad);
    // Still running, so the request survives and the same handle can be polled again.
    if (Status == 2)
        return 2;
    // A sample becomes playable here, and only with status 3. With any final status the request is
    // freed, so the handle must not be polled again.
    Request->pRes->bIsLoaded = Status == 3;
    SND_fn_vFreeSnd(Request);
    return Status;
}

UBOOL SND_fn_bLoadResBinarySnd(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pName, char* pBase,
                               DWORD ulBaseSize)
{
    const INT Request = SND_fn_hASyncLoadResBinarySnd(pDisk, pMem, pName, pBase, ulBaseSize);
    if (Request == -1)
        return 0;
    INT Status;
    // Blocks the calling thread without a pause between polls. The loop stops at the first answer
    // other than 2, which is also the poll that frees the request.
    while ((Status = SND_fn_eTestASyncLoadResBinarySnd(Request)) == 2)
    {
    }
    return Status == 3;
}

void SND_fn_vUnLoadResBinarySnd(_tdstBlockResourceMem* pMem)
{
    // The tool graph holds data for samples and multitracks only; the other types just lose their
    // marks. The type must still be set during this call, so it is cleared afterwards.
    if (pMem->eType == TYPE_SAMPLE || pMem->eType == TYPE_MULTITRACK)
        SND_fn_vUnLoadResBinarySxd(pMem);
    pMem->bIsLoaded = 0;
    // Type 0 has an empty row, so RowOf finds no player for an unloaded record.
    pMem->eType = 0;
}

void SND_fn_vStopBeforeUnLoadResSnd(const _tdstBlockResourceMem* pRes)
{
    // Without an initialised sound layer there are no voices to stop.
    if (!g_bInitDone)
        return;
    for (voice_description& Slot : voice_snd)
    {
        // Reserved slots have no player voice yet, and transition voices are left to their own
        // calls.
        if (Slot.lSecurityKey != C_SNDPLAY_KEY || Slot.pRes != pRes || (Slot.ucFlags & SND_SLOT_TRANSITION) ||
            !(Slot.ucFlags & SND_SLOT_ASSOCIATED) || (Slot.ucFlags & SND_SLOT_RESERVED))
            continue;
        SND_fn_vDisplayErrorf(SND_ERR_REQUEST, 0,
                              "WARNING: Resource 0x%x needed to be stopped because a load needs to be done. The "
                              "gamedata should be modified so that never happens again.",
                              pRes->ulId);
        if (const FPlayerRow* Row = RowOf(Slot.pRes))
            Row->pfnStop(Slot.lPlayerVoice, Slot.pRes->eType);
        // Only the association goes; the key stays. Flags of 0x02 become 0x00, which is not FREE,
        // so no new play can take the slot while its owner still holds the handle. The owner's
        // next test or stop releases it.
        Slot.ucFlags &= (BYTE)~SND_SLOT_ASSOCIATED;
        // The resource's memory goes with the unload: the slot keeps no
        // pointer to it (its owner finds it not playing).
        Slot.pRes = nullptr;
    }
}

/*-----------------------------------------------------------------------------
	Transition voices.
-----------------------------------------------------------------------------*/

INT SND_fn_lPlayTransitionSnd(_tdstBlockResourceMem* pFirst, _tdstBlockResourceMem* pNext, _SoundParam* pPar,
                              INT lPrio, INT lExtra)
{
    if (!pFirst || !pFirst->bIsLoaded)
    {
        SND_fn_vDisplayErrorf(SND_ERR_REQUEST, 0, "Play fails, first resource 0x%x of transition voice is not loaded.",
                              pFirst ? pFirst->ulId : 0u);
        return -1;
    }
    // The next resource is optional, but if given it must be loaded as well.
    if (pNext && !pNext->bIsLoaded)
    {
        SND_fn_vDisplayErrorf(SND_ERR_REQUEST, 0, "Play fails, next resource 0x%x of transition voice is not loaded.",
                              pNext->ulId);
        return -1;
    }
    voice_description* Slot = pre_associe_snd();
    if (!Slot)
        return -1;
    INT Voice = -1;
    if (IsToolType(pFirst))
        Voice = SND_fn_lPlayTransitionExSxd(pFirst, pNext, pPar, lPrio, lExtra);
    else
        SND_fn_vDisplayError(SND_ERR_NO_PLAYER, "Transition voices play Sample, MultiTrack or Silence resources.");
    // The slot records the first resource and gets the TRANSITION flag. For a type without a
    // transition player, Voice is still -1 and the slot is released.
    return associe_snd(Slot, Voice, pFirst, true);
}

namespace
{
// Common entry check of the transition calls. Null covers both a bad handle and a slot without a
// player voice; it does not release the slot.
voice_description* TransitionSlot(INT hVoice)
{
    voice_description* Slot = TakenSlot(hVoice, "Invalid voice.");
    if (!Slot)
        return nullptr;
    SND_ASSERT(Slot->pRes && IsToolType(Slot->pRes));
    if ((Slot->ucFlags & SND_SLOT_RESERVED) || !(Slot->ucFlags & SND_SLOT_ASSOCIATED))
        return nullptr;
    return Slot;
}
} // namespace

UBOOL SND_fn_bSetParamTransitionSnd(INT hVoice, _SoundParam* pPar)
{
    voice_description* Slot = TransitionSlot(hVoice);
    if (!Slot || !SND_fn_bSetParamTransitionSxd(Slot->lPlayerVoice, pPar))
    {
        // TransitionSlot can return null for a slot that is still taken, so the handle is looked
        // up again. SlotOf is used because it does not assert, and the key test keeps a free slot
        // from being released twice.
        if (SlotOf(hVoice) && SlotOf(hVoice)->lSecurityKey == C_SNDPLAY_KEY)
            desassocie_snd(SlotOf(hVoice));
        return 0;
    }
    return 1;
}

UBOOL SND_fn_bSetNextTransitionSnd(INT hVoice, _tdstBlockResourceMem* pNext)
{
    voice_description* Slot = TransitionSlot(hVoice);
    if (!Slot)
        return 0;
    if (!IsToolType(Slot->pRes))
    {
        SND_fn_vDisplayError(SND_ERR_NO_PLAYER, "Transition voices play Sample, MultiTrack or Silence resources.");
        return 0;
    }
    // No next resource is refused quietly, and the current one stays in place.
    if (!pNext)
        return 0;
    if (Slot->pRes->eType == TYPE_MULTITRACK && pNext->eType == TYPE_MULTITRACK &&
        Slot->pRes->uRes.stMultiTrack.lChannel != pNext->uRes.stMultiTrack.lChannel)
        SND_fn_vDisplayErrorf(SND_ERR_REQUEST, 0,
                              "SetNextTransition fails, next resource 0x%x does not have the same Multitrack Channel "
                              "than the current one.",
                              pNext->ulId);
    if (!pNext->bIsLoaded)
    {
        SND_fn_vDisplayErrorf(SND_ERR_REQUEST, 0, "SetNextTransition fails, next resource 0x%x is not loaded.",
                              pNext->ulId);
        return 0;
    }
    const UBOOL Result = SND_fn_bSetNextTransitionSxd(Slot->lPlayerVoice, pNext);
    // Later transition calls check the type of the slot's resource, so the slot has to follow the
    // change.
    Slot->pRes = pNext;
    return Result;
}

void SND_fn_vStopTransitionSnd(INT hVoice)
{
    voice_description* Slot = TakenSlot(hVoice, "Invalid voice.");
    if (!Slot)
        return;
    // TakenSlot is used instead of TransitionSlot so that a slot without a player voice is still
    // released below.
    if ((Slot->ucFlags & SND_SLOT_ASSOCIATED) && !(Slot->ucFlags & SND_SLOT_RESERVED))
        SND_fn_vStopTransitionSxd(Slot->lPlayerVoice);
    desassocie_snd(Slot);
}

void SND_fn_vPauseTransitionSnd(INT hVoice)
{
    if (voice_description* Slot = TransitionSlot(hVoice))
    {
        // Unlike SND_fn_vPauseSnd, the mark changes only when the slot has a player voice.
        Slot->bPaused = 1;
        SND_fn_vPauseTransitionSxd(Slot->lPlayerVoice);
    }
}

void SND_fn_vResumeTransitionSnd(INT hVoice)
{
    if (voice_description* Slot = TransitionSlot(hVoice))
    {
        Slot->bPaused = 0;
        SND_fn_vResumeTransitionSxd(Slot->lPlayerVoice);
    }
}

SndReal SND_fn_rGetPosTransitionSnd(INT hVoice)
{
    voice_description* Slot = TransitionSlot(hVoice);
    return Slot ? SND_fn_rGetPosTransitionSxd(Slot->lPlayerVoice) : SND_TOOL_POS_NONE;
}

/*-----------------------------------------------------------------------------
	Forwarders.
-----------------------------------------------------------------------------*/

void SND_fn_vSynchroSnd()
{
    // The calls from here on touch no voice slot and keep no state here; the tool graph holds the
    // settings.
    SND_fn_vSynchroSxd();
}

void SND_fn_vSetEffectSnd(INT lEffect)
{
    SND_fn_vSetEffectSxd(lEffect);
}

INT SND_fn_lCreateMicroSnd(const _MicroParam* pParam)
{
    // The handle is the tool graph's own and does not name a voice slot, so it must not be given
    // to the voice calls.
    return SND_fn_lCreateMicroSxd(pParam);
}

void SND_fn_vDestroyMicroSnd(INT hMicro)
{
    SND_fn_vDestroyMicroSxd(hMicro);
}

void SND_fn_vSetMicroParamSnd(INT hMicro, const _MicroParam* pParam)
{
    SND_fn_vSetMicroParamSxd(hMicro, pParam);
}

UBOOL SND_bSetAudioModeSnd(INT eMode)
{
    return SND_bSetAudioModeSxd(eMode);
}

INT SND_tdeGetAudioModeSnd()
{
    return SND_bGetAudioModeSxd();
}

void SND_fn_vChangeTrackVolumeSnd(SndReal rVol, SndReal rDuration, INT eFade, INT lTrack, INT lChannel)
{
    SND_fn_vChangeTrackVolumeSxd(rVol, rDuration, eFade, lTrack, lChannel);
}

void SND_fn_vStartIndexFadeSnd(SndReal rVol, SndReal rDuration, INT eFade, INT lTrack, INT lChannel)
{
    SND_fn_vStartIndexFadeSxd(rVol, rDuration, eFade, lTrack, lChannel);
}

void SND_fn_vSetImminentCallbackTransitionSnd(void (*pfn)(int))
{
    SND_fn_vSetImminentCallbackTransitionSxd(pfn);
}

void SND_fn_vSetEffectiveCallbackTransitionSnd(void (*pfn)(int))
{
    SND_fn_vSetEffectiveCallbackTransitionSxd(pfn);
}

void SND_fn_vSetDefaultRollOffSnd(const _RollOffParam* pRollOff)
{
    // The default roll-off is held in two places, the 3D code and the tool graph. Both are set
    // here, as in SND_fn_eInitSnd, so that they agree.
    SND_fn_vSetDefaultRollOff(pRollOff);
    SND_fn_vSetDefaultRollOffSxd(pRollOff);
}
