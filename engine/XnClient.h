// UClient: the engine's owner of the viewports and of the display settings.
// The console client supplies the window and viewport operations.
#pragma once

#include "core/XnProp.h"

class UEngine;
class UViewport;
class UInteractionMaster;

enum EViewportType
{
    VIEWPORT_Full = 0,
    VIEWPORT_SplitUpper = 1,
    VIEWPORT_SplitLower = 2,
};

class UClient : public UObject
{
    DECLARE_ABSTRACT_CLASS(UClient, UObject, CLASS_Abstract | CLASS_Config, Engine)
    static void InternalConstructor(void* X) { UObject::InternalConstructor(X); }

public:
    UEngine* Engine;
    TArrayNoInit<UViewport*> Viewports;
    // Configuration.
    UBOOL CaptureMouse;
    UBOOL ScreenFlashes;
    UBOOL NoFractalAnim;
    INT WindowedViewportX;
    INT WindowedViewportY;
    INT FullscreenViewportX;
    INT FullscreenViewportY;
    FLOAT Brightness;
    FLOAT Contrast;
    FLOAT Gamma;
    BYTE TextureDetail; // of the enumeration "Details": 0 High .. 3 Ultra Low
    BYTE SkinDetail;
    BYTE LightmapDetail;
    INT TextureMinLOD;
    INT TextureMaxLOD;
    FLOAT MinDesiredFrameRate;
    // The viewport the client's tick is painting.
    UViewport* PaintViewport;
    UInteractionMaster* InteractionMaster;

    // Registers as the texture system's client.
    UClient();
    ~UClient() override { ConditionalDestroy(); }
    void StaticConstructor();

    void Destroy() override;
    void Serialize(FArchive& Ar) override;
    // Keeps "Brightness" within 0..1.
    void PostEditChange() override;

    virtual void Init(UEngine* InEngine);
    // Each viewport's render device; viewports without one are passed by.
    virtual void Flush(UBOOL AllowPrecache);
    virtual void UpdateGamma();
    virtual void RestoreGamma();
    virtual void ShowViewportWindows(DWORD ShowFlags, UBOOL DoShow) = 0;
    virtual void EnableViewportWindows(DWORD ShowFlags, UBOOL DoEnable) = 0;
    virtual void Tick() = 0;
    // Handles nothing here.
    virtual UBOOL Exec(const char* Cmd, FOutputDevice& Ar);
    virtual UViewport* NewViewport(FName Name, EViewportType Type) = 0;
    virtual void MakeCurrent(UViewport* Viewport) = 0;
    virtual UViewport* GetLastCurrent() = 0;
};

