// The console's render device in its least form: it starts and stops, and
// records both (the stand-in recorder), and draws nothing: a lock gives no
// render interface.
#pragma once

#include "engine/XnRenderDevice.h"

class UPSX2RenderDevice : public URenderDevice
{
    DECLARE_CLASS(UPSX2RenderDevice, URenderDevice, CLASS_Config, PSX2Render)

public:
    UPSX2RenderDevice() {}

    UBOOL Init() override;
    UBOOL SetRes(UViewport*, INT, INT, UBOOL, INT) override { return 1; }
    void Exit(UViewport* Viewport) override;
    void Flush(UViewport*) override {}
    void FlushResource(QWORD) override {}
    void UpdateGamma(UViewport*) override {}
    void RestoreGamma() override {}
    UBOOL Exec(const char*, FOutputDevice&) override { return 0; }
    FRenderInterface* Lock(UViewport*, BYTE*, INT*) override { return nullptr; }
    void Unlock(FRenderInterface*) override {}
    void Present(UViewport*) override {}
    void ReadPixels(UViewport*, FColor*) override {}
    void SetEmulationMode(INT) override {}
    FRenderCaps* GetRenderCaps() override { return nullptr; }
};
