// The heartbeat monitor: a palettised trace per health state whose ring of
// palette entries turns to make it scroll, and the health blink of status
// slot 0 when the viewed pawn's health state changes.
#include "game/hud/XnKvHUD.h"

#include <cstring>

#include "engine/XnEngine.h"
#include "engine/XnGlobalTempObjects.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "game/pawns/XnKvPawn.h"
#include "physics/XnPawn.h"
#include "render/util/FCanvasUtil.h"

UFinalBlend* MakeHudBlend(UFinalBlend*& Slot, BYTE FrameBufferBlending, UMaterial* Material);

namespace
{
// The palette entries of a trace: entry 0 fixed, 1 to 31 the ring, 32 to 62
// scratch for a turn; the device's reordered copy of the first 32 at 256.
constexpr INT RingFirst = 1;
constexpr INT RingSize = 31;
constexpr INT ScratchFirst = 32;
constexpr INT StepColors = ScratchFirst + RingSize;
constexpr INT DeviceCopy = 256;
constexpr INT DeviceCopyColors = DeviceCopy + 32;
// The order in which the device stores a 32-colour palette block.
constexpr INT BlockOrder(INT i)
{
    return (i & ~24) | ((i & 8) << 1) | ((i & 16) >> 1);
}
} // namespace

void AKvHUD::StepHeartBeatPalette(UMaterial* Material, FLOAT& LastFrame, FLOAT Now)
{
    UTexture* Texture = Cast<UTexture>(Material);
    UPalette* Palette = Texture ? Texture->Palette : nullptr;
    if (!Palette)
        return;
    INT N = (INT)(40.0f * (Now - LastFrame));
    if (N <= 0)
        return;
    N &= 31;
    LastFrame = Now;
    TArray<FColor>& C = Palette->Colors;
    // A palette too small for the ring and its scratch is left alone.
    if (C.Num() < StepColors)
        return;
    FColor* Colors = &C(0);
    std::memmove(&Colors[ScratchFirst], &Colors[RingFirst], N * sizeof(FColor));
    std::memmove(&Colors[RingFirst], &Colors[RingFirst + N], RingSize * sizeof(FColor));
    Texture->bRealtimeChanged = 1;
    // The device's copy, only in a palette that has room for it.
    if (C.Num() < C.Capacity && C.Capacity >= DeviceCopyColors)
        for (INT i = 1; i < 32; i++)
            Colors[DeviceCopy + i] = Colors[BlockOrder(i)];
}

void AKvHUD::UpdateHeartBeat(FHeartBeatMonitor& Monitor, AKvPawn* ViewPawn, UBOOL bViewChanged)
{
    if (!Monitor.Blend)
        MakeHudBlend(Monitor.Blend, 4, m_apHeartBeatTexture[0]);
    m_pHeartBeatBlend = Monitor.Blend;
    if (ViewPawn)
    {
        const BYTE Health = ((APawn*)ViewPawn)->HealthState;
        if (bViewChanged)
        {
            m_abyShownState[0] = m_abyCurrentState[0] = Health;
            m_abSlotBlinking[0] = 0;
            m_afSlotElapsed[0] = m_afSlotBlinkTime[0] = 0.0f;
            m_abSlotBlinkOn[0] = 0;
        }
        else if (Health != m_abyCurrentState[0])
        {
            m_abyShownState[0] = m_abyCurrentState[0];
            m_abyCurrentState[0] = Health;
            m_abSlotBlinking[0] = 1;
            m_afSlotElapsed[0] = m_afSlotBlinkTime[0] = 0.0f;
            m_abSlotBlinkOn[0] = 1;
        }
    }
    const BYTE Current = m_abyCurrentState[0];
    if (Current <= 5)
        Monitor.Blend->Material = m_apHeartBeatTexture[Current == 5 ? 4 : Current];
}

UBOOL AKvHUD::StepHeartBeat(FHeartBeatMonitor& Monitor)
{
    if (!Monitor.Blend)
        return 0;
    m_pHeartBeatBlend = Monitor.Blend;
    StepHeartBeatPalette(Monitor.Blend->Material, Monitor.LastFrame, g_pEngine ? g_pEngine->EngineTime : 0.0f);
    return 1;
}

void AKvHUD::DrawHeartBeat(FCanvasUtil* Util, FLOAT X, FLOAT Y, const FColor& Color)
{
    if (!Util || !m_pHeartBeatBlend || !m_apHeartBeatTexture[0])
        return;
    const FLOAT Wt = (FLOAT)m_apHeartBeatTexture[0]->MaterialUSize();
    const FLOAT Ht = (FLOAT)m_apHeartBeatTexture[0]->MaterialVSize();
    const FLOAT Left = X * m_fStretchX, Top = Y * m_fStretchY;
    Util->DrawTile(Left, Top, Left + Wt, Top + Ht, 5.0f, 0.0f, Wt, Ht, 1.0f, m_pHeartBeatBlend, Color);
}
