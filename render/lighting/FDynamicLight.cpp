#include "render/lighting/FDynamicLight.h"

#include <cmath>

#include "core/XnAnsi.h"
#include "core/XnCoords.h"
#include "materials/XnTexture.h"
#include "world/XnActor.h"
#include "world/XnEngineClasses.h"

namespace
{
// Light types.
enum : BYTE
{
    LT_Steady = 1,
    LT_Pulse = 2,
    LT_Blink = 3,
    LT_Flicker = 4,
    LT_Strobe = 5,
    LT_SubtlePulse = 7,
    LT_TexturePaletteOnce = 8,
    LT_TexturePaletteLoop = 9,
};
// Light effects told apart here.
enum : BYTE
{
    LE_Spot = 8,
    LE_StaticSpot = 12,
    LE_Directional = 20,
};

// The strobe lights' shared phase: the level time last seen and the toggle
// flipped at every new time.
FLOAT GStrobeTime = 0.0f;
INT GStrobeToggle = 0;

// The integer part of an animated light's angle t (in 1/65536 turn), less
// whole turns: the low 16 bits, all the sine and the blink's parity read,
// are those of the integer part itself, for any finite t however large
// (fmod is exact and keeps t's sign, so it truncates as the cast would).
// A time that is not finite gives angle 0.
SQWORD AngleCount(DOUBLE T)
{
    return std::isfinite(T) ? (SQWORD)std::fmod(T, 65536.0) : 0;
}

// The sine of an animated light's angle, t in 1/65536 turn.
FLOAT AngleSine(DOUBLE T)
{
    return GMath.SinLookup((INT)AngleCount(T));
}

// The palette entry of a palette light, or null when its first skin is not a
// texture with a palette.
const FColor* PaletteEntry(AActor* A, INT Index)
{
    UTexture* Texture = A->Skins.Num() ? Cast<UTexture>(A->Skins(0)) : nullptr;
    if (!Texture || !Texture->Palette || Index >= Texture->Palette->Colors.Num())
        return nullptr;
    return &Texture->Palette->Colors(Index);
}
} // namespace

FDynamicLight::FDynamicLight(AActor* InActor)
    : Actor(InActor), Color(0, 0, 0, 0), Position(0, 0, 0), Direction(0, 0, 0), Radius(0), Dynamic(0), Changed(0),
      SortKey(0)
{
    if (!Actor)
        return;
    AActor* A = Actor;
    const FLOAT Time = A->Level ? A->Level->TimeSeconds : 0.0f;
    FPlane C = FGetHSV(A->LightHue, A->LightSaturation, 255);
    FLOAT K = 0.0f;
    // The light's angle with period P, in 1/65536 turn.
    const auto Angle = [&](FLOAT P) { return 256.0 * A->LightPhase + 65536.0 * 35.0 * Time / P; };
    switch (A->LightType)
    {
    case LT_Steady: K = 1.0f; break;
    case LT_Pulse: K = 0.6f + 0.39f * AngleSine(Angle(A->LightPeriod ? A->LightPeriod : 1)); break;
    case LT_SubtlePulse: K = 0.9f + 0.09f * AngleSine(Angle(A->LightPeriod ? A->LightPeriod : 1)); break;
    case LT_Blink: K = (AngleCount(Angle(A->LightPeriod + 1.0f)) & 1) ? 0.0f : 1.0f; break;
    case LT_Flicker:
    {
        const FLOAT R = appFrand();
        K = R < 0.5f ? 0.0f : R;
        break;
    }
    case LT_Strobe:
        if (Time != GStrobeTime)
        {
            GStrobeTime = Time;
            GStrobeToggle ^= 1;
        }
        K = GStrobeToggle ? 0.0f : 1.0f;
        break;
    case LT_TexturePaletteOnce:
    case LT_TexturePaletteLoop:
    {
        INT Index;
        if (A->LightType == LT_TexturePaletteOnce)
        {
            const AActor* Default = static_cast<const AActor*>(A->GetClass()->GetDefaultObject());
            const FLOAT Life = Default ? Default->LifeSpan : 0.0f;
            FLOAT F = Life != 0.0f ? 1.0f - A->LifeSpan / Life : 0.0f;
            F = F < 0.0f ? 0.0f : F > 1.0f ? 1.0f : F;
            Index = (INT)(255.0f * F);
        }
        else
        {
            const FLOAT F = A->LightPhase + 35.0f * Time / (A->LightPeriod ? A->LightPeriod : 1);
            Index = (INT)((AngleCount(256.0 * F) & 255) % 255);
        }
        const FColor* E = PaletteEntry(A, Index);
        if (!E)
            break;
        FVector V(E->R, E->G, E->B);
        const FLOAT Size2 = V.SizeSquared();
        V = Size2 < 1e-7f ? FVector(0, 0, 0) : V * (1.0f / std::sqrt(Size2));
        C = FPlane(V.X, V.Y, V.Z, 0.0f);
        K = 2.8f * (2.0f * E->R + 3.0f * E->G + E->B) / 1536.0f;
        break;
    }
    default: break;
    }
    const FLOAT Scale = A->LightBrightness / 255.0f * K * (A->Level ? A->Level->Brightness : 1.0f);
    Color = FPlane(C.X * Scale, C.Y * Scale, C.Z * Scale, C.W * Scale);

    switch (A->LightEffect)
    {
    case LE_Directional: Direction = A->Rotation.Vector(); break;
    case LE_Spot:
    case LE_StaticSpot:
        Position = A->Location;
        Direction = A->Rotation.Vector();
        Radius = A->WorldLightRadius();
        break;
    default:
        Position = A->Location;
        Radius = A->WorldLightRadius();
        break;
    }
    Dynamic = A->bLightIsDynamic;
    Changed = !Dynamic && (A->bLightingDirty || A->bLightNotBaked);
}

FLightingTables::FLightingTables()
{
    for (INT i = 0; i < 4096; i++)
    {
        const DOUBLE S = std::sqrt((i + 1) / 4096.0);
        Falloff[i] = (FLOAT)((1.0 - 3.0 * S * S + 2.0 * S * S * S) / S);
    }
    // The 3 x 3 smoothing kernel at columns 1 to 3 of an 8 x 8 one.
    static constexpr INT Weight[3][3] = {{24, 40, 24}, {40, 64, 40}, {24, 40, 24}};
    for (INT W = 0; W < 128; W++)
        for (INT Row = 0; Row < 4; Row++)
        {
            DWORD Packed = 0;
            for (INT j = 0; j < 4; j++)
            {
                INT Sum = 0;
                if (Row < 3)
                    for (INT k = 0; k < 3; k++)
                        if (W & (1 << (j + 1 + k)))
                            Sum += Weight[Row][k];
                Packed |= (DWORD)(255 * Sum / 320) << (8 * j);
            }
            BitmapFilter[W][Row] = Packed;
        }
}

const FLightingTables LightingTables;
