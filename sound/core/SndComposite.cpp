/*
 * Starts, updates, polls and stops sounds that are built from other sounds. A loader checks the
 * raw record and its tables, then rewrites the resource references in place; a play function
 * allocates a voice record, starts elements through SND_fn_lPlaySnd and returns the record as a
 * handle. A voice moves on when its set-param or is-playing function is called, so callers have to
 * keep polling. When those functions find the voice finished they free the record and return 0,
 * and the handle is dead from then on, as it is after a stop. The random history sits in the
 * resource and is shared by its voices, while sequence voices are also linked in a global list.
 */
#include "sound/core/SndComposite.h"

#include <cstring>

#include "sound/core/SndEngineConf.h"
#include "sound/core/SndError.h"
#include "sound/core/SndHandle.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndMicro.h"
#include "sound/core/SndPlay.h"
#include "sound/core/SndReal.h"
#include "sound/core/SndResource.h"
#include "sound/core/SndVolume.h"
#include "sound/render/SndTimer.h"

namespace
{
// n counts 32-bit words, not bytes: word 5 is read from bytes 20 to 23. The copy through memcpy
// keeps the read valid whatever the alignment of the byte array.
DWORD DiskWord(const _tdstBlockResourceDisk* pDisk, INT n)
{
    DWORD Word;
    std::memcpy(&Word, pDisk->aucBytes + n * 4, 4);
    return Word;
}

// Words 0, 1 and 5 mean the same for the four kinds; word 3 is their table offset and the words
// from 6 on differ by kind. The loaders call this after their checks, so a failed load leaves pMem
// untouched.
void ConvertCommon(const _tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem)
{
    pMem->ulId = DiskWord(pDisk, 0);
    pMem->eType = (INT)DiskWord(pDisk, 1);
    pMem->rVolume = (SndReal)DiskWord(pDisk, 5);
}


// The parameters an element plays with: the composite's volume offset added.
_SoundParam WithOffset(const _SoundParam* pPar, SndReal rOffset)
{
    // Zeroed first, so a null pPar gives neutral fields with the offset as the volume. The result
    // is a copy: the caller's parameters stay as they were, and the offset can't pile up over
    // repeated updates.
    _SoundParam P = {};
    if (pPar)
        SND_fn_vCopySoundParam(&P, pPar);
    P.rVolume = SndAddDb(P.rVolume, rOffset);
    return P;
}

// Turns a player voice back into its record, or null when the handle is not a record handle. The
// kind of record is not checked here, so T has to be the type that the matching play function
// allocated.
template <typename T> T* VoiceRecord(INT hVoice)
{
    return SndIsRecordHandle(hVoice) ? SndFromHandle<T>(hVoice) : nullptr;
}

// Random and switch voices play one element at a time, or nothing (silent):
// the operations they share.
template <typename T> bool ElementPlays(const T* pVoice)
{
    return pVoice && !pVoice->bSilent && pVoice->hElement != -1;
}

// Polls the element and cleans up behind it. A silent voice has no element to wait for, so its
// first poll frees it and returns 0. After a 0 the handle must not be used again.
template <typename T> UBOOL TestElementVoice(INT hVoice)
{
    T* Voice = VoiceRecord<T>(hVoice);
    if (!Voice)
        return 0;
    if (!ElementPlays(Voice) || !SND_fn_bTestIsPlayingSnd(Voice->hElement))
    {
        SND_fn_vFreeSnd(Voice);
        return 0;
    }
    return 1;
}

// The element is stopped before the record is freed, because the record holds the one copy of its
// handle. A silent voice just loses its record.
template <typename T> void StopElementVoice(INT hVoice)
{
    T* Voice = VoiceRecord<T>(hVoice);
    if (!Voice)
        return;
    if (ElementPlays(Voice))
        SND_fn_vStopSnd(Voice->hElement);
    SND_fn_vFreeSnd(Voice);
}

template <typename T> void PauseElementVoice(INT hVoice)
{
    T* Voice = VoiceRecord<T>(hVoice);
    if (ElementPlays(Voice))
        SND_fn_vPauseSnd(Voice->hElement);
}

template <typename T> void ResumeElementVoice(INT hVoice)
{
    T* Voice = VoiceRecord<T>(hVoice);
    if (ElementPlays(Voice))
        SND_fn_vResumeSnd(Voice->hElement);
}

// The position is that of the element itself; a silent or unknown voice has none.
template <typename T> SndReal GetPosElementVoice(INT hVoice)
{
    T* Voice = VoiceRecord<T>(hVoice);
    return ElementPlays(Voice) ? SND_fn_rGetPosSnd(Voice->hElement) : SND_TOOL_POS_NONE;
}
} // namespace

// The result fits the 32-bit word that held the reference, which lets the loaders overwrite their
// tables in place. SndResAt turns it back into a pointer at play time.
DWORD SndResolveResourceReference(DWORD ulReference)
{
    const void* Res = SND_fn_pGetBinRes((INT)ulReference);
    return Res ? PtrToAddr32(Res) : 0;
}

/*-----------------------------------------------------------------------------
	Loaders.
-----------------------------------------------------------------------------*/

UBOOL SND_fn_bLoadResBinaryRandom(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase,
                                  DWORD ulBaseSize)
{
    // The table is used where it lies in the extra data, not copied, so that block has to live as
    // long as the resource.
    const DWORD Count = DiskWord(pDisk, 6);
    _tdstRandomElement* Table = SndTableInExtra<_tdstRandomElement>(pBase, ulBaseSize, DiskWord(pDisk, 3), Count);
    if (!Table)
        return 0;
    // References become addresses in place. Running a loader twice over the same block would take
    // the addresses for references.
    for (DWORD i = 0; i < Count; i++)
        Table[i].ulRes = SndResolveResourceReference(Table[i].ulRes);
    ConvertCommon(pDisk, pMem);
    _tdstRandomResMem& R = pMem->uRes.stRandom;
    R.ulNbElements = Count;
    R.rProbaNothing = (SndReal)DiskWord(pDisk, 7);
    R.bNothingMayRepeat = (INT)DiskWord(pDisk, 8);
    // The history starts out invalid, so no earlier choice is on record for the first draw. It
    // belongs to the resource: two voices of one random resource steer each other's choices.
    R.lLastResult = SND_C_INVALID_VALUE;
    R.lLastElement = SND_C_INVALID_VALUE;
    R.pElements = Table;
    R.ulNbElementsTable = Count;
    return 1;
}

UBOOL SND_fn_bLoadResBinarySwitch(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase,
                                  DWORD ulBaseSize)
{
    const DWORD Count = DiskWord(pDisk, 6);
    _tdstSwitchResElement* Table = SndTableInExtra<_tdstSwitchResElement>(pBase, ulBaseSize, DiskWord(pDisk, 3), Count);
    if (!Table)
        return 0;
    for (DWORD i = 0; i < Count; i++)
        Table[i].ulRes = SndResolveResourceReference(Table[i].ulRes);
    ConvertCommon(pDisk, pMem);
    _tdstSwitchResMem& S = pMem->uRes.stSwitch;
    S.pElements = Table;
    S.ulNbElements = Count;
    S.ulNbElementsTable = Count;
    S.lTypeSwitch = (INT)DiskWord(pDisk, 7);
    S.lDefaultValue = (INT)DiskWord(pDisk, 8);
    // Bit 0 alone decides: a word of 3 gives 1, a word of 2 gives 0.
    S.bDynamic = (INT)(DiskWord(pDisk, 9) & 1);
    return 1;
}

UBOOL SND_fn_bLoadResBinarySeq(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase,
                               DWORD ulBaseSize)
{
    const DWORD Count = DiskWord(pDisk, 10);
    DWORD* Table = SndTableInExtra<DWORD>(pBase, ulBaseSize, DiskWord(pDisk, 3), Count);
    if (!Table)
        return 0;
    // Read and checked before any entry is resolved, so a refused sequence leaves its table as it
    // was. With End below Count, the later sum ulEndLoop + 1 can't wrap.
    const INT bLoop = (INT)DiskWord(pDisk, 6);
    const DWORD Start = DiskWord(pDisk, 7), End = DiskWord(pDisk, 8);
    // The looped section must lie inside the table.
    if (bLoop && (Start > End || End >= Count))
        return 0;
    for (DWORD i = 0; i < Count; i++)
        Table[i] = SndResolveResourceReference(Table[i]);
    ConvertCommon(pDisk, pMem);
    _tdstSeqResMem& S = pMem->uRes.stSeq;
    S.bLoop = bLoop;
    S.ulStartLoop = Start;
    S.ulEndLoop = End;
    S.ulNbLoops = DiskWord(pDisk, 9);
    S.ulNbElements = Count;
    S.rLength = (SndReal)DiskWord(pDisk, 11);
    S.rStartLoopTime = (SndReal)DiskWord(pDisk, 12);
    S.pElements = Table;
    S.ulNbElementsTable = Count;
    return 1;
}

UBOOL SND_fn_bLoadResBinaryMultiLayer(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase,
                                      DWORD ulBaseSize)
{
    if (DiskWord(pDisk, 1) != TYPE_MULTILAYER)
    {
        SND_ASSERT_MSG(false, "_pBRDisk->eType == TYPE_MULTILAYER");
        return 0;
    }
    // The limit matches the fixed array of layer voices in FMultiLayerVoice, which is indexed by
    // layer number.
    const DWORD Count = DiskWord(pDisk, 6);
    if (Count > SND_MULTILAYER_MAX_LAYERS)
        return 0;
    _tdstLayer* Layers = SndTableInExtra<_tdstLayer>(pBase, ulBaseSize, DiskWord(pDisk, 3), Count);
    if (!Layers)
        return 0;
    // Every table is checked before anything is resolved.
    for (DWORD i = 0; i < Count; i++)
    {
        // Checking the graphs and their points here refuses bad data at load time. The results are
        // thrown away: the layers keep offsets, not pointers.
        _tdstEffectGraph* Graphs =
            SndTableInExtra<_tdstEffectGraph>(pBase, ulBaseSize, Layers[i].ulGraphOffset, Layers[i].ulNbGraphs);
        if (!Graphs)
            return 0;
        for (DWORD g = 0; g < Layers[i].ulNbGraphs; g++)
            if (!SndTableInExtra<_tdstCoordinate>(pBase, ulBaseSize, Graphs[g].ulCoordOffset, Graphs[g].ulNbCoord))
                return 0;
    }
    for (DWORD i = 0; i < Count; i++)
        Layers[i].ulRes = SndResolveResourceReference(Layers[i].ulRes);
    ConvertCommon(pDisk, pMem);
    _tdstMultiLayerResMem& M = pMem->uRes.stMultiLayer;
    M.pLayers = Layers;
    M.ulNbLayers = Count;
    M.ulNbLayersCopy = Count;
    // Kept because graph and point tables are still offsets; fn_bModifyMultiLayerParams finds them
    // from this base, and checks them against the size, each time it applies the curves.
    M.pBase = pBase;
    M.ulBaseSize = ulBaseSize;
    return 1;
}

/*-----------------------------------------------------------------------------
	Random.
-----------------------------------------------------------------------------*/

namespace
{
// One running random voice. The choice is made once, at play time, and holds for the life of the
// voice.
struct FRandomVoice
{
    INT hElement;
    _tdstBlockResourceMem* pRes;
    // Set when the draw gave nothing. The voice is then valid but has no element, which sets it
    // apart from a failed start.
    UBOOL bSilent;
};

// An index outside the table counts as not repeatable, so callers pair this with IsIndex before
// they exclude anything.
bool MayRepeat(const _tdstRandomResMem& R, INT lIndex)
{
    return lIndex >= 0 && (DWORD)lIndex < R.ulNbElements && R.pElements[lIndex].bMayRepeat;
}
bool IsIndex(const _tdstRandomResMem& R, INT lIndex)
{
    return lIndex >= 0 && (DWORD)lIndex < R.ulNbElements;
}
} // namespace

// Walks the weights with r and records the outcome for the next call. With 10 for nothing, weights
// 30 and 60 and r = 50: 50 is not below 10, so 40 is left; element 0 has 30, too little, so 10 is
// left; element 1 has 60 and is chosen.
INT fn_lChooseRandomElement(_tdstBlockResourceMem* pRes, SndReal r)
{
    _tdstRandomResMem& R = pRes->uRes.stRandom;
    const INT None = -3;
    // The last element played stays excluded even if silence came in between, since lLastElement
    // is not touched by a result of -1. None is a value that no index and no silent result can
    // equal.
    const INT Excluded = IsIndex(R, R.lLastElement) && !MayRepeat(R, R.lLastElement) ? R.lLastElement : None;
    // Looks at the very last result, silence included. A value of -1 bars a second silence in a
    // row when bNothingMayRepeat is off; an element index matters further down, where the fallback
    // is chosen.
    INT Guard = None;
    if (IsIndex(R, R.lLastResult) && !MayRepeat(R, R.lLastResult))
        Guard = R.lLastResult;
    else if (R.lLastResult == -1 && !R.bNothingMayRepeat)
        Guard = -1;
    INT Choice = None;
    // Weights from the data may be anything: the walk runs in 64 bits.
    long long Left = r;
    if (Left < R.rProbaNothing && Guard != -1)
        Choice = -1;
    else
    {
        // Also reached when silence was drawn but barred. What is left may then be negative, and
        // the first element that is not excluded and has a weight of zero or more takes it.
        Left -= R.rProbaNothing;
        for (DWORD i = 0; i < R.ulNbElements && Choice == None; i++)
        {
            // An excluded element still uses up its weight, so its share moves on to the elements
            // behind it instead of shifting the whole scale.
            if (R.pElements[i].rWeight >= Left && (INT)i != Excluded)
                Choice = (INT)i;
            else
                Left -= R.pElements[i].rWeight;
        }
        // The walk can run off the end, for example when the last element is the excluded one.
        // With weights 30 and 60, 10 for nothing, r = 50 and element 1 just played, the choice
        // falls back to element 0. If element 0 was the one just barred, or the table is empty,
        // the result is silence.
        if (Choice == None)
            Choice = Guard == 0 || R.ulNbElements == 0 ? -1 : 0;
    }
    R.lLastResult = Choice;
    if (Choice >= 0)
        R.lLastElement = Choice;
    return Choice;
}

// Not a plain query: each call draws a number and moves the resource's history on, so it should be
// called once per play.
INT SND_fn_tdGetEffectiveResourceRandom(_tdstBlockResourceMem* pRes)
{
    return fn_lChooseRandomElement(pRes, SND_fn_rGetRandomSnd(C_SNDREAL_1));
}

INT SND_fn_lPlayRandom(INT lChannelVoice, _tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio,
                       _MultiLayerParam* pML)
{
    // Allocated before the draw, so running out of memory leaves the random history unchanged.
    // bSilent is not set on the playing path, which relies on the record starting zeroed.
    FRandomVoice* Voice = SndNewRecord<FRandomVoice>();
    if (!Voice)
        return -1;
    Voice->pRes = pRes;
    Voice->hElement = -1;
    const INT Choice = SND_fn_tdGetEffectiveResourceRandom(pRes);
    // Nothing was drawn: the caller gets a real handle, not -1, and the voice ends at its next
    // poll or parameter update.
    if (Choice < 0)
    {
        Voice->bSilent = 1;
        return SndHandleOf(Voice);
    }
    _SoundParam P = WithOffset(pPar, pRes->rVolume);
    Voice->hElement =
        SND_fn_lPlaySnd(SndResAt(pRes->uRes.stRandom.pElements[Choice].ulRes), lChannelVoice, &P, lPrio, pML);
    // An element that could not start makes the whole start fail, though the choice has already
    // gone into the history.
    if (Voice->hElement == -1)
    {
        SND_fn_vFreeSnd(Voice);
        return -1;
    }
    return SndHandleOf(Voice);
}

UBOOL SND_fn_bSetParamRandom(INT hVoice, _SoundParam* pPar, _MultiLayerParam* pML)
{
    FRandomVoice* Voice = VoiceRecord<FRandomVoice>(hVoice);
    if (!Voice)
        return 0;
    _SoundParam P = WithOffset(pPar, Voice->pRes->rVolume);
    // The element is not stopped here: either there is none, or the play layer has just refused
    // the update. A silent voice ends on its first update.
    if (Voice->bSilent || !SND_fn_bSetParamSnd(Voice->hElement, &P, pML))
    {
        SND_fn_vFreeSnd(Voice);
        return 0;
    }
    return 1;
}

UBOOL SND_fn_bTestIsPlayingRandom(INT hVoice)
{
    return TestElementVoice<FRandomVoice>(hVoice);
}

void SND_fn_vStopRandom(INT hVoice)
{
    StopElementVoice<FRandomVoice>(hVoice);
}

void SND_fn_vPauseRandom(INT hVoice)
{
    PauseElementVoice<FRandomVoice>(hVoice);
}

void SND_fn_vResumeRandom(INT hVoice)
{
    ResumeElementVoice<FRandomVoice>(hVoice);
}

SndReal SND_fn_rGetPosRandom(INT hVoice)
{
    return GetPosElementVoice<FRandomVoice>(hVoice);
}

// The length depends on an element that is not drawn until play time, so none can be given.
SndReal SND_fn_rGetLengthRandom(const _tdstBlockResourceMem*)
{
    return SND_TOOL_POS_NONE;
}

/*-----------------------------------------------------------------------------
	Switch.
-----------------------------------------------------------------------------*/

namespace
{
// One running switch voice. It keeps its choice and priority so that a dynamic switch can change
// element in mid-play.
struct FSwitchVoice
{
    INT hElement;
    // The element resource now playing. A later choice is compared with this pointer to see
    // whether the element has to change.
    _tdstBlockResourceMem* pChosen;
    _tdstBlockResourceMem* pRes;
    INT lPrio;
    // Volume offset that came with the current choice, used again for updates that keep the
    // element.
    SndReal rVolume;
    UBOOL bSilent;
};
} // namespace

// Finds the element for the object's current switch value, or null when the voice should be
// silent. The volume is written before any check, so prVolume is set even when null comes back.
_tdstBlockResourceMem* SND_fn_tdGetEffectiveResourceSwitch(_tdstBlockResourceMem* pRes, const _SoundParam* pPar,
                                                           SndReal* prVolume)
{
    *prVolume = SndAddDb(pRes->rVolume, 0);
    if (!pPar)
    {
        SND_ASSERT_MSG(false, "SND_fn_tdGetEffectiveResourceSwitch cannot be called will NULL as SoundParam");
        return nullptr;
    }
    if (!pPar->bSwitchValueValid)
    {
        SND_ASSERT_MSG(false, "par->xExtra.stSwitch.bSwitchValueValid");
        return nullptr;
    }
    const _tdstSwitchResMem& S = pRes->uRes.stSwitch;
    if (S.lTypeSwitch < 0 || S.lTypeSwitch >= C_NB_SWITCH_TYPE_MAX)
    {
        SND_ASSERT_MSG(false, "Invalid switch type.");
        return nullptr;
    }
    const INT Value = pPar->alSwitchValues[S.lTypeSwitch];
    // The first pass looks for the object's value, the second for the default. With elements for 1
    // and 2, a default of 2 and a value of 7, the first pass finds nothing and the second returns
    // the element for 2. If a value occurs twice, the earlier entry wins.
    for (INT Wanted : {Value, S.lDefaultValue})
    {
        for (DWORD i = 0; i < S.ulNbElements; i++)
            if (S.pElements[i].lSwitchValue == Wanted)
                return SndResAt(S.pElements[i].ulRes);
        // A default of -1 means there is none, so the second pass is skipped.
        if (S.lDefaultValue == -1)
            break;
    }
    return nullptr;
}

INT SND_fn_lPlaySwitch(INT lChannelVoice, _tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio,
                       _MultiLayerParam* pML)
{
    FSwitchVoice* Voice = SndNewRecord<FSwitchVoice>();
    if (!Voice)
        return -1;
    Voice->pRes = pRes;
    Voice->lPrio = lPrio;
    Voice->hElement = -1;
    Voice->pChosen = SND_fn_tdGetEffectiveResourceSwitch(pRes, pPar, &Voice->rVolume);
    // No match is not an error: as with random, a silent voice is returned in place of -1.
    if (!Voice->pChosen)
    {
        Voice->bSilent = 1;
        return SndHandleOf(Voice);
    }
    _SoundParam P = WithOffset(pPar, Voice->rVolume);
    Voice->hElement = SND_fn_lPlaySnd(Voice->pChosen, lChannelVoice, &P, lPrio, pML);
    if (Voice->hElement == -1)
    {
        SND_fn_vFreeSnd(Voice);
        return -1;
    }
    return SndHandleOf(Voice);
}

// A dynamic switch looks up its element again on each update; a fixed one keeps the element chosen
// at the start. The paths meet in Playing, and when it is false the record is freed and the caller
// gets 0.
UBOOL SND_fn_bSetParamSwitch(INT hVoice, _SoundParam* pPar, _MultiLayerParam* pML)
{
    FSwitchVoice* Voice = VoiceRecord<FSwitchVoice>(hVoice);
    if (!Voice)
        return 0;
    bool Playing = false;
    // A silent voice is not given a new lookup, even when dynamic: it ends here.
    if (!Voice->bSilent)
    {
        SndReal Volume = 0;
        _tdstBlockResourceMem* Chosen = Voice->pRes->uRes.stSwitch.bDynamic
                                            ? SND_fn_tdGetEffectiveResourceSwitch(Voice->pRes, pPar, &Volume)
                                            : Voice->pChosen;
        // The old element is stopped before the new one starts. If the value goes from 1 to 2, the
        // element for 1 stops and the one for 2 starts from its beginning. A value with no match
        // and no default leaves nothing to play and ends the voice.
        if (Chosen != Voice->pChosen)
        {
            if (Voice->hElement != -1)
                SND_fn_vStopSnd(Voice->hElement);
            Voice->hElement = -1;
            if (Chosen)
            {
                _SoundParam P = WithOffset(pPar, Volume);
                // The channel voice given at the start is not kept in the record, so a replacement
                // element is started with -1.
                Voice->hElement = SND_fn_lPlaySnd(Chosen, -1, &P, Voice->lPrio, pML);
            }
            Voice->pChosen = Chosen;
            Voice->rVolume = Volume;
            Playing = Voice->hElement != -1;
        }
        else if (Voice->hElement != -1)
        {
            _SoundParam P = WithOffset(pPar, Voice->rVolume);
            Playing = SND_fn_bSetParamSnd(Voice->hElement, &P, pML) != 0;
            // The play layer has refused this handle, so it is cleared to keep the cleanup below
            // from stopping it.
            if (!Playing)
                Voice->hElement = -1;
        }
    }
    if (!Playing)
    {
        if (Voice->hElement != -1)
            SND_fn_vStopSnd(Voice->hElement);
        SND_fn_vFreeSnd(Voice);
    }
    return Playing;
}

UBOOL SND_fn_bTestIsPlayingSwitch(INT hVoice)
{
    return TestElementVoice<FSwitchVoice>(hVoice);
}

void SND_fn_vStopSwitch(INT hVoice)
{
    StopElementVoice<FSwitchVoice>(hVoice);
}

void SND_fn_vPauseSwitch(INT hVoice)
{
    PauseElementVoice<FSwitchVoice>(hVoice);
}

void SND_fn_vResumeSwitch(INT hVoice)
{
    ResumeElementVoice<FSwitchVoice>(hVoice);
}

SndReal SND_fn_rGetPosSwitch(INT hVoice)
{
    return GetPosElementVoice<FSwitchVoice>(hVoice);
}

SndReal SND_fn_rGetLengthSwitch(const _tdstBlockResourceMem*)
{
    return SND_TOOL_POS_NONE;
}

/*-----------------------------------------------------------------------------
	Sequence.
-----------------------------------------------------------------------------*/

namespace
{
// One running sequence, holding everything needed to start the next element without the caller:
// the resource, priority and last parameters.
struct FSeqVoice
{
    _tdstBlockResourceMem* pRes;
    INT lPrio;
    INT hElement;
    // Index into the resource's element table. Together with the loop fields it is not set at play
    // time, so the record has to start zeroed for playback to begin at element 0.
    DWORD ulCurrentElement;
    // Counts the jumps back in a limited loop; it stays 0 for an endless one.
    DWORD ulCurrentLoop;
    UBOOL bLoopsDone;
    // Cleared when the sequence has ended or an element failed to start. The record still exists
    // then, and whoever called has to free it with FreeSeq.
    UBOOL bValid;
    // Already includes the resource's volume offset, so elements start from it as it is.
    _SoundParam stParam;
    FSeqVoice* pNext;
    FSeqVoice* pPrev;
};

// Head of a doubly linked list of live sequence voices; new ones go in at the front. The count
// beside it has to change with each link and unlink.
FSeqVoice* g_SeqVoiceList = nullptr;
INT g_lNbSeqVoices = 0;

// The voice without a predecessor is the head, so the list head itself is moved on in that case.
// The record's own links are left alone, as it is about to be freed.
void UnlinkSeq(FSeqVoice* pVoice)
{
    (pVoice->pPrev ? pVoice->pPrev->pNext : g_SeqVoiceList) = pVoice->pNext;
    if (pVoice->pNext)
        pVoice->pNext->pPrev = pVoice->pPrev;
    g_lNbSeqVoices--;
}

// ulCurrentElement must be below ulNbElements. A failed start doesn't free the voice but clears
// bValid, so callers have to look at that flag afterwards. No multilayer parameters are passed, as
// the voice doesn't store them.
void PlaySeqElement(FSeqVoice* pVoice)
{
    const _tdstSeqResMem& S = pVoice->pRes->uRes.stSeq;
    pVoice->hElement =
        SND_fn_lPlaySnd(SndResAt(S.pElements[pVoice->ulCurrentElement]), -1, &pVoice->stParam, pVoice->lPrio, nullptr);
    if (pVoice->hElement == -1)
        pVoice->bValid = 0;
}

// Marks the sequence as ended. It stops no sound, because it runs when the last element is already
// over.
void StopSeq(FSeqVoice* pVoice)
{
    pVoice->bValid = 0;
    pVoice->hElement = -1;
}

// The current element has ended: the next one plays.
void fn_vSequenceTransitionCallback(FSeqVoice* pVoice)
{
    SND_ASSERT(pVoice->bValid);
    const _tdstSeqResMem& S = pVoice->pRes->uRes.stSeq;
    DWORD& Element = pVoice->ulCurrentElement;
    Element++;
    // Passing the end of the looped section. With start 1, end 2, four elements and ulNbLoops = 2,
    // the order is 0, 1, 2, 1, 2, 1, 2, 3: the section plays ulNbLoops + 1 times. A ulNbLoops of 0
    // jumps back without end.
    if (S.bLoop && !pVoice->bLoopsDone && Element == S.ulEndLoop + 1)
    {
        if (S.ulNbLoops != 0)
            pVoice->ulCurrentLoop++;
        if (S.ulNbLoops != 0 && pVoice->ulCurrentLoop == S.ulNbLoops + 1)
            pVoice->bLoopsDone = 1;
        else
            Element = S.ulStartLoop;
    }
    // Leaving a loop that ends on the last element puts the index past the table, which ends the
    // sequence.
    if (Element < S.ulNbElements)
        PlaySeqElement(pVoice);
    else
        StopSeq(pVoice);
}

void FreeSeq(FSeqVoice* pVoice)
{
    UnlinkSeq(pVoice);
    SND_fn_vFreeSnd(pVoice);
}
} // namespace

// Forgets the list without freeing its records, so it belongs at a point where no sequence voice
// is alive.
void SND_fn_vInitSeq()
{
    g_SeqVoiceList = nullptr;
    g_lNbSeqVoices = 0;
}

// Frees nothing: it asserts that the sequence voices have been stopped or polled to their end
// beforehand.
void SND_fn_vDesInitSeq()
{
    SND_ASSERT_MSG(g_lNbSeqVoices == 0, "SNDLST2_M_DynamicGetNumberOfElements(&g_SeqVoiceList.pList)==0");
}

INT SND_fn_lPlaySeq(_tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio)
{
    // Checked first because the start reads entry 0 of the table.
    if (pRes->uRes.stSeq.ulNbElements == 0)
        return -1;
    FSeqVoice* Voice = SndNewRecord<FSeqVoice>();
    if (!Voice)
        return -1;
    Voice->pNext = g_SeqVoiceList;
    if (g_SeqVoiceList)
        g_SeqVoiceList->pPrev = Voice;
    g_SeqVoiceList = Voice;
    g_lNbSeqVoices++;
    Voice->pRes = pRes;
    Voice->lPrio = lPrio;
    // The resource, priority and parameters have to be in place before PlaySeqElement, which reads
    // them from the record.
    Voice->stParam = WithOffset(pPar, pRes->rVolume);
    Voice->bValid = 1;
    PlaySeqElement(Voice);
    // The voice is already in the list, so the failure path goes through FreeSeq to unlink it
    // before it is freed.
    if (!Voice->bValid)
    {
        FreeSeq(Voice);
        return -1;
    }
    return SndHandleOf(Voice);
}

UBOOL SND_fn_bSetParamSeq(INT hVoice, _SoundParam* pPar, _MultiLayerParam* pML)
{
    FSeqVoice* Voice = VoiceRecord<FSeqVoice>(hVoice);
    if (!Voice)
        return 0;
    if (Voice->bValid)
    {
        _SoundParam P = WithOffset(pPar, Voice->pRes->rVolume);
        // An update without switch values keeps the ones known so far. Otherwise a switch element
        // later in the sequence would find no valid value and stay silent.
        if (Voice->stParam.bSwitchValueValid && !P.bSwitchValueValid)
        {
            P.bSwitchValueValid = 1;
            std::memcpy(P.alSwitchValues, Voice->stParam.alSwitchValues, sizeof(P.alSwitchValues));
        }
        Voice->stParam = P;
        // A refused update is taken as the end of the element. The new parameters are stored
        // before this, so the next element starts with them.
        if (!SND_fn_bSetParamSnd(Voice->hElement, &Voice->stParam, pML))
            fn_vSequenceTransitionCallback(Voice);
    }
    // Covers a voice that was already over as well as one whose last element ended just now.
    if (!Voice->bValid)
    {
        FreeSeq(Voice);
        return 0;
    }
    return 1;
}

// This poll is what moves a sequence along: a finished element leads straight to the next one
// within the same call. The record is freed once no element is left.
UBOOL SND_fn_bTestIsPlayingSeq(INT hVoice)
{
    FSeqVoice* Voice = VoiceRecord<FSeqVoice>(hVoice);
    if (!Voice)
        return 0;
    // Elements that end at once (a silent random element, say) are stepped
    // over at most once each per call, so an endless loop of them can't hang.
    for (DWORD Steps = 0; Voice->bValid && Steps <= Voice->pRes->uRes.stSeq.ulNbElements; Steps++)
    {
        if (SND_fn_bTestIsPlayingSnd(Voice->hElement))
            return 1;
        fn_vSequenceTransitionCallback(Voice);
    }
    // The steps ran out while an element had just been started. It counts as playing and is tested
    // by the next call.
    if (Voice->bValid)
        return 1;
    FreeSeq(Voice);
    return 0;
}

void SND_fn_vStopSeq(INT hVoice)
{
    FSeqVoice* Voice = VoiceRecord<FSeqVoice>(hVoice);
    if (!Voice)
        return;
    if (Voice->bValid && Voice->hElement != -1)
        SND_fn_vStopSnd(Voice->hElement);
    FreeSeq(Voice);
}

void SND_fn_vPauseSeq(INT hVoice)
{
    FSeqVoice* Voice = VoiceRecord<FSeqVoice>(hVoice);
    if (Voice && Voice->bValid)
        SND_fn_vPauseSnd(Voice->hElement);
}

void SND_fn_vResumeSeq(INT hVoice)
{
    FSeqVoice* Voice = VoiceRecord<FSeqVoice>(hVoice);
    if (Voice && Voice->bValid)
        SND_fn_vResumeSnd(Voice->hElement);
}

// A position inside the current element would say nothing about the place in the whole sequence,
// so none is reported.
SndReal SND_fn_rGetPosSeq(INT)
{
    return SND_TOOL_POS_NONE;
}

// The length comes from the data as loaded; it is not added up from the elements.
SndReal SND_fn_rGetLengthSeq(const _tdstBlockResourceMem* pRes)
{
    return pRes->uRes.stSeq.rLength;
}

/*-----------------------------------------------------------------------------
	Multilayer.
-----------------------------------------------------------------------------*/

namespace
{
// One running multilayer voice. Slot i belongs to layer i, and -1 marks a layer that was not
// started or has ended; such a layer is not started again.
struct FMultiLayerVoice
{
    INT ahVoices[SND_MULTILAYER_MAX_LAYERS];
    _tdstBlockResourceMem* pRes;
    INT lPrio;
};

// An index of -1 means that the layer depends on no flag, and without a parameter block layers
// count as active. Otherwise one bit decides: with flags of binary 101, index 2 is set, so the
// layer is active, or inactive if bInverted.
bool fn_bActivatedLayer(const _tdstActivationFlag& Flag, const _MultiLayerParam* pML)
{
    if (Flag.lParamIndex == -1 || !pML)
        return true;
    // An index the block does not have counts as inactive.
    if (Flag.lParamIndex < 0 || Flag.lParamIndex >= SND_MULTILAYER_PARAMS)
        return false;
    const bool Set = (pML->ulFlags >> Flag.lParamIndex) & 1;
    return Flag.bInverted ? !Set : Set;
}

INT fn_lMultiLayerInterpolation(INT eKind, const _tdstCoordinate& C0, const _tdstCoordinate& C1, INT x)
{
    // The low 16 bits of each x are taken as signed values, so the curve's horizontal axis runs
    // from -32768 to 32767.
    const INT x0 = (SWORD)C0.x, x1 = (SWORD)C1.x, xv = (SWORD)x;
    // Two points at the same x would make the divisor zero; the later point's value is used.
    if (x1 == x0)
        return C1.y;
    // Curves from the data may hold any values: the sums wrap at 32 bits.
    const long long Dy = (long long)C1.y - C0.y;
    if (eKind == SND_E_ML_PAN)
    {
        const long long Num = Dy * (xv - x0), Den = x1 - x0;
        long long q = Num / Den;
        // C++ division cuts towards zero, and this turns it into rounding down. From (0, 10) to
        // (4, 0) at x = 1, -10 / 4 gives -2 with a remainder, which becomes -3, so the pan is 7.
        if ((Num % Den != 0) && ((Num < 0) != (Den < 0)))
            q--;
        return (INT)(DWORD)((long long)C0.y + q);
    }
    // The ratio of the two distances, the same whether or not both are scaled.
    const SndReal Ratio = SND_fn_rDivRealRealSnd(xv - x0, x1 - x0);
    return (INT)((DWORD)C0.y + (DWORD)SND_fn_rMulRealRealSnd((SndReal)(DWORD)Dy, Ratio));
}

// Pulls x back into the curve's range and reports it. The first and last points are taken as the
// limits, so the points have to be in rising order of x and there must be at least one.
void fn_vVerifyRangeOverFlow(const _tdstCoordinate* pCoords, DWORD ulCount, INT& x)
{
    if (x < pCoords[0].x)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST,
                             "MULTILAYER : The parameter value you try to send is lower than the minimum range value "
                             "setted in the multilayer.\nThe sound designer should lower the minimum range in sound "
                             "editor or a programmer should fix the bug in the game.\n(Note : the current param value "
                             "will be set to the minimum range value to prevent a crash)");
        x = pCoords[0].x;
    }
    else if (x > pCoords[ulCount - 1].x)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST,
                             "MULTILAYER : The parameter value you try to send is higher than the maximum range value "
                             "setted in the multilayer.\nThe sound designer should higher the maximum range in sound "
                             "editor or a programmer should fix the bug in the game.\n(Note : the current param value "
                             "will be set to the maximum range value to prevent a crash)");
        x = pCoords[ulCount - 1].x;
    }
}

// Applies the layer's curves one after another to pParam. When it returns false, curves before the
// failing one may already have changed pParam, so the caller has to drop it. A layer without
// graphs succeeds even with a null pML.
bool fn_bModifyMultiLayerParams(const _tdstMultiLayerResMem& M, const _tdstLayer& Layer, _SoundParam* pParam,
                                const _MultiLayerParam* pML)
{
    const _tdstEffectGraph* Graphs =
        SndTableInExtra<const _tdstEffectGraph>(M.pBase, M.ulBaseSize, Layer.ulGraphOffset, Layer.ulNbGraphs);
    if (!Graphs)
        return false;
    for (DWORD g = 0; g < Layer.ulNbGraphs; g++)
    {
        const _tdstEffectGraph& G = Graphs[g];
        if (!pML)
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST, "fn_bModifyMultiLayerParams: Invalid MultiLayer parameter pointer");
            return false;
        }
        if (G.lParamIndex < 0 || G.lParamIndex >= SND_MULTILAYER_PARAMS)
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST,
                                 "fn_bModifyMultiLayerParams: Probleme with multilayer, Parameter id is to big");
            return false;
        }
        if (G.ulNbCoord < 2)
        {
            SND_fn_vDisplayError(SND_ERR_REQUEST,
                                 "fn_bModifyMultiLayerParams: Number of coordinate should be 2 or greater");
            return false;
        }
        const _tdstCoordinate* C = SndTableInExtra<const _tdstCoordinate>(M.pBase, M.ulBaseSize, G.ulCoordOffset, G.ulNbCoord);
        if (!C)
            return false;
        // A local copy: clamping it doesn't change the object's parameter block.
        INT x = pML->alValues[G.lParamIndex];
        fn_vVerifyRangeOverFlow(C, G.ulNbCoord, x);
        DWORD i = 0;
        // Stops at the first point at or beyond x. With points at 0, 10 and 20, x = 14 stops at
        // index 2 and interpolates between 10 and 20, while x = 10 stops at index 1 and takes that
        // point's value as it is.
        while (i + 1 < G.ulNbCoord && C[i].x < x)
            i++;
        INT y;
        if (C[i].x == x || i == 0 || C[i].y == C[i - 1].y)
            y = C[i].y;
        else
            y = fn_lMultiLayerInterpolation(G.eTypeEffect, C[i - 1], C[i], x);
        // Volume curves add and pitch curves multiply, so several of them combine; each pan curve
        // replaces the pan before it.
        switch (G.eTypeEffect)
        {
        case SND_E_ML_VOLUME:
            SND_ASSERT_MSG(y >= C_SOUNDVOL_MINI_DB && y <= 0, "Multilayer volume out of range.");
            pParam->rVolume = SndAddDb(pParam->rVolume, y);
            break;
        case SND_E_ML_PITCH:
            pParam->rPitch = SND_fn_rMulRealRealSnd(pParam->rPitch, y);
            break;
        case SND_E_ML_PAN:
            SND_ASSERT_MSG(y >= 0 && y <= 255, "Multilayer pan out of range.");
            // Limited to 0 to 255 before the cast, as a value such as 256 would wrap to 0 in a
            // byte.
            pParam->ucPan = (BYTE)(y < 0 ? 0 : y > 255 ? 255 : y);
            pParam->iFlags |= C_SOUNDPARAM_NO_POSITION;
            break;
        default:
            SND_fn_vDisplayError(SND_ERR_REQUEST, "fn_bModifyMultiLayerParams: Invalid effect.");
            return false;
        }
    }
    return true;
}

// A layer's parameters; false when its curves could not be applied.
bool LayerParam(const _tdstBlockResourceMem* pRes, const _tdstLayer& Layer, const _SoundParam* pPar,
                const _MultiLayerParam* pML, _SoundParam* pOut)
{
    *pOut = WithOffset(pPar, pRes->rVolume);
    // An inactive layer is not left out but turned down to the minimum volume. It goes on running
    // beside the others and can be heard again as soon as an update finds it active. Its curves
    // are not looked at.
    if (!fn_bActivatedLayer(Layer.stActivation, pML))
    {
        pOut->rVolume = C_SOUNDVOL_MINI_DB;
        return true;
    }
    return fn_bModifyMultiLayerParams(pRes->uRes.stMultiLayer, Layer, pOut, pML);
}

// Ends the whole voice, record included. Cleared slots are skipped, so this also serves for a
// voice that was only partly started or whose layers have ended.
void StopLayers(FMultiLayerVoice* pVoice)
{
    for (INT& h : pVoice->ahVoices)
    {
        if (h != -1)
            SND_fn_vStopSnd(h);
        h = -1;
    }
    SND_fn_vFreeSnd(pVoice);
}

bool IsMultiLayer(const _tdstBlockResourceMem* pRes, const char* szMessage)
{
    if (pRes->eType != TYPE_MULTILAYER)
    {
        SND_ASSERT_MSG(false, szMessage);
        return false;
    }
    return true;
}
} // namespace

// Starts the layers as one unit: if one fails, those already started are stopped and the caller
// gets -1.
INT SND_fn_lPlayMultiLayer(_tdstBlockResourceMem* pRes, _SoundParam* pPar, INT lPrio, _MultiLayerParam* pML)
{
    if (!IsMultiLayer(pRes, "SND_fn_lPlayMultiLayer : Trying to play a multilayer resource, but the type is not "
                            "TYPE_MULTILAYER"))
        return -1;
    const _tdstMultiLayerResMem& M = pRes->uRes.stMultiLayer;
    if (M.ulNbLayers > SND_MULTILAYER_MAX_LAYERS)
    {
        SND_ASSERT_MSG(false, "SND_fn_lPlayMultiLayer : Invalid number of elements.");
        return -1;
    }
    if (M.ulNbLayers == 0)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST, "\nMULTILAYER : Trying to play a MultiLayer with no layer.\n)");
        return -1;
    }
    FMultiLayerVoice* Voice = SndNewRecord<FMultiLayerVoice>();
    if (!Voice)
    {
        SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "\nMULTILAYER: Cannot allocate memory for multilayer.\n");
        return -1;
    }
    Voice->pRes = pRes;
    Voice->lPrio = lPrio;
    // Has to happen before the first layer starts, since StopLayers treats any other value as a
    // sound to stop.
    for (INT& h : Voice->ahVoices)
        h = -1;
    for (DWORD i = 0; i < M.ulNbLayers; i++)
    {
        _tdstBlockResourceMem* LayerRes = SndResAt(M.pLayers[i].ulRes);
        // A layer whose reference led to no resource is left out without failing the rest; its
        // slot stays -1.
        if (!LayerRes)
            continue;
        _SoundParam P;
        // The parameters are worked out first, and a layer whose curves fail is not started at
        // all.
        if (!LayerParam(pRes, M.pLayers[i], pPar, pML, &P) ||
            (Voice->ahVoices[i] = SND_fn_lPlaySnd(LayerRes, -1, &P, lPrio, pML)) == -1)
        {
            StopLayers(Voice);
            return -1;
        }
    }
    return SndHandleOf(Voice);
}

UBOOL SND_fn_bSetParamMultiLayer(INT hVoice, _SoundParam* pPar, _MultiLayerParam* pML)
{
    FMultiLayerVoice* Voice = VoiceRecord<FMultiLayerVoice>(hVoice);
    if (!Voice)
        return 0;
    const _tdstBlockResourceMem* Res = Voice->pRes;
    if (!IsMultiLayer(Res, "SND_fn_bSetParamMultiLayer : Trying to setparam on a multilayer resource, but the type is "
                           "not TYPE_MULTILAYER"))
        return 0;
    bool Any = false;
    // The second limit keeps the index inside ahVoices, whatever the layer count in the resource.
    for (DWORD i = 0; i < Res->uRes.stMultiLayer.ulNbLayers && i < SND_MULTILAYER_MAX_LAYERS; i++)
    {
        INT& h = Voice->ahVoices[i];
        if (h == -1)
            continue;
        _SoundParam P;
        // Unlike at the start, failing curves don't end the voice. P is built afresh from the
        // caller's parameters, which drops whatever the curves had changed before they failed.
        if (!LayerParam(Res, Res->uRes.stMultiLayer.pLayers[i], pPar, pML, &P))
            P = WithOffset(pPar, 0);
        if (!SND_fn_bSetParamSnd(h, &P, pML))
            h = -1;
        Any |= h != -1;
    }
    // The voice lives as long as one layer does. By now the slots are all -1, so StopLayers just
    // frees the record.
    if (!Any)
    {
        StopLayers(Voice);
        return 0;
    }
    return 1;
}

UBOOL SND_fn_bTestIsPlayingMultiLayer(INT hVoice)
{
    FMultiLayerVoice* Voice = VoiceRecord<FMultiLayerVoice>(hVoice);
    if (!Voice)
        return 0;
    bool Any = false;
    // Goes through all slots without leaving early, so layers that have ended are cleared even
    // while another one still plays.
    for (INT& h : Voice->ahVoices)
    {
        if (h != -1 && !SND_fn_bTestIsPlayingSnd(h))
            h = -1;
        Any |= h != -1;
    }
    if (!Any)
    {
        StopLayers(Voice);
        return 0;
    }
    return 1;
}

void SND_fn_vStopMultiLayer(INT hVoice)
{
    if (FMultiLayerVoice* Voice = VoiceRecord<FMultiLayerVoice>(hVoice))
        StopLayers(Voice);
}

// Ended layers have a slot of -1 and are passed over.
void SND_fn_vPauseMultiLayer(INT hVoice)
{
    if (FMultiLayerVoice* Voice = VoiceRecord<FMultiLayerVoice>(hVoice))
        for (INT h : Voice->ahVoices)
            if (h != -1)
                SND_fn_vPauseSnd(h);
}

void SND_fn_vResumeMultiLayer(INT hVoice)
{
    if (FMultiLayerVoice* Voice = VoiceRecord<FMultiLayerVoice>(hVoice))
        for (INT h : Voice->ahVoices)
            if (h != -1)
                SND_fn_vResumeSnd(h);
}

SndReal SND_fn_rGetPosMultiLayer(INT hVoice)
{
    FMultiLayerVoice* Voice = VoiceRecord<FMultiLayerVoice>(hVoice);
    // With several layers there is no single position to report, so it is given just for a
    // multilayer of one layer that is still playing.
    if (!Voice || Voice->pRes->uRes.stMultiLayer.ulNbLayers != 1 || Voice->ahVoices[0] == -1)
        return SND_TOOL_POS_NONE;
    return SND_fn_rGetPosSnd(Voice->ahVoices[0]);
}

SndReal SND_fn_rGetLengthMultiLayer(const _tdstBlockResourceMem* pRes)
{
    const _tdstMultiLayerResMem& M = pRes->uRes.stMultiLayer;
    if (M.ulNbLayers != 1)
        return SND_TOOL_POS_NONE;
    // Layers may name multilayers again, even this one: nesting has an end.
    static INT s_lDepth = 0;
    const _tdstBlockResourceMem* Layer = SndResAt(M.pLayers[0].ulRes);
    // The depth is counted across nested calls of this function. A multilayer whose one layer
    // leads back to itself goes down SND_PLAY_SLOTS levels and then gets no length, in place of
    // endless recursion.
    if (!Layer || s_lDepth >= SND_PLAY_SLOTS)
        return SND_TOOL_POS_NONE;
    // Raised around the nested call and lowered straight after it, so the count is back at its old
    // value on return. A return put between the two would use up a level for good.
    s_lDepth++;
    const SndReal Length = SND_fn_rGetLengthSnd(Layer);
    s_lDepth--;
    return Length;
}
