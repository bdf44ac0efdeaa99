// The console's render device: the class the engine creates from the
// package "PSX2Render". It holds no drawing state; every operation forwards
// to the one render interface (PSX2RenderInterface). The video hooks, the
// console commands and the read-back are in XnPS2DeviceServices.cpp.
#pragma once

#include "engine/XnRenderDevice.h"

class UTexture;

class UPSX2RenderDevice : public URenderDevice
{
    DECLARE_CLASS(UPSX2RenderDevice, URenderDevice, CLASS_Config, PSX2Render)

public:
    FRenderCaps RenderCaps;
    // The scope textures the engine's draw stores every frame, and its
    // request that the next drawn frame render the scene in both precache
    // modes (the draw clears it once served).
    UTexture* ScopeBlurMask;
    UTexture* ScopeBlurAdd;
    UBOOL bPrecacheRequest;

    UPSX2RenderDevice();

    UBOOL Init() override;
    UBOOL SetRes(UViewport* Viewport, INT NewX, INT NewY, UBOOL Fullscreen, INT ColorBytes = 0) override;
    void Exit(UViewport* Viewport) override;
    void Flush(UViewport* Viewport) override;
    void FlushResource(QWORD) override {}
    void UpdateGamma(UViewport*) override {}
    void RestoreGamma() override {}
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;
    FRenderInterface* Lock(UViewport* Viewport, BYTE* HitData, INT* HitSize) override;
    void Unlock(FRenderInterface* RI) override;
    void Present(UViewport* Viewport) override;
    void ReadPixels(UViewport* Viewport, FColor* Pixels) override;
    void SetEmulationMode(INT) override {}
    FRenderCaps* GetRenderCaps() override { return &RenderCaps; }
    // The movie player's hooks: Name's last three characters become "pss"
    // (in place); a file part beginning with 'f' opens "facts\\eng_" and it
    // at 352 x 288, any other the file part at 512 x 512; 1 when a player
    // was made. The canvas, Flags and Buffer are not used.
    INT OpenVideo(UCanvas* Canvas, char* Name, INT Flags) override;
    void StartVideo(UCanvas* Canvas, INT X, INT Y, INT Flags) override;
    // Splices the player's picture into the frame at this point and takes
    // its fade for the next Unlock.
    void DisplayVideo(UCanvas* Canvas, void* Buffer, INT Loop) override;
    void StopVideo(UCanvas* Canvas) override;
    void CloseVideo(UCanvas* Canvas) override;
    void m_vVideoSetFrame(UCanvas*, INT) override {}
    void ChangeDrawingSurface(INT, INT) override {}
    // "Thrases: %d, Surfs: %d": the frame's texture uploads and surfaces.
    FString GetStats(INT Id, FLOAT Time) override;
};

// Registers the device class in its package; once, at start-up.
void InitPSX2RenderPackage();
