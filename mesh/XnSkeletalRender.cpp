// What skeletal rendering picks before it draws: the material of a slot and
// the colour conversion behind a pawn's light level.
#include "mesh/XnSkeletalMeshInstance.h"
#include "world/XnActor.h"

UMaterial* USkeletalMeshInstance::GetMaterial(INT Index, AActor* Owner)
{
    if (Owner)
        if (UMaterial* Skin = Owner->GetSkin(Index))
            return Skin;
    ULodMesh* LodMesh = Cast<ULodMesh>((UObject*)Mesh);
    const INT Count = LodMesh ? LodMesh->Materials.Num() : 0;
    if (Index >= 0 && Index < Count)
        return LodMesh->Materials(Index);
    if (Owner && Owner->Skins.Num())
        return Owner->Skins(0);
    return Count ? LodMesh->Materials(0) : nullptr;
}

FVector ToHSL(FVector RGB)
{
    // Channels beyond 0..255 (lights brighter than 1) are clamped first, so
    // the 8-bit extremes below never wrap.
    auto Clamp = [](FLOAT C) { return C < 0.0f ? 0.0f : C > 255.0f ? 255.0f : C; };
    const FLOAT R = Clamp(RGB.X), G = Clamp(RGB.Y), B = Clamp(RGB.Z);
    const FLOAT Max = (FLOAT)((DWORD)(R > G ? (R > B ? R : B) : (G > B ? G : B)) & 0xFFu);
    const FLOAT Min = (FLOAT)((DWORD)(R < G ? (R < B ? R : B) : (G < B ? G : B)) & 0xFFu);
    const FLOAT L = (Max + Min) / 510.0f;
    FLOAT H = 0.0f, S = 0.0f;
    if (Max != Min)
    {
        const FLOAT D = Max - Min;
        S = L <= 0.5f ? D / (Max + Min) : D / (510.0f - (Max + Min));
        const FLOAT Rc = (Max - R) / D, Gc = (Max - G) / D, Bc = (Max - B) / D;
        if (R == Max)
            H = 60.0f * (6.0f + Bc - Gc);
        if (G == Max)
            H = 60.0f * (2.0f + Rc - Bc);
        if (B == Max)
            H = 60.0f * (4.0f + Gc - Rc);
        if (H > 360.0f)
            H -= 360.0f;
    }
    return FVector(H / 360.0f * 255.0f, S * 255.0f, L * 255.0f);
}
