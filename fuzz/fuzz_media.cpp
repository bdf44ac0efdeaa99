// The disc's readers from arbitrary data: the first byte picks the reader,
// the next two the number of operations, then three bytes each (a reader
// call and its 16-bit argument); the rest is the data.
//  - A linear replay: the game archive's size and then the data, compressed,
//    are the recording "commonoff.lin" that replaces the archive's reads; the
//    operations read and seek through the archive's items as a loading phase
//    would.
//  - The disc image: the data is a file of the image, read through the
//    disc-image reader and the double-buffered stream reader; the operations
//    read, seek and ask for the file under a name taken from the data.
// Nothing may crash, hang, overrun or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/host/IopService.h"
#include "core/FBufferArchive.h"
#include "platform/FArchiveFileCompressed.h"
#include "platform/SndRpc.h"
#include "tests/fixtures/MediaTree.h"
#include "tests/fixtures/ThrowingError.h"
#include "tools/OmdPack.h"

namespace
{
fs::path Host, Disc;
INT GArchiveSize = 0;

void Start()
{
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    static FThrowingError Error;
    GError = &Error;
    const fs::path Top = MakeTempDir("xnfuzzmedia");
    if (Top.empty())
        std::abort();
    Host = Top / "host";
    Disc = Top / "disc";
    fs::create_directories(Host);
    fs::create_directories(Disc);
    HostFileIoSetRoot("host0:", Host.c_str());
    HostFileIoSetRoot("cdrom0:", Disc.c_str());
    PSX2Host = 1;
    IopServiceStart();
    diInitialize();
    SND_fn_eInitRPC();
    const std::vector<BYTE> Archive = OmdBuild({{"Maps\\Mission_Coff.vqm", ToBytes(Pattern(6000, 1))},
                                                {"System\\psx2game.ini", ToBytes(Pattern(500, 2))},
                                                {"Textures\\Wall.utx", ToBytes(Pattern(9000, 3))}});
    WriteFile(Host / "psx2game.omd", std::string(Archive.begin(), Archive.end()));
    GArchiveSize = (INT)Archive.size();
}

struct FOps
{
    const uint8_t* Data;
    INT Count;
    INT Kind(INT i) const { return Data[i * 3]; }
    INT Arg(INT i) const { return Data[i * 3 + 1] | (Data[i * 3 + 2] << 8); }
};

// Reads, seeks and closes as the operations say; the reader is deleted.
void Drive(FArchive* Reader, const FOps& Ops)
{
    if (!Reader)
        return;
    BYTE Buffer[65536];
    for (INT i = 0; i < Ops.Count; i++)
    {
        switch (Ops.Kind(i) % 4)
        {
        case 0:
        case 1:
            Reader->Serialize(Buffer, Ops.Arg(i));
            break;
        case 2:
            Reader->Seek(Ops.Arg(i) * 4);
            break;
        default:
            Reader->TotalSize();
            Reader->Tell();
            break;
        }
    }
    Reader->Close();
    delete Reader;
}

void Linear(const FOps& Ops, const uint8_t* Data, size_t Size)
{
    TArray<BYTE> Raw;
    {
        FArchiveFileWriterCompressed Writer(new FBufferWriter(Raw), GNull);
        Writer << GArchiveSize;
        std::string Copy((const char*)Data, Size);
        if (Size)
            Writer.Serialize(Copy.data(), (INT)Copy.size());
    }
    WriteFile(Host / "commonoff.lin", std::string((const char*)Raw.GetData(), Raw.Num()));
    GLinearLoad = 1;
    {
        FMediaChain Chain;
        static const char* const Names[] = {"psx2game.ini", "..\\Textures\\Wall.utx", "..\\Maps\\Mission_Coff.vqm"};
        for (INT i = 0; i < 3; i++)
            Drive(Chain.Linear.CreateFileReader(Names[(i + Ops.Count) % 3], 0, GNull), Ops);
    }
    GLinearLoad = 0;
    FreeCacheBuffer();
}

void Image(const FOps& Ops, const uint8_t* Data, size_t Size)
{
    IopServiceReset();
    WriteFile(Disc / "Data" / "Big.dat", std::string((const char*)Data, Size));
    if (!IopDiscImageSetRoot(Disc.c_str()) || diLoadImage("host0:fuzz.img") < 0)
        return;
    FFileManagerPSX2 Manager;
    Drive(Manager.CreateFileReader("data\\big.dat", 0, GNull), Ops);
    INT FileSize = 0;
    const INT Handle = diSearchFileEx("data\\big.dat", &FileSize, nullptr, nullptr, nullptr);
    if (Handle >= 0)
        Drive(new FArchiveFileReaderDIDB(Handle, FileSize, GNull), Ops);
    // A name from the data: any text is asked for safely.
    std::string Name((const char*)Data, Size < 64 ? Size : 64);
    Name = Name.substr(0, Name.find('\0'));
    Drive(Manager.CreateFileReader(Name.c_str(), 0, GNull), Ops);
    diSearchFileEx(Name.c_str(), &FileSize, nullptr, nullptr, nullptr);
    ForgetDiscImage();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 3 || Size > 1 << 16)
        return 0;
    Start();
    FOps Ops{Data + 3, (Data[1] | (Data[2] << 8)) % 64};
    if ((size_t)Ops.Count * 3 > Size - 3)
        Ops.Count = (INT)((Size - 3) / 3);
    const uint8_t* Rest = Data + 3 + Ops.Count * 3;
    const size_t RestSize = Size - 3 - (size_t)Ops.Count * 3;
    try
    {
        if (Data[0] & 1)
            Image(Ops, Rest, RestSize);
        else
            Linear(Ops, Rest, RestSize);
    }
    catch (const std::string&)
    {
    }
    return 0;
}
