#include "console/host/SifServer.h"

#include "console/KeptState.h"

#include "console/host/IopMemoryControl.h"
#include "console/Addr32.h"

#include <cstdlib>
#include <cstring>

namespace
{

enum { MAX_SERVERS = 16 };

struct FSifServer
{
    DWORD ServerId;
    SifRpcServerFunc Func;
    void* Context;
};

// Plain data kept across the engine's restart in place, like the IOP itself.
XN_KEPT FSifServer GServers[MAX_SERVERS];
XN_KEPT INT GNumServers = 0;

XN_KEPT DWORD GDmaLastId = 0;
XN_KEPT INT GDmaRefusals = 0;
XN_KEPT INT GDmaBusyPolls = 0;
XN_KEPT INT GDmaBusyLeft = 0;

// A buffer of the C library's memory that keeps its room from call to call.
struct FRpcBuffer
{
    BYTE* Data = nullptr;
    size_t Size = 0;

    // Bytes bytes, cleared.
    BYTE* Take(size_t Bytes)
    {
        if (Bytes > Size)
        {
            BYTE* Grown = (BYTE*)std::realloc(Data, Bytes);
            if (!Grown)
                IopFatal("Out of host memory in a SIF RPC call");
            Data = Grown, Size = Bytes;
        }
        std::memset(Data, 0, Bytes);
        return Data;
    }
};

struct FRpcBuffers
{
    FRpcBuffer Params, Reply;
};

// A server's buffers, by the depth of calls made while servers run.
enum { MAX_RPC_DEPTH = 4 };
FRpcBuffers GRpcBuffers[MAX_RPC_DEPTH];
INT GRpcDepth = 0;

INT FindServer(DWORD ServerId)
{
    for (INT i = 0; i < GNumServers; i++)
        if (GServers[i].ServerId == ServerId)
            return i;
    return -1;
}

void CheckBuffer(const void* Buffer, int Size, const char* What)
{
    if (Size <= 0)
        return;
    const DWORD Addr = PtrToAddr32(Buffer);
    if (Addr & 15)
        IopFatal("SIF RPC %s buffer 0x%08X is not 16-byte aligned", What, Addr);
}

} // namespace

void SifRegisterServer(DWORD ServerId, SifRpcServerFunc Func, void* Context)
{
    const INT Index = FindServer(ServerId);
    if (!Func)
    {
        // Keep the other servers' indices stable for bound clients.
        if (Index >= 0)
            GServers[Index].Func = nullptr;
        return;
    }
    if (Index >= 0)
    {
        GServers[Index].Func = Func;
        GServers[Index].Context = Context;
        return;
    }
    if (GNumServers == MAX_SERVERS)
        IopFatal("Too many SIF RPC servers (server 0x%08X)", ServerId);
    GServers[GNumServers++] = { ServerId, Func, Context };
}

int sceSifBindRpc(SifRpcClient* Client, DWORD ServerId, int)
{
    Client->ServerId = ServerId;
    Client->Busy = 0;
    const INT Index = FindServer(ServerId);
    Client->Server = (Index >= 0 && GServers[Index].Func) ? Index : -1;
    return 0;
}

bool SifRpcIsBound(const SifRpcClient* Client)
{
    return Client->Server >= 0 && Client->Server < GNumServers && GServers[Client->Server].Func;
}

int sceSifCallRpc(SifRpcClient* Client, DWORD Command, int, const void* Send, int SendSize, void* Recv,
                  int RecvSize, SifRpcEndFunc End, void* EndParam)
{
    if (!SifRpcIsBound(Client))
        return -1;
    SendSize = SendSize > 0 ? SendSize : 0;
    RecvSize = (Recv && RecvSize > 0) ? RecvSize : 0;
    CheckBuffer(Send, SendSize, "send");
    CheckBuffer(Recv, RecvSize, "receive");

    // The server works on its own copies, as the IOP does: the parameter
    // block arrives in its receive buffer and its answer leaves from its own
    // buffer, so a caller may send from and receive into the same memory.
    // Those buffers are the C library's, kept from call to call (a call made
    // while a server runs takes buffers of its own) and cleared before use.
    if (GRpcDepth >= MAX_RPC_DEPTH)
        IopFatal("SIF RPC calls nested more than %d deep", MAX_RPC_DEPTH);
    FRpcBuffers& Buffers = GRpcBuffers[GRpcDepth];
    BYTE* Params = Buffers.Params.Take((size_t)SendSize + 1);
    BYTE* Reply = Buffers.Reply.Take((size_t)RecvSize + 1);
    if (SendSize)
        std::memcpy(Params, Send, SendSize);

    const FSifServer& Server = GServers[Client->Server];
    Client->Busy = 1;
    struct FDepth
    {
        FDepth() { GRpcDepth++; }
        ~FDepth() { GRpcDepth--; }
    } Depth;
    Server.Func(Command, Params, SendSize, Reply, RecvSize, Server.Context);
    Client->Busy = 0;

    if (RecvSize)
        std::memcpy(Recv, Reply, RecvSize);
    if (End)
        End(EndParam);
    return 0;
}

int sceSifCheckStatRpc(const SifRpcClient* Client)
{
    return Client->Busy;
}

DWORD sceSifSetDma(const SifDmaTransfer* Transfers, int Count)
{
    if (GDmaRefusals > 0)
    {
        GDmaRefusals--;
        return 0;
    }
    for (int i = 0; i < Count; i++)
    {
        const SifDmaTransfer& T = Transfers[i];
        if ((T.Data & 15) || (T.Addr & 15) || T.Size < 0 || (T.Size & 15))
            IopFatal("SIF DMA of %d bytes from 0x%08X to IOP 0x%08X is not 16-byte aligned", T.Size, T.Data, T.Addr);
        if (T.Size == 0)
            continue;
        if (T.Data == 0)
            IopFatal("SIF DMA from main-memory address 0");
        BYTE* Dest = IopMemoryPtr(T.Addr, (DWORD)T.Size);
        std::memcpy(Dest, Addr32ToPtr<const BYTE>(T.Data), (size_t)T.Size);
    }
    // Ids count up from 1 and skip 0, which means "queue full".
    GDmaLastId = GDmaLastId + 1 ? GDmaLastId + 1 : 1;
    GDmaBusyLeft = GDmaBusyPolls;
    return GDmaLastId;
}

int sceSifDmaStat(DWORD Id)
{
    if (Id == GDmaLastId && GDmaBusyLeft > 0)
    {
        GDmaBusyLeft--;
        return 0;
    }
    return -1;
}

void SifSetDmaDelays(int Refusals, int BusyPolls)
{
    GDmaRefusals = Refusals > 0 ? Refusals : 0;
    GDmaBusyPolls = BusyPolls > 0 ? BusyPolls : 0;
    GDmaBusyLeft = 0;
}

void sceSifExitCmd() {}

void sceSifInitRpc(int) {}
