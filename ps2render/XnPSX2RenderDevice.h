// The console's render device: the class the engine creates from the
// package "PSX2Render". It holds no drawing state; every operation forwards
// to the one render interface (PSX2RenderInterface).
#pragma once

#include "engine/XnRenderDevice.h"

class UPSX2RenderDevice : public URenderDevice
{
    DECLARE_CLASS(UPSX2RenderDevice, URenderDevice, CLASS_Config, PSX2Render)

public:
    FRenderCaps RenderCaps;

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
    UBOOL OpenVideo(const char* Filename) override;
    void CloseVideo() override;
    void m_vVideoSetFrame(INT) override {}
    void DisplayVideo() override;
    void StartVideo() override;
    void StopVideo() override;
    FString GetStats(INT Id, FLOAT Time) override;
};

// Registers the device class in its package; once, at start-up.
void InitPSX2RenderPackage();
