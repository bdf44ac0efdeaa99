#include "game/hud/XnKvHUD.h"

#include "engine/XnEngine.h"
#include "engine/XnGlobalTempObjects.h"
#include "game/XnKvNatives.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"
#include "materials/XnFont.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "script/XnStack.h"

IMPLEMENT_CLASS(AKvAbstractHUD)
IMPLEMENT_CLASS(AKvHUD)

XN_GAME_NATIVE(AKvHUD, DrawNativeHUD)
XN_GAME_NATIVE(AKvHUD, deathmotionblur)
XN_GAME_NATIVE(AKvHUD, UpdateMessageBoxHeight)
XN_GAME_NATIVE(AKvHUD, PostFadeDrawNativeHUD)
XN_GAME_NATIVE(AKvHUD, UpdateChatBoxHeight)
XN_GAME_NATIVE(AKvHUD, TruncString)

namespace
{
// The blend of an atlas's texture every HUD pass shares: made on first use
// and again after each garbage collection, which clears the pointer.
UFinalBlend* GHudAtlasBlend = nullptr;
UFinalBlend* GHudTrainingBlend = nullptr;

constexpr const char* SmallFontName = "KvFont.Talvern8_15pt_PAL";
constexpr const char* LargeFontName = "KvFont.Talvern8_22pt_PAL";

UFont* LoadHudFont(const char* Name)
{
    // Flags 2: a missing font is reported to nobody and leaves null.
    return Cast<UFont>(UObject::StaticLoadObject(UFont::StaticClass(), ANY_PACKAGE, Name, nullptr, 2, nullptr));
}
} // namespace

// Makes a run-time blend for the HUD: registered with the temporary objects
// (the next collection takes it and clears Slot), marked as made at run
// time, with the given frame-buffer blending and no depth write or test.
UFinalBlend* MakeHudBlend(UFinalBlend*& Slot, BYTE FrameBufferBlending, UMaterial* Material)
{
    Slot = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
    KeepUntilCollected((UObject**)&Slot);
    Slot->bRunTime = 1;
    Slot->FrameBufferBlending = FrameBufferBlending;
    Slot->Material = Material;
    Slot->bZWrite = Slot->bZTest = 0;
    return Slot;
}

void AKvHUD::Serialize(FArchive& Ar)
{
    AActor::Serialize(Ar);
}

void AKvHUD::Spawned()
{
    m_fScriptParam = 6.0f;
    m_pSmallFont = LoadHudFont(SmallFontName);
    m_pLargeFont = LoadHudFont(LargeFontName);
}

void AKvHUD::UpdateSharedBlends()
{
    if (!GHudAtlasBlend)
        MakeHudBlend(GHudAtlasBlend, 2, nullptr);
    if (!GHudTrainingBlend)
        MakeHudBlend(GHudTrainingBlend, 2, nullptr);
    // The atlases of this level: the training atlas comes and goes with the
    // levels that use it.
    GHudAtlasBlend->Material = GHudTextures ? (UMaterial*)GHudTextures->Texture : nullptr;
    GHudTrainingBlend->Material = GTrainingTextures ? (UMaterial*)GTrainingTextures->Texture : nullptr;
    m_pHudBlend = GHudAtlasBlend;
    m_pTrainingBlend = GHudTrainingBlend;
}

void AKvHUD::BeginDesignFrame(UCanvas* Canvas)
{
    m_fStretchX = (FLOAT)Canvas->SizeX / KV_HUD_DESIGN_WIDTH;
    m_fStretchY = (FLOAT)Canvas->SizeY / KV_HUD_DESIGN_HEIGHT;
    Canvas->SetClip(0, 0, (INT)KV_HUD_DESIGN_WIDTH, (INT)KV_HUD_DESIGN_HEIGHT);
    Canvas->SetStretch(m_fStretchX, m_fStretchY);
    Canvas->DrawColor = m_HudColor;
}

INT AKvHUD::MeasureText(UCanvas* Canvas, UFont* Font, const char* Text)
{
    if (!Canvas || !Font)
        return 0;
    Canvas->Style = 0;
    const INT Width = Canvas->_DrawString(Font, 0, 0, Text, Canvas->DrawColor.Plane(), 0, 0, 0);
    Canvas->Style = 5;
    return Width;
}

/*-----------------------------------------------------------------------------
	Natives.
-----------------------------------------------------------------------------*/

void AKvHUD::execPostFadeDrawNativeHUD(FFrame& Stack, void*)
{
    P_GET_OBJECT(UCanvas, Canvas);
    P_FINISH;
    PostFadeDrawNativeHUD(Canvas);
}

void AKvHUD::execdeathmotionblur(FFrame& Stack, void*)
{
    P_GET_FLOAT(Amount);
    P_FINISH;
    DeathMotionBlur(Amount);
}

void AKvHUD::execUpdateMessageBoxHeight(FFrame& Stack, void* Result)
{
    P_FINISH;
    *(INT*)Result = UpdateMessageBoxHeight();
}

void AKvHUD::execUpdateChatBoxHeight(FFrame& Stack, void*)
{
    P_FINISH;
    UpdateChatBoxHeight();
}

void AKvHUD::execTruncString(FFrame& Stack, void* Result)
{
    P_GET_OBJECT(UCanvas, Canvas);
    P_GET_OBJECT(UFont, Font);
    P_GET_STR(Text);
    P_GET_INT(MaxWidth);
    P_FINISH;
    *(FString*)Result = TruncString(Canvas, Font, Text, MaxWidth);
}
