/*
 * Ties the display settings to the configuration and passes engine-wide requests on to the render
 * device of each viewport. A constructed client puts itself in UTexture::__Client, and Destroy
 * takes it out again. Init stores the engine and resets two detail levels. Flush, UpdateGamma and
 * RestoreGamma walk the same Viewports list that Serialize hands to the archive, and the window
 * work is left to derived classes.
 */
#include "engine/XnClient.h"

#include "materials/XnTexture.h"

#include "engine/XnInteractionMaster.h"
#include "engine/XnRenderDevice.h"
#include "engine/XnViewport.h"

IMPLEMENT_CLASS(UClient)

// The viewport list's elements, as object references.
static FArchive& operator<<(FArchive& Ar, UViewport*& Viewport)
{
    SerializeRecordRef(Ar, Viewport);
    return Ar;
}

UClient::UClient()
{
    // The class defaults are no client.
    if (GetClass())
        UTexture::__Client = this;
}

void UClient::StaticConstructor()
{
    // The enumeration has to exist before the three byte properties below, since each is built
    // with it. An entry's place in the list is the number the setting stores, so Low is 2;
    // reordering the names would change what a stored byte means.
    UClass* Class = GetClass();
    UEnum* Details = new (Class, FName("Details"), OF_Public) UEnum(nullptr);
    for (const char* Entry : {"High", "Medium", "Low", "Ultra Low"})
        Details->Names.AddItem(FName(Entry));

    new (Class, FName("MinDesiredFrameRate"), OF_Public)
        UFloatProperty(CPP_PROPERTY(MinDesiredFrameRate), "Display", PF_Config);
    new (Class, FName("TextureMaxLOD"), OF_Public) UIntProperty(CPP_PROPERTY(TextureMaxLOD), "Client", PF_Config);
    new (Class, FName("TextureMinLOD"), OF_Public) UIntProperty(CPP_PROPERTY(TextureMinLOD), "Client", PF_Config);
    new (Class, FName("LightmapDetail"), OF_Public)
        UByteProperty(CPP_PROPERTY(LightmapDetail), "Display", PF_Config, Details);
    new (Class, FName("SkinDetail"), OF_Public) UByteProperty(CPP_PROPERTY(SkinDetail), "Display", PF_Config, Details);
    new (Class, FName("TextureDetail"), OF_Public)
        UByteProperty(CPP_PROPERTY(TextureDetail), "Display", PF_Config, Details);
    new (Class, FName("Gamma"), OF_Public) UFloatProperty(CPP_PROPERTY(Gamma), "Display", PF_Config);
    new (Class, FName("Contrast"), OF_Public) UFloatProperty(CPP_PROPERTY(Contrast), "Display", PF_Config);
    new (Class, FName("Brightness"), OF_Public) UFloatProperty(CPP_PROPERTY(Brightness), "Display", PF_Config);
    new (Class, FName("FullscreenViewportY"), OF_Public)
        UIntProperty(CPP_PROPERTY(FullscreenViewportY), "Client", PF_Config);
    new (Class, FName("FullscreenViewportX"), OF_Public)
        UIntProperty(CPP_PROPERTY(FullscreenViewportX), "Client", PF_Config);
    new (Class, FName("WindowedViewportY"), OF_Public)
        UIntProperty(CPP_PROPERTY(WindowedViewportY), "Client", PF_Config);
    new (Class, FName("WindowedViewportX"), OF_Public)
        UIntProperty(CPP_PROPERTY(WindowedViewportX), "Client", PF_Config);
    new (Class, FName("NoFractalAnim"), OF_Public) UBoolProperty(CPP_PROPERTY(NoFractalAnim), "Display", PF_Config);
    new (Class, FName("ScreenFlashes"), OF_Public) UBoolProperty(CPP_PROPERTY(ScreenFlashes), "Display", PF_Config);
    new (Class, FName("CaptureMouse"), OF_Public) UBoolProperty(CPP_PROPERTY(CaptureMouse), "Display", PF_Config);
}

void UClient::Destroy()
{
    // A client constructed later has overwritten this pointer, and destroying the older one must
    // leave that newer registration alone.
    if (UTexture::__Client == this)
        UTexture::__Client = nullptr;
    Super::Destroy();
}

void UClient::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << Viewports;
    // The client owns its interaction master: nothing else keeps it.
    SerializeRecordRef(Ar, InteractionMaster);
}

void UClient::PostEditChange()
{
    Super::PostEditChange();
    // A value of 1.7 becomes 1 and -0.2 becomes 0.
    if (Brightness < 0.f)
        Brightness = 0.f;
    else if (Brightness >= 1.f)
        Brightness = 1.f;
}

void UClient::Init(UEngine* InEngine)
{
    Engine = InEngine;
    // Both levels go to 0, which is High, whatever they held before this call; SkinDetail keeps
    // its value.
    TextureDetail = 0;
    LightmapDetail = 0;
}

void UClient::Flush(UBOOL /*AllowPrecache*/)
{
    // Entries are dereferenced at once, so the list must hold no null viewport; only the render
    // device may be absent. The precache flag is not passed on.
    for (INT i = 0; i < Viewports.Num(); i++)
        if (Viewports(i)->RenderDevice)
            Viewports(i)->RenderDevice->Flush(Viewports(i));
}

void UClient::UpdateGamma()
{
    for (INT i = 0; i < Viewports.Num(); i++)
        if (Viewports(i)->RenderDevice)
            Viewports(i)->RenderDevice->UpdateGamma(Viewports(i));
}

void UClient::RestoreGamma()
{
    for (INT i = 0; i < Viewports.Num(); i++)
        if (Viewports(i)->RenderDevice)
            Viewports(i)->RenderDevice->RestoreGamma();
}

UBOOL UClient::Exec(const char* /*Cmd*/, FOutputDevice& /*Ar*/)
{
    // Returning 0 lets UEngine::Exec offer the command to the audio subsystem and the statistics
    // graph next.
    return 0;
}
