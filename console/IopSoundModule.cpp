/*
 * Serves a sound driver's numbered commands, whose parameters are little-endian words, and mixes
 * the voices they start into 16-bit stereo frames. Serve receives the commands once
 * IopSoundModuleStart has registered it; a stack of requests goes through RunStack and Run, which
 * change the voice table, and Status then answers with ended voices and positions. Sample data
 * comes in through Transfer and lands in GSoundMemory, where the mixer reads it by offset.
 * SpuHostCatchUp has to run before a command changes the voice table, so that sound already due is
 * made with the old voices.
 */
#include "console/host/IopSoundModule.h"

#include "console/KeptState.h"
#include "console/host/IopMemoryControl.h"
#include "console/host/IopService.h"
#include "console/host/SpuHost.h"

#include <cstring>

namespace
{

enum { MAX_REQUESTS_KEPT = 2048, UNITY = 16383, OUTPUT_RATE = 48000 };

struct FSoundModule
{
    // Voices 0 to NbVoices - 1 are in use, in no fixed order, because a removal moves the last one
    // into the gap.
    FIopSoundModuleState State;
    // Ids of ended voices, oldest first, waiting for the next Status reply.
    DWORD PendingEnded[IOP_SOUND_MAX_VOICE_IDS];
    INT NbPendingEnded;
    // The requests of the latest stack; RunStack starts the list afresh, and requests past the
    // limit still run but are not recorded.
    FIopSoundRequest Requests[MAX_REQUESTS_KEPT];
    INT NbRequests;
};

// The IOP keeps its modules across the engine's restart in place.
XN_KEPT FSoundModule GSoundModule;
// Sample memory: Transfer fills it and a voice's DataAddr is an offset into it.
XN_KEPT BYTE GSoundMemory[IOP_SOUND_MEMORY];

void PutReplyWord(BYTE* Reply, INT ReplySize, INT Offset, DWORD Value)
{
    // A word that does not fit whole in the reply is left out, so callers need not check the size
    // of the reply.
    if (Offset >= 0 && Offset + 4 <= ReplySize)
        appPutLE32(Reply + Offset, Value);
}

DWORD Word(const BYTE* Params, INT ParamSize, INT Offset)
{
    // A word missing from short parameters reads as 0, which Transfer relies on to refuse an
    // incomplete request.
    return Offset >= 0 && Offset + 4 <= ParamSize ? appGetLE32(Params + Offset) : 0;
}

// The pointer is good until the next RemoveVoice, which may put another voice in its place.
FIopSoundVoice* FindVoice(DWORD Id)
{
    for (INT i = 0; i < GSoundModule.State.NbVoices; i++)
        if (GSoundModule.State.Voices[i].Id == Id)
            return &GSoundModule.State.Voices[i];
    return nullptr;
}

void DropPendingEnd(DWORD Id)
{
    // Compacts the list in place and keeps the order of the other ids; every entry with this id
    // goes.
    INT Kept = 0;
    for (INT i = 0; i < GSoundModule.NbPendingEnded; i++)
        if (GSoundModule.PendingEnded[i] != Id)
            GSoundModule.PendingEnded[Kept++] = GSoundModule.PendingEnded[i];
    GSoundModule.NbPendingEnded = Kept;
}

void AddEnded(DWORD Id)
{
    // When the list is full the id is dropped without a report.
    if (GSoundModule.NbPendingEnded < IOP_SOUND_MAX_VOICE_IDS)
        GSoundModule.PendingEnded[GSoundModule.NbPendingEnded++] = Id;
}

INT AudibleCount()
{
    INT Count = 0;
    for (INT i = 0; i < GSoundModule.State.NbVoices; i++)
        Count += GSoundModule.State.Voices[i].Audible;
    return Count;
}

// A 15-bit signed volume.
INT Volume15(INT Value)
{
    // The upper bits are ignored and bit 14 is the sign: 0x3FFF gives 16383, which is full volume
    // (UNITY), 0x4000 gives -16384 and 0x7FFF gives -1.
    Value &= 0x7FFF;
    return Value & 0x4000 ? Value - 0x8000 : Value;
}

void RemoveVoice(DWORD Id)
{
    FIopSoundModuleState& S = GSoundModule.State;
    for (INT i = 0; i < S.NbVoices; i++)
        if (S.Voices[i].Id == Id)
        {
            // The last voice fills the gap, so a loop over the table must look at the same index
            // again after a removal.
            S.Voices[i] = S.Voices[--S.NbVoices];
            return;
        }
}

// Carries out one request. Args points just past the type word, and its first word is the voice
// id, or the effect for E_REQUEST_SET_EFFECT. Offset is where the request lies in the stack and is
// kept just for the record.
void Run(DWORD Type, const BYTE* Args, INT Offset)
{
    FIopSoundModuleState& S = GSoundModule.State;
    const DWORD Id = appGetLE32(Args);
    if (GSoundModule.NbRequests < MAX_REQUESTS_KEPT)
        GSoundModule.Requests[GSoundModule.NbRequests++] = {Type, Id, Offset};
    FIopSoundVoice* Voice = FindVoice(Id);
    switch (Type)
    {
    case E_REQUEST_PLAY:
        // Playing an id that is already in the table starts it over in the same slot, so an id has
        // at most one voice.
        if (!Voice)
        {
            if (S.NbVoices == IOP_SOUND_MAX_VOICE_IDS)
                IopFatal("Sound module: more than %d voices", IOP_SOUND_MAX_VOICE_IDS);
            Voice = &S.Voices[S.NbVoices++];
        }
        *Voice = {Id, 0, appGetLE32(Args + SNDPLAY_Flags), (INT)appGetLE32(Args + SNDPLAY_VolLeft),
                  (INT)appGetLE32(Args + SNDPLAY_VolRight), (INT)appGetLE32(Args + SNDPLAY_Pitch), 0, 0,
                  appGetLE32(Args + SNDPLAY_NbChannels), appGetLE32(Args + SNDPLAY_Module0),
                  appGetLE32(Args + SNDPLAY_Module1), appGetLE32(Args + SNDPLAY_Module2),
                  appGetLE32(Args + SNDPLAY_DataAddr), 0};
        {
            const bool Streamed = (Voice->PlayFlags & 4) != 0;
            // 16-bit samples; the 64-bit product cannot wrap for large frame counts.
            const QWORD Bytes = (QWORD)Voice->Frames * Voice->Channels * 2;
            // An inaudible voice stays in the table but is not mixed. The test of DataAddr comes
            // before the subtraction, which would otherwise wrap, and a nonzero Rate is what lets
            // Status divide by it.
            Voice->Audible = !Streamed && (Voice->Channels == 1 || Voice->Channels == 2) && Voice->Rate &&
                             Voice->Frames && Voice->DataAddr < IOP_SOUND_MEMORY &&
                             Bytes <= (QWORD)IOP_SOUND_MEMORY - Voice->DataAddr;
            // Past the hardware's voices a play ends at once.
            if (Voice->Audible && AudibleCount() > IOP_SOUND_VOICES)
            {
                AddEnded(Id);
                RemoveVoice(Id);
            }
        }
        break;
    case E_REQUEST_SET_PARAM:
        if (Voice)
        {
            Voice->VolLeft = (INT)appGetLE32(Args + 4);
            Voice->VolRight = (INT)appGetLE32(Args + 8);
            Voice->Pitch = (INT)appGetLE32(Args + 12);
        }
        break;
    case E_REQUEST_STOP:
        // An end that is still waiting is withdrawn, so a stopped voice is not reported as ended
        // afterwards.
        DropPendingEnd(Id);
        RemoveVoice(Id);
        break;
    case E_REQUEST_PAUSE:
    case E_REQUEST_RESUME:
        if (Voice)
            Voice->Paused = Type == E_REQUEST_PAUSE;
        break;
    case E_REQUEST_SET_EFFECT:
        S.Effect = (INT)Id;
        break;
    case E_REQUEST_GET_POS:
        // The mark stays set until the id is played again, so later replies carry the position
        // too.
        if (Voice)
            Voice->WantPos = 1;
        break;
    default: // still playing: nothing to do
        break;
    }
}

// The whole stack: each block ends with an end word, and the next block's
// requests start at its offset 4.
void RunStack(const BYTE* Stack, INT Size)
{
    GSoundModule.NbRequests = 0;
    INT At = 0;
    while (At + 4 <= Size)
    {
        const DWORD Type = appGetLE32(Stack + At) & 0xFF;
        if (Type == E_REQUEST_END)
        {
            // Skips the rest of the block. With blocks of B bytes, an end word at offset B + 20
            // leads to 2B + 4.
            At = (At / SND_STACK_BLOCK + 1) * SND_STACK_BLOCK + 4;
            continue;
        }
        const INT Args = SndRequestArgSize(Type);
        if (Args < 0)
            IopFatal("Sound module: unknown request type %u at offset %d of the stack", Type, At);
        // A request has to fit in its own block as well as in the stack, so Run does not read
        // arguments out of the next block.
        if (At % SND_STACK_BLOCK + 4 + Args > SND_STACK_BLOCK || At + 4 + Args > Size)
            IopFatal("Sound module: the request at offset %d of the stack crosses its block", At);
        Run(Type, Stack + At + 4, At);
        At += 4 + Args;
    }
}

// At most 24 ended voices a report (the rest wait for the next), and the
// positions (16.16 seconds) of the voices that asked for them.
void Status(BYTE* Reply, INT ReplySize)
{
    const INT Ended = GSoundModule.NbPendingEnded < SNDSTATUS_MaxEnded ? GSoundModule.NbPendingEnded
                                                                         : (INT)SNDSTATUS_MaxEnded;
    PutReplyWord(Reply, ReplySize, SNDSTATUS_NbEnded, (DWORD)Ended);
    for (INT i = 0; i < Ended; i++)
        PutReplyWord(Reply, ReplySize, SNDSTATUS_Ended + i * 4, GSoundModule.PendingEnded[i]);
    // The ids just reported leave the list and the rest move to the front; of 30 waiting, 24 go
    // out now and 6 with the next reply.
    GSoundModule.NbPendingEnded -= Ended;
    std::memmove(GSoundModule.PendingEnded, GSoundModule.PendingEnded + Ended,
                 sizeof(DWORD) * (size_t)GSoundModule.NbPendingEnded);
    INT Reported = 0;
    const FIopSoundModuleState& S = GSoundModule.State;
    for (INT i = 0; i < S.NbVoices && Reported < SNDSTATUS_MaxPositions; i++)
    {
        const FIopSoundVoice& V = S.Voices[i];
        if (!V.WantPos)
            continue;
        // Pos counts frames with 16 fraction bits, and the fraction is cut off first. Frame 33075
        // at a rate of 22050 gives 33075 * 65536 / 22050 = 98304, which is 1.5 seconds.
        const QWORD Seconds = V.Audible ? ((V.Pos >> 16) << 16) / V.Rate : 0;
        PutReplyWord(Reply, ReplySize, SNDSTATUS_Positions + Reported * 8, V.Id);
        PutReplyWord(Reply, ReplySize, SNDSTATUS_Positions + Reported * 8 + 4, (DWORD)Seconds);
        Reported++;
    }
}

void Transfer(const BYTE* Params, INT ParamSize, BYTE* Reply, INT ReplySize)
{
    const DWORD Src = Word(Params, ParamSize, 4), Dest = Word(Params, ParamSize, 8), Bytes = Word(Params, ParamSize, 12);
    // Dest is checked before it is subtracted, so the room left cannot wrap. A transfer is copied
    // whole or refused whole.
    if (Word(Params, ParamSize, 0) != 1 || !Bytes || Bytes % SND_SPU_TRANSFER_UNIT || !IopMemoryRangeValid(Src, Bytes) ||
        Dest > IOP_SOUND_MEMORY || Bytes > IOP_SOUND_MEMORY - Dest)
    {
        PutReplyWord(Reply, ReplySize, 0, (DWORD)SND_SPU_TRANSFER_REFUSED);
        return;
    }
    IopMemoryRead(Src, GSoundMemory + Dest, Bytes);
    // The counter goes up first, so the first id is 1 and 0 is not a valid one.
    PutReplyWord(Reply, ReplySize, 0, ++GSoundModule.State.NextTransferId);
}

void Serve(DWORD Command, const BYTE* Params, INT ParamSize, BYTE* Reply, INT ReplySize)
{
    FIopSoundModuleState& S = GSoundModule.State;
    // A command out of range is neither counted nor answered.
    if (Command >= SNDCMD_Count)
        return;
    S.Commands[Command]++;
    switch (Command)
    {
    case SNDCMD_Init:
    {
        // The terminator must lie within the parameters before strcmp may read them as a string.
        const bool Accepted = ParamSize > 0 && std::memchr(Params, 0, (size_t)ParamSize) &&
                              std::strcmp(reinterpret_cast<const char*>(Params), "10.7.2") == 0;
        S.Opened = Accepted;
        // Voices and waiting ends are cleared even when the init is refused.
        SpuHostCatchUp();
        S.NbVoices = 0;
        GSoundModule.NbPendingEnded = 0;
        PutReplyWord(Reply, ReplySize, 0, Accepted ? 1 : 0);
        break;
    }
    case SNDCMD_GetNbVoices:
        PutReplyWord(Reply, ReplySize, 0, IOP_SOUND_VOICES);
        break;
    case SNDCMD_PostInitConf:
        for (INT i = 0; i < 3; i++)
            S.PostInitConf[i] = Word(Params, ParamSize, i * 4);
        break;
    case SNDCMD_Requests:
        // What played so far played with the voices as they were.
        SpuHostCatchUp();
        RunStack(Params, ParamSize);
        // Runs after the stack, so a play that ended at once can already be in this reply.
        Status(Reply, ReplySize);
        break;
    case SNDCMD_SpuTransfer:
        Transfer(Params, ParamSize, Reply, ReplySize);
        break;
    case SNDCMD_SpuTransferDone:
    {
        // Transfers are done at once.
        const DWORD Id = Word(Params, ParamSize, 0);
        PutReplyWord(Reply, ReplySize, 0, Id >= 1 && Id <= S.NextTransferId ? 1 : 0);
        break;
    }
    default: // 1 and 4 are only counted; 5 and 7 are not used (6 carries the whole stack)
        break;
    }
}

} // namespace

void IopSoundModuleStart()
{
    IopServiceSetSoundHandler(Serve);
}

void IopSoundModuleReset()
{
    // Clears the voices, the counters and the request record; the registered handler is left
    // alone.
    std::memset(&GSoundModule, 0, sizeof(GSoundModule));
    std::memset(GSoundMemory, 0, sizeof(GSoundMemory));
}

const FIopSoundModuleState& IopSoundModuleState()
{
    return GSoundModule.State;
}

INT IopSoundRequestCount()
{
    return GSoundModule.NbRequests;
}

const FIopSoundRequest& IopSoundRequest(INT Index)
{
    // The reference shows the latest stack's record, and the next stack overwrites it.
    if (Index < 0 || Index >= GSoundModule.NbRequests)
        IopFatal("Sound module request %d of %d", Index, GSoundModule.NbRequests);
    return GSoundModule.Requests[Index];
}

void IopSoundModuleEndVoice(DWORD Id)
{
    // Queues the report and leaves the voice in the table.
    AddEnded(Id);
}

// Adds the voices to Count stereo frames already in Frames, so the caller decides what lies
// underneath.
void IopSoundModuleMix(SWORD* Frames, INT Count)
{
    FIopSoundModuleState& S = GSoundModule.State;
    for (INT v = 0; v < S.NbVoices; v++)
    {
        FIopSoundVoice& V = S.Voices[v];
        if (!V.Audible || V.Paused)
            continue;
        // Frames to advance per output frame, in 16.16. A Pitch of 65536 at a Rate of 24000 gives
        // 32768, half a source frame for each output frame.
        const QWORD Step = (QWORD)(DWORD)V.Pitch * V.Rate / OUTPUT_RATE;
        const INT Left = Volume15(V.VolLeft), Right = Volume15(V.VolRight);
        const BYTE* Data = GSoundMemory + V.DataAddr;
        bool Ended = false;
        for (INT i = 0; i < Count && !Ended; i++)
        {
            QWORD Frame = V.Pos >> 16;
            if (Frame >= V.Frames)
            {
                // A loop start at or past the end means the voice does not loop.
                if (V.LoopStart >= V.Frames)
                {
                    Ended = true;
                    break;
                }
                const QWORD Loop = V.Frames - V.LoopStart;
                // Wraps by the overshoot, and the fraction is kept so the pitch stays even. With
                // 1000 frames and a loop start of 900, frame 1005 becomes 900 + 5 % 100 = 905.
                Frame = V.LoopStart + (Frame - V.Frames) % Loop;
                V.Pos = (Frame << 16) | (V.Pos & 0xFFFF);
            }
            const BYTE* At = Data + Frame * V.Channels * 2;
            // A mono sample feeds both sides.
            const INT l = (SWORD)appGetLE16(At), r = V.Channels == 2 ? (SWORD)appGetLE16(At + 2) : l;
            for (INT c = 0; c < 2; c++)
            {
                const INT Sum = Frames[i * 2 + c] + (c ? r * Right : l * Left) / UNITY;
                // Clamped after each voice, so a loud sum flattens instead of wrapping to the
                // other sign.
                Frames[i * 2 + c] = (SWORD)(Sum < -32768 ? -32768 : Sum > 32767 ? 32767 : Sum);
            }
            V.Pos += Step;
        }
        if (Ended)
        {
            AddEnded(V.Id);
            // The last voice moves into this slot, and stepping v back makes the loop mix it too.
            S.Voices[v--] = S.Voices[--S.NbVoices];
        }
    }
}

const BYTE* IopSoundMemory()
{
    return GSoundMemory;
}
