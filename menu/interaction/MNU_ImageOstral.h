// The menu library's drawing through the engine: images as canvas quads, the
// text scroller's clip on the render interface, and what both share with the
// pixmap fonts (the first viewport, run-time blends).
#pragma once

#include "menu/framework/MNU_Image.h"
#include "menu/framework/MNU_TextScroller.h"

class UFinalBlend;
class UViewport;

// The first viewport of the engine's client (its standby client when set);
// null without an engine, client or viewport.
UViewport* MNU_OstralViewport();
// The blend kept in Slot: made on first use in the transient package, marked
// run-time, and nulled by the next garbage collection (made again after).
UFinalBlend* MNU_OstralBlend(UFinalBlend*& Slot);

class MNU_CImageOstral : public MNU_CImage
{
public:
    // One quad on the first viewport through the image's blend; nothing
    // without a viewport, a material or its texture.
    void Draw() override;

    // The frame-buffer blending of a material blend operation.
    static BYTE BlendingMode(BYTE blendOp);
};

// Clips the render interface to the scrolling text while it draws.
class MNU_CTextScrollerDrawHandlerOstral : public MNU_CTextScrollerDrawHandler
{
public:
    SWORD m_nSavedTop = 0;
    SWORD m_nSavedBottom = 0;

    using MNU_CTextScrollerDrawHandler::MNU_CTextScrollerDrawHandler;
    bool OnPreDraw(const MNU_CElement& element) override;
    bool OnPostDraw(const MNU_CElement& element) override;
};
