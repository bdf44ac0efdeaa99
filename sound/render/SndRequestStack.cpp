/*
 * Collects variable-length request records in one growing buffer and hands the whole to the IOP
 * once per send. Pushes append at a shared cursor kept as an offset from a 16-byte aligned head,
 * and an end word closes each block that a record could not fit into. Sending marks the end,
 * passes the head and rounded size to the command call, then rewinds the cursor while keeping the
 * memory, grown or not. Initialisation has to come first: until then pushes, resets and sends
 * return without effect.
 */
#include "sound/render/SndRequestStack.h"

#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"
#include "sound/render/SndIOPLink.h"

#include <cstring>

namespace
{
BYTE* g_pStack = nullptr;          // the allocation
BYTE* g_pStackHead = nullptr;      // its first 16-byte aligned address
BYTE* g_pStackCursorPos = nullptr; // where the next record goes
DWORD g_ulStackSize = 0;           // usable bytes from the head
UBOOL gs_bStackInitialised = 0;

BYTE* AlignUp16(BYTE* p)
{
    return reinterpret_cast<BYTE*>((reinterpret_cast<uintptr_t>(p) + 15) & ~(uintptr_t)15);
}

void WriteEnd()
{
    appPutLE32(g_pStackCursorPos, E_REQUEST_END);
}

DWORD Offset()
{
    return (DWORD)(g_pStackCursorPos - g_pStackHead);
}

// Room for Bytes more (and the end word after them): the stack doubles,
// records keeping their offsets. False when it can't.
bool Reserve(DWORD Bytes)
{
    // The extra 4 bytes keep room for an end word after whatever is reserved, which
    // SND_fn_vMarkEndStack relies on. Growth can move the buffer, so a pointer from
    // SND_fn_pvGetStackHead is good only until the next push.
    while (Offset() + Bytes + 4 > g_ulStackSize)
    {
        const DWORD Used = Offset();
        const DWORD HeadAt = (DWORD)(g_pStackHead - g_pStack);
        BYTE* Grown = static_cast<BYTE*>(SND_fn_pvReAllocSnd(g_pStack, g_ulStackSize * 2 + 15));
        if (!Grown)
        {
            SND_fn_vDisplayError(SND_ERR_OUT_OF_MEMORY, "Memory reallocation failed.");
            return false;
        }
        // If the old head lay 8 bytes into its block and the new block is already aligned, the
        // records slide down 8 bytes. The ranges can overlap, hence memmove.
        BYTE* Head = AlignUp16(Grown);
        // The block may have moved to another alignment: the records follow
        // the head.
        if (Head != Grown + HeadAt)
            std::memmove(Head, Grown + HeadAt, Used + 4);
        g_pStack = Grown;
        g_pStackHead = Head;
        g_pStackCursorPos = Head + Used;
        g_ulStackSize *= 2;
    }
    return true;
}
} // namespace

UBOOL SND_fn_bInitStack()
{
    // Calling this again drops requests not yet sent and starts with a fresh block.
    if (gs_bStackInitialised)
        SND_fn_vDesInitStack();
    g_pStack = static_cast<BYTE*>(SND_fn_pvMallocSnd(SND_STACK_BLOCK + 31));
    if (!g_pStack)
        return 0;
    g_pStackHead = AlignUp16(g_pStack);
    g_ulStackSize = SND_STACK_BLOCK;
    gs_bStackInitialised = 1;
    SND_fn_vResetStack();
    return 1;
}

void SND_fn_vDesInitStack()
{
    SND_fn_vFreeSnd(g_pStack);
    g_pStack = g_pStackHead = g_pStackCursorPos = nullptr;
    g_ulStackSize = 0;
    gs_bStackInitialised = 0;
}

void SND_fn_vResetStack()
{
    if (!gs_bStackInitialised)
        return;
    g_pStackCursorPos = g_pStackHead;
    WriteEnd();
}

void SND_fn_vPushRequest(_tdeRequestTypes eType, const void* pArgs, INT lRequestArgSize)
{
    if (!gs_bStackInitialised || lRequestArgSize < 0)
        return;
    const DWORD Args = (DWORD)lRequestArgSize;
    // Type, arguments and a following end word must stay inside one block.
    if (Offset() % SND_STACK_BLOCK + 8 + Args > SND_STACK_BLOCK)
    {
        // With the cursor at 4080 and 12 argument bytes, 4080 + 8 + 12 passes 4096, so an end word
        // goes to 4080 and the record starts at 4100. Reserving comes first because it may move
        // the cursor's buffer.
        const DWORD Next = (Offset() / SND_STACK_BLOCK + 1) * SND_STACK_BLOCK + 4;
        if (!Reserve(Next - Offset()))
            return;
        WriteEnd();
        g_pStackCursorPos = g_pStackHead + Next;
    }
    if (!Reserve(4 + Args))
        return;
    appPutLE32(g_pStackCursorPos, (DWORD)eType);
    if (Args)
        std::memcpy(g_pStackCursorPos + 4, pArgs, Args);
    g_pStackCursorPos += 4 + Args;
}

void SND_fn_vMarkEndStack()
{
    if (!gs_bStackInitialised)
        return;
    if (Offset() + 4 > g_ulStackSize)
    {
        _snd_assert_message("FALSE", __FILE__, __LINE__, "Error in stack management.");
        return;
    }
    WriteEnd();
    // Stepping over the end word makes it count in SND_fn_iGetStackSize, so a stack without
    // requests measures 4 bytes, not 0.
    g_pStackCursorPos += 4;
}

void* SND_fn_pvGetStackHead()
{
    return gs_bStackInitialised ? g_pStackHead : nullptr;
}

INT SND_fn_iGetStackSize()
{
    return gs_bStackInitialised ? (INT)Offset() : 0;
}

void SND_fn_vSendStackToIOP(void* pStatus)
{
    if (!gs_bStackInitialised)
        return;
    SND_fn_vMarkEndStack();
    BYTE* Head = static_cast<BYTE*>(SND_fn_pvGetStackHead());
    SND_ASSERT_MSG(!(reinterpret_cast<uintptr_t>(Head) & 15), "Stack head should be aligned on 16 bytes.");
    const INT Size = SND_fn_iGetStackSize();
    // Only the end word: nothing to send but the command.
    const INT Sent = Size == 4 ? 0 : (Size + 15) & ~15;
    // The command goes out even without requests, because its reply brings the voice status. A
    // size of 20 is sent as 32.
    SND_fn_iIOPCommandRPC(SNDCMD_Requests, Sent ? Head : nullptr, Sent, pStatus, SNDREPLY_Status);
    INT Rest = Size - SND_STACK_BLOCK;
    BYTE* Block = Head + SND_STACK_BLOCK;
    while (Rest > SND_STACK_BLOCK)
    {
        SND_fn_vDisplayError(SND_ERR_REQUEST,
                             "Stack size is larger than stack buffer, transfering stack in multiple blocks.");
        SND_fn_iIOPCommandRPC(SNDCMD_MoreRequests, Block, SND_STACK_BLOCK, nullptr, 0);
        Rest -= SND_STACK_BLOCK;
        Block += SND_STACK_BLOCK;
    }
    SND_fn_vResetStack();
}
