// Feeds damaged textures, palettes, cube maps and fonts to their loaders,
// then runs what a loaded one goes through: PostLoad, the render resource's
// mip range and raw data, the pixel operations, and all 256 glyph lookups
// of a font. The first byte picks the kind (bits 0 and 1: texture, palette,
// cube map, font) and the form (bit 2): the rest taken as edits (offset high
// and low byte, value) to the stored form of a sample object of that kind
// (1), or as stored data after four bytes of the texture's script-stored
// fields (format, size exponents, flags) (0). With bit 3 set the rest gives
// the fields of every texture-coordinate modifier and a time instead. Names
// and object references are one byte each, indexing small tables.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/FBufferArchive.h"
#include "core/XnLazyArray.h"
#include "core/XnName.h"
#include "fuzz/support/FuzzArchive.h"
#include "fuzz/support/FuzzObjects.h"
#include "materials/XnFont.h"
#include "materials/XnTexModifier.h"
#include "materials/XnTexture.h"
#include "world/XnEngineClasses.h"

namespace
{
constexpr INT NUM_OBJECTS = 4;
UObject* Objects[NUM_OBJECTS];

const FFuzzTables Tables{nullptr, 0, Objects, NUM_OBJECTS};

enum EKind
{
    KindTexture,
    KindPalette,
    KindCubemap,
    KindFont,
};
UClass* KindClass(INT Kind)
{
    switch (Kind)
    {
    case KindTexture: return UTexture::StaticClass();
    case KindPalette: return UPalette::StaticClass();
    case KindCubemap: return UCubemap::StaticClass();
    default: return UFont::StaticClass();
    }
}

TArray<BYTE> Sample[4];
UTexture* SampleTexture;

TArray<BYTE> Saved(UObject* Object)
{
    FFuzzWriter Writer(Tables);
    Writer.Persistent = 1;
    Object->Serialize(Writer);
    return Writer.Bytes;
}

UTexture* MakeTexture(UClass* Class, BYTE Format, INT U, INT V, INT Levels)
{
    UTexture* T = (UTexture*)UObject::StaticConstructObject(Class, (UObject*)UObject::GetTransientPackage(),
                                                            NAME_None, OF_Standalone);
    T->Format = Format;
    T->USize = U;
    T->VSize = V;
    T->Mips.Empty(Levels);
    for (INT L = 0; L < Levels; L++)
    {
        const INT W = std::max(U >> L, 1), H = std::max(V >> L, 1);
        FMipmap& Mip = *new (T->Mips) FMipmap(appCeilLogTwo(W), appCeilLogTwo(H), W * H * (Format == 5 ? 4 : 1));
        for (INT i = 0; i < Mip.DataArray.Num(); i++)
            Mip.DataArray(i) = (BYTE)(i * 7 + L);
    }
    return T;
}

void StartOnce()
{
    if (!FuzzStartObjects(&RegisterEngineClasses))
        return;
    // Every font page's wrapper takes a new object name: names made after
    // start-up take heap blocks, not the fixed pool.
    g_UseNamePool = 0;
    UObject* Outer = (UObject*)UObject::GetTransientPackage();
    SampleTexture = MakeTexture(UTexture::StaticClass(), 5, 16, 16, 5);
    UPalette* Palette = (UPalette*)UObject::StaticConstructObject(UPalette::StaticClass(), Outer, NAME_None,
                                                                  OF_Standalone);
    for (INT i = 0; i < 16; i++)
        Palette->Colors.AddItem(FColor((BYTE)i, (BYTE)(i * 2), (BYTE)(i * 3), 255));
    UTexture* Page = MakeTexture(UTexture::StaticClass(), 0, 32, 32, 1);
    Page->Palette = Palette;
    Objects[0] = nullptr;
    Objects[1] = SampleTexture;
    Objects[2] = Palette;
    Objects[3] = Page;
    Sample[KindTexture] = Saved(SampleTexture);
    Sample[KindPalette] = Saved(Palette);
    UCubemap* Cube = (UCubemap*)MakeTexture(UCubemap::StaticClass(), 5, 4, 4, 1);
    Sample[KindCubemap] = Saved(Cube);
    UFont* Font = (UFont*)UObject::StaticConstructObject(UFont::StaticClass(), Outer, NAME_None, OF_Standalone);
    Font->CharsPerPage = 100;
    for (INT p = 0; p < 2; p++)
    {
        FFontPage& FontPage = *new (Font->Pages) FFontPage();
        FontPage.Texture = Page;
        for (INT c = 0; c < 100; c++)
            *new (FontPage.Characters) FFontCharacter() = {c % 4 * 8, c / 4 * 8, 8, 8};
    }
    Font->RemapTable.Set(1, 2);
    Sample[KindFont] = Saved(Font);
}

void RunTexture(UTexture* T)
{
    T->PostLoad();
    FStaticTexture* R = T->RenderInterface;
    R->GetRevision();
    const INT First = R->GetFirstMip(), Count = R->GetNumMips();
    for (INT Mip = First - 1; Mip <= Count; Mip++)
        R->GetRawTextureData(Mip);
    // Every level into 32-bit colour, its own format and DXT1 blocks, the
    // level colours too, into buffers of the level's declared size.
    std::vector<BYTE> Dest;
    for (INT Mip = -1; Mip <= T->Mips.Num(); Mip++)
    {
        const bool In = Mip >= 0 && Mip < T->Mips.Num();
        const INT W = In ? std::max(T->Mips(Mip).USize, 0) : 4, H = In ? std::max(T->Mips(Mip).VSize, 0) : 4;
        if ((SQWORD)std::max(W, 4) * std::max(H, 4) > 1 << 18)
            continue;
        const INT Stride = std::max(W, 4) * 4;
        Dest.assign((size_t)Stride * std::max(H, 4), 0);
        R->GetTextureData(Mip, Dest.data(), Stride, TEXF_RGBA8, 0);
        R->GetTextureData(Mip, Dest.data(), Stride, (ETextureFormat)T->Format, 0);
        R->GetTextureData(Mip, Dest.data(), Stride, TEXF_DXT1, 0);
        R->GetTextureData(Mip, Dest.data(), Stride, TEXF_DXT5, 1);
        R->GetTextureData(Mip, Dest.data(), Stride, TEXF_RGBA8, 1);
    }
    T->Clear(FColor(1, 2, 3, 4));
    T->ArithOp(SampleTexture, TAO_Add);
    T->ArithOp(T, TAO_Multiply);
    T->DefaultLOD();
    T->Clear((DWORD)2);
}

// Every modifier with its fields taken from the data (floats, rotators,
// bytes), over a texture or nothing, at a time from the data.
void RunModifiers(const uint8_t* Data, size_t Size)
{
    size_t At = 0;
    auto Next = [&](auto& Field) {
        BYTE Bytes[sizeof(Field)] = {};
        for (BYTE& B : Bytes)
            B = At < Size ? Data[At++] : 0;
        appMemcpy(&Field, Bytes, sizeof(Field));
    };
    FLOAT Time = 0;
    Next(Time);
    // Fixed names: a made-up name per run would fill the name pool.
    UObject* Outer = (UObject*)UObject::GetTransientPackage();
    UTexModifier* Made[7];
    UTexPanner* Panner = ConstructObject<UTexPanner>(UTexPanner::StaticClass(), Outer, FName("FuzzPanner"));
    Next(Panner->PanRate), Next(Panner->PanOffsetU), Next(Panner->PanOffsetV), Next(Panner->PanDirection);
    UTexScaler* Scaler = ConstructObject<UTexScaler>(UTexScaler::StaticClass(), Outer, FName("FuzzScaler"));
    Next(Scaler->UScale), Next(Scaler->VScale), Next(Scaler->UOffset), Next(Scaler->VOffset);
    UTexRotator* Rotator = ConstructObject<UTexRotator>(UTexRotator::StaticClass(), Outer, FName("FuzzRotator"));
    Next(Rotator->RotationType), Next(Rotator->UOffset), Next(Rotator->VOffset), Next(Rotator->Rotation);
    Next(Rotator->OscillationRate), Next(Rotator->OscillationAmplitude), Next(Rotator->OscillationPhase);
    UTexOscillator* Osc = ConstructObject<UTexOscillator>(UTexOscillator::StaticClass(), Outer, FName("FuzzOsc"));
    Next(Osc->UOscillationType), Next(Osc->VOscillationType), Next(Osc->UOscillationRate);
    Next(Osc->VOscillationRate), Next(Osc->UOscillationPhase), Next(Osc->VOscillationPhase);
    Next(Osc->UOscillationAmplitude), Next(Osc->VOscillationAmplitude), Next(Osc->UOffset), Next(Osc->VOffset);
    UTexEnvMap* Env = ConstructObject<UTexEnvMap>(UTexEnvMap::StaticClass(), Outer, FName("FuzzEnv"));
    Next(Env->EnvMapType);
    UTexCoordSource* Source = ConstructObject<UTexCoordSource>(UTexCoordSource::StaticClass(), Outer, FName("FuzzSource"));
    Next(Source->SourceChannel);
    Source->PostEditChange();
    UTexMatrix* Owned = ConstructObject<UTexMatrix>(UTexMatrix::StaticClass(), Outer, FName("FuzzOwned"));
    Made[0] = Panner, Made[1] = Scaler, Made[2] = Rotator, Made[3] = Osc, Made[4] = Env, Made[5] = Source;
    Made[6] = Owned;
    BYTE Wrap = 0;
    Next(Wrap);
    for (UTexModifier* Modifier : Made)
    {
        Modifier->Material = Wrap & 1 ? SampleTexture : nullptr;
        Modifier->GetMatrix(Time);
        Modifier->RequiredUVStreams();
        delete Modifier;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 1 << 16)
        return 0;
    StartOnce();
    if (Data[0] & 8)
    {
        RunModifiers(Data + 1, Size - 1);
        return 0;
    }
    const INT Kind = Data[0] & 3;
    const bool Edits = Data[0] & 4;
    TArray<BYTE> Bytes;
    BYTE Fields[4] = {0, 0, 0, 0};
    if (Edits)
    {
        Bytes = Sample[Kind];
        for (size_t i = 1; i + 2 < Size; i += 3)
            Bytes((((INT)Data[i] << 8) | Data[i + 1]) % Bytes.Num()) = Data[i + 2];
    }
    else
    {
        for (size_t i = 1; i < Size; i++)
            if (i < 5)
                Fields[i - 1] = Data[i];
            else
                Bytes.AddItem(Data[i]);
    }

    UObject* Object = UObject::StaticConstructObject(KindClass(Kind), (UObject*)UObject::GetTransientPackage());
    if (UTexture* T = Cast<UTexture>(Object))
    {
        // The script-stored fields a package would give before the data.
        T->Format = Edits ? 5 : Fields[0] & 15;
        T->USize = Edits ? 16 : 1 << (Fields[1] & 15);
        T->VSize = Edits ? 16 : 1 << (Fields[2] & 15);
        if (!Edits)
        {
            T->bKeepAllMips = Fields[3] & 1;
            T->bProcedural = (Fields[3] >> 1) & 1;
            T->bLoadMipsAtOnce = (Fields[3] >> 2) & 1;
            T->bMaskedAlpha = (Fields[3] >> 3) & 1;
            T->LODSet = (Fields[3] >> 4) & 7;
        }
    }
    // Each page wrapper takes a new name, and names are never freed: past a
    // budget fonts load as the content tool does, without wrappers.
    static INT WrapperBudget = 100000;
    GIsUCC = Kind == KindFont && WrapperBudget <= 0;
    FFuzzReader Reader(Tables, Bytes.GetTypedData(), Bytes.Num());
    bool Refused = false;
    try
    {
        Object->Serialize(Reader);
    }
    catch (const char*)
    {
        Refused = true;
    }
    if (GLazyLoad)
        __builtin_trap();
    if (UTexture* T = Cast<UTexture>(Object))
    {
        if (!Refused)
            RunTexture(T);
    }
    else if (UFont* Font = Cast<UFont>(Object))
    {
        if (!GIsUCC)
            WrapperBudget -= Font->Pages.Num();
        for (INT C = 0; C < 256; C++)
            Font->FindGlyph((BYTE)C);
        for (FFontPage& Page : Font->Pages)
            delete Page.Material;
    }
    else if (UPalette* Palette = Cast<UPalette>(Object))
    {
        // An equal palette already made wins, and this one is deleted.
        if (Palette->ReplaceWithExisting() != Palette)
            Object = nullptr;
    }
    // The grey palette PostLoad made.
    if (UTexture* T = Cast<UTexture>(Object); T && T->Palette && Tables.ObjectIndex(T->Palette) == 0)
        delete T->Palette;
    delete Object;
    return 0;
}
