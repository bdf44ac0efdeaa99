// URenderDevice: the abstract render device of the viewports, with its
// configuration properties and the defaults of the operations a device
// need not supply.
#pragma once

#include "core/XnColor.h"
#include "core/XnSubsystem.h"

class UViewport;
class UCanvas;
class FRenderInterface;

// What a device can do; the console's device sets the first word to 1.
struct FRenderCaps
{
    INT Caps = 0;
};

// Set while the menus keep their textures in the device's shadow buffer;
// a loading frame clears it.
extern UBOOL GUsingZolvaTexturesInShadowBuffer;

class URenderDevice : public USubsystem
{
    DECLARE_ABSTRACT_CLASS(URenderDevice, USubsystem, CLASS_Abstract | CLASS_Config, Engine)
    static void InternalConstructor(void* X) { UObject::InternalConstructor(X); }

public:
    // First flag byte; clear in the class defaults.
    BYTE DeviceFlags;
    UBOOL HighDetailActors;
    FStringNoInit Description;
    INT DescFlags;
    UBOOL DetailTextures;
    UBOOL UseCompressedLightmaps;

    URenderDevice() {}
    ~URenderDevice() override { ConditionalDestroy(); }
    void StaticConstructor();

    // Supplied by the device.
    virtual UBOOL Init() = 0;
    virtual UBOOL SetRes(UViewport* Viewport, INT NewX, INT NewY, UBOOL Fullscreen, INT ColorBytes = 0) = 0;
    virtual void Exit(UViewport* Viewport) = 0;
    virtual void Flush(UViewport* Viewport) = 0;
    virtual void FlushResource(QWORD CacheId) = 0;
    virtual void UpdateGamma(UViewport* Viewport) = 0;
    virtual void RestoreGamma() = 0;
    // (Exec, from FExec.)
    // A render interface for the frame, or null.
    virtual FRenderInterface* Lock(UViewport* Viewport, BYTE* HitData, INT* HitSize) = 0;
    virtual void Unlock(FRenderInterface* RI) = 0;
    virtual void Present(UViewport* Viewport) = 0;
    // Width x height pixels of the last frame.
    virtual void ReadPixels(UViewport* Viewport, FColor* Pixels) = 0;
    virtual void SetEmulationMode(INT Mode) = 0;
    virtual FRenderCaps* GetRenderCaps() = 0;

    // Defaults of the operations most devices leave alone: they do nothing.
    // A movie shown in the canvas: opened (Name may be rewritten in place;
    // 0 when nothing opened), started at (X, Y), its picture drawn into the
    // frame between a lock and an unlock, stopped, closed.
    virtual INT OpenVideo(UCanvas* /*Canvas*/, char* /*Name*/, INT /*Flags*/) { return 0; }
    virtual void CloseVideo(UCanvas* /*Canvas*/) {}
    virtual void m_vVideoSetFrame(UCanvas* /*Canvas*/, INT /*Frame*/) {}
    virtual void DisplayVideo(UCanvas* /*Canvas*/, void* /*Buffer*/, INT /*Loop*/) {}
    virtual void StartVideo(UCanvas* /*Canvas*/, INT /*X*/, INT /*Y*/, INT /*Flags*/) {}
    virtual void StopVideo(UCanvas* /*Canvas*/) {}
    // Which surface the frame draws into (the effects' or the screen).
    virtual void ChangeDrawingSurface(INT /*Surface*/, INT /*Flag*/) {}
    virtual void HandleFullScreenEffects(UViewport*) {}
    virtual void PerformReticuleVisibilityChecks() {}
    virtual void AnalyzeReticuleVisibilityChecks() {}
    virtual void CleanupReticuleVisibilityChecks() {}
    virtual INT GetRenderingMode() { return 0; }
    virtual void SetRenderingMode(INT /*Mode*/) {}
    // The device's statistics text; empty by default.
    virtual FString GetStats(INT /*Id*/, FLOAT /*Time*/) { return FString(); }
};
