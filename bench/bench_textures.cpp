// Loading a package of two textures (a 1024 x 1024 palettised one of 11
// levels and a 256 x 256 32-bit one of 9), PostLoad included, against
// reading the file's bytes and reordering the 32-bit texels in a plain loop.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnFile.h"
#include "core/XnPackage.h"
#include "materials/XnTexture.h"
#include "platform/FFileManagerHost.h"
#include "tests/fixtures/EngineDisc.h"
#include "tools/EnginePackage.h"
#include "tools/PackageFiles.h"
#include "world/XnEngineClasses.h"
#include "engine/XnEngine.h"
#include "game/XnKvGame.h"
#include "game/XnKvNatives.h"
#include "world/XnEngineNatives.h"

namespace
{
// Times the engine's texture loading and palette conversion, each beside a plain loop that gives
// the same bytes. The first call of Bench() starts the engine, has a child process write the
// package and finds the 32-bit levels in the file; the benchmarks share that state. Loading
// alternates LoadOnce with an untimed Forget, so that a pass does not find the last one's objects.
// The engine's results are compared with the loops' before timing, and a difference skips the
// benchmark.
constexpr const char* FileName = "BenchTextures.u";

// Level L's stored bytes of the 32-bit texture.
std::vector<BYTE> ColourLevel(INT L)
{
    const INT W = 256 >> L;
    std::vector<BYTE> Bytes(W * W * 4);
    for (INT i = 0; i < W * W; i++)
    {
        // The low and high bytes of the index tell texels apart and the third byte marks the
        // level, so that the constructor can find a level by its content. Texel 300 of level 1 is
        // 44, 1, 20, 211.
        Bytes[i * 4 + 0] = (BYTE)i;
        Bytes[i * 4 + 1] = (BYTE)(i >> 8);
        Bytes[i * 4 + 2] = (BYTE)(L * 20);
        Bytes[i * 4 + 3] = (BYTE)(255 - i);
    }
    return Bytes;
}

UTexture* Texture(UPackage* Package, const char* Name, BYTE Format, INT Size, INT Levels)
{
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass(), Package, FName(Name), OF_Public | OF_Standalone);
    T->Format = Format;
    T->USize = T->VSize = T->UClamp = T->VClamp = Size;
    T->UBits = T->VBits = appCeilLogTwo(Size);
    T->Mips.Empty(Levels);
    for (INT L = 0; L < Levels; L++)
    {
        const INT W = std::max(Size >> L, 1);
        // A 32-bit level starts empty because its bytes are appended below; a palettised one is
        // sized here because its bytes are assigned by index.
        FMipmap& Mip = *new (T->Mips) FMipmap(appCeilLogTwo(W), appCeilLogTwo(W), Format == TEXF_RGBA8 ? 0 : W * W);
        // ColourLevel is fixed to a 256-wide top level, so TEXF_RGBA8 needs a Size of 256.
        if (Format == TEXF_RGBA8)
            for (BYTE B : ColourLevel(L))
                Mip.DataArray.AddItem(B);
        else
            for (INT i = 0; i < W * W; i++)
                Mip.DataArray(i) = (BYTE)(i * 13);
    }
    return T;
}

struct FBenchTextures
{
    std::string Dir;
    std::vector<BYTE> File;
    std::vector<INT> LevelOffsets; // of the 32-bit levels in the file

    FBenchTextures()
    {
        // A writable array, since mkdtemp replaces the X's in place.
        char Template[] = "/tmp/xnbenchtexXXXXXX";
        if (!mkdtemp(Template))
            std::abort();
        Dir = Template;
        // Static, because GFileManager keeps its address after the constructor returns; Paths
        // below is static for the same reason.
        static FFileManagerHost Files(Template);
        GFileManager = &Files;
        GIsClient = 1;
        static TArray<FString> Paths;
        Paths.AddItem(FString("*.u"));
        GPackageSearch.Paths = &Paths;
        // The classes the engine package holds script over, the game's
        // among them, in both processes.
        RegisterEngineDiscClasses();
        FName::StaticInit();
        UObject::StaticInit();
        RegisterEngineNatives();
        // The game's numbered natives and hooks (lookup slot 24), as start-up.
        RegisterGameNatives();
        InstallGameHooks();
        InstallEngineNativeLookups();
        // Written by a child, so this process's classes take their script
        // from the files, as the program's do.
        fflush(nullptr);
        // The child inherits the classes, natives and file manager set up above, but the objects
        // it makes stay in its own memory; only the files reach the parent.
        const pid_t Child = fork();
        if (Child == 0)
        {
            WriteEnginePackages({});
            UPackage* Package = UObject::CreatePackage(nullptr, "BenchTextures");
            Texture(Package, "Big", TEXF_P8, 1024, 11);
            Texture(Package, "Colour", TEXF_RGBA8, 256, 9);
            SavePackageFile(Package, FileName);
            // Leaves without running exit handlers or static destructors, which belong to the
            // parent.
            _exit(0);
        }
        int Status = 0;
        // A failed fork, a child ended by a signal and a nonzero exit status all stop the program,
        // as there would be no package to measure.
        if (Child < 0 || waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status))
            std::abort();
        TArray<BYTE> Bytes;
        if (!appLoadFileToArray(Bytes, FileName, GFileManager))
            std::abort();
        File.assign(Bytes.GetTypedData(), Bytes.GetTypedData() + Bytes.Num());
        // The offsets come from searching for each level's whole byte pattern, so nothing here
        // depends on the package's layout beyond the texels being stored as they are in memory.
        for (INT L = 0; L < 9; L++)
        {
            const std::vector<BYTE> Level = ColourLevel(L);
            const auto At = std::search(File.begin(), File.end(), Level.begin(), Level.end());
            if (At == File.end())
                std::abort();
            LevelOffsets.push_back((INT)(At - File.begin()));
        }
    }
    ~FBenchTextures() { std::filesystem::remove_all(Dir); }
};

FBenchTextures& Bench()
{
    static FBenchTextures B;
    return B;
}

// The plain loop: every 32-bit level from blue, green, red, alpha to red,
// green, blue, alpha / 2.
void Reorder(std::vector<BYTE>& File, const std::vector<INT>& Offsets)
{
    for (INT L = 0; L < (INT)Offsets.size(); L++)
    {
        BYTE* T = File.data() + Offsets[L];
        const INT Texels = (256 >> L) * (256 >> L);
        for (INT i = 0; i < Texels; i++, T += 4)
        {
            // Swaps the first and third bytes and halves the fourth: 1, 0, 20, 254 becomes 20, 0,
            // 1, 127. Running it twice on the same bytes would halve alpha again, so callers start
            // from freshly read or copied ones.
            const BYTE B = T[0];
            T[0] = T[2];
            T[2] = B;
            T[3] >>= 1;
        }
    }
}

UPackage* LoadOnce()
{
    UPackage* Package = UObject::CreatePackage(nullptr, "BenchTextures");
    return (UPackage*)UObject::LoadPackage(Package, FileName, 0);
}

void Forget(UPackage* Package)
{
    // Detaches the package from its file before its objects go.
    UObject::ResetLoaders(Package, 0, 1);
    // Texture made these objects standalone; the flag is taken off so that it cannot keep them
    // alive through the collection. Slots of the object table can be null.
    for (UObject* Object : UObject::GObjObjects)
        if (Object && Object != Package && Object->IsIn(Package))
            Object->ClearFlags(OF_Standalone);
    UObject::CollectGarbage(OF_Native);
}

void BM_LoadTexturePackage(benchmark::State& State)
{
    FBenchTextures& B = Bench();
    // The result checked once against the plain loop's.
    {
        UPackage* Package = LoadOnce();
        UTexture* Colour = Package ? FindObject<UTexture>(Package, "Colour") : nullptr;
        // A copy, so that B.File keeps the stored order.
        std::vector<BYTE> Expected = B.File;
        Reorder(Expected, B.LevelOffsets);
        bool Equal = Colour && Colour->Mips.Num() == 9;
        // Stops at the first level that differs, and checks the size before comparing. Level 2
        // must hold 64 * 64 * 4 = 16384 bytes.
        for (INT L = 0; Equal && L < 9; L++)
            Equal = Colour->Mips(L).DataArray.Num() == (256 >> L) * (256 >> L) * 4 &&
                    appMemcmp(Colour->Mips(L).DataArray.GetData(), Expected.data() + B.LevelOffsets[L],
                              Colour->Mips(L).DataArray.Num()) == 0;
        // SkipWithError does not return: Forget still runs, and the timed loop then makes no
        // passes.
        if (!Equal)
            State.SkipWithError("the loaded texels differ from the plain loop's");
        Forget(Package);
    }
    for (auto _ : State)
    {
        UPackage* Package = LoadOnce();
        benchmark::DoNotOptimize(Package);
        State.PauseTiming();
        Forget(Package);
        State.ResumeTiming();
    }
}
BENCHMARK(BM_LoadTexturePackage)->Unit(benchmark::kMillisecond);

void BM_ReadAndReorderPlain(benchmark::State& State)
{
    FBenchTextures& B = Bench();
    std::vector<BYTE> Buffer(B.File.size());
    for (auto _ : State)
    {
        // Opening and closing the file are part of the timed work, as they are in a package load.
        // Each read also restores the stored order that Reorder changed.
        FArchive* Reader = GFileManager->CreateFileReader(FileName, 0, GError);
        Reader->Serialize(Buffer.data(), (INT)Buffer.size());
        delete Reader;
        Reorder(Buffer, B.LevelOffsets);
        benchmark::DoNotOptimize(Buffer.data());
    }
}
BENCHMARK(BM_ReadAndReorderPlain)->Unit(benchmark::kMillisecond);
// A 512 x 512 palettised texture (one index per byte, or two per byte low
// nibble first) with a 256-colour palette.
UTexture* PalettedTexture(BYTE Format)
{
    // Called only for the engine start-up it does on first use.
    Bench();
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass());
    // The only reference is a static pointer that the collector does not see, so without the root
    // Forget's collection could free the texture between benchmarks.
    T->AddToRoot();
    T->Format = Format;
    T->USize = T->VSize = 512;
    const INT Bytes = Format == TEXF_P8 ? 512 * 512 : 512 * 512 / 2;
    FMipmap& Mip = *new (T->Mips) FMipmap(9, 9, Bytes);
    // 512 * 7 is a multiple of 256, so without the i >> 9 term each run of 512 bytes would repeat
    // the last; with it byte 512 is 1 where byte 0 is 0.
    for (INT i = 0; i < Bytes; i++)
        Mip.DataArray(i) = (BYTE)(i * 7 + (i >> 9));
    T->Palette = ConstructObject<UPalette>(UPalette::StaticClass());
    for (INT i = 0; i < 256; i++)
        T->Palette->Colors.AddItem(FColor((BYTE)i, (BYTE)(i * 3), (BYTE)(255 - i), (BYTE)(i ^ 0x55)));
    return T;
}

// The plain loop: each texel's colour from the palette.
void ConvertPlain(const UTexture* T, FColor* Out)
{
    const BYTE* In = T->Mips(0).DataArray.GetTypedData();
    const FColor* Colours = T->Palette->Colors.GetTypedData();
    // In the 4-bit case an even texel takes the low nibble and an odd one the high: a byte 0x3A
    // gives index 10, then 3. Only the first 16 colours are reached.
    if (T->Format == TEXF_P8)
        for (INT i = 0; i < 512 * 512; i++)
            Out[i] = Colours[In[i]];
    else
        for (INT i = 0; i < 512 * 512; i++)
            Out[i] = Colours[(In[i / 2] >> ((i & 1) * 4)) & 15];
}

void ConvertBench(benchmark::State& State, BYTE Format, bool bEngine)
{
    // One texture per format, kept because the library may call a benchmark function several
    // times. The format is the index, so it must be below 16.
    static UTexture* Textures[16] = {};
    UTexture*& T = Textures[Format];
    if (!T)
        T = PalettedTexture(Format);
    std::vector<FColor> Out(512 * 512), Check(512 * 512);
    ConvertPlain(T, Check.data());
    // The row pitch is 512 * 4 bytes, which leaves no padding, so the whole output can be compared
    // with the plain loop's in one go.
    T->RenderInterface->GetTextureData(0, Out.data(), 512 * 4, TEXF_RGBA8, 0);
    if (appMemcmp(Out.data(), Check.data(), (INT)(Out.size() * 4)) != 0)
        State.SkipWithError("the conversions differ");
    for (auto _ : State)
    {
        if (bEngine)
            T->RenderInterface->GetTextureData(0, Out.data(), 512 * 4, TEXF_RGBA8, 0);
        else
            ConvertPlain(T, Out.data());
        benchmark::DoNotOptimize(Out.data());
    }
}

void BM_GetTextureData8(benchmark::State& State) { ConvertBench(State, TEXF_P8, true); }
void BM_PlainConvert8(benchmark::State& State) { ConvertBench(State, TEXF_P8, false); }
void BM_GetTextureData4(benchmark::State& State) { ConvertBench(State, TEXF_P4, true); }
void BM_PlainConvert4(benchmark::State& State) { ConvertBench(State, TEXF_P4, false); }
BENCHMARK(BM_GetTextureData8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainConvert8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetTextureData4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainConvert4)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // The benchmarks are named by strings here, so renaming a function means changing its row too.
    return RunBenchmarks(argc, argv,
                         {{"load a package of two textures vs read and reorder", "BM_LoadTexturePackage",
                           "BM_ReadAndReorderPlain", 2.0},
                          {"512^2 8-bit indices to colour vs a plain table loop", "BM_GetTextureData8",
                           "BM_PlainConvert8", 1.2},
                          {"512^2 4-bit indices to colour vs a plain table loop", "BM_GetTextureData4",
                           "BM_PlainConvert4", 1.2}});
}
