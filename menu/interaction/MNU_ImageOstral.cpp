/*
 * Draws menu images as engine quads, confines scrolling text to its box, and provides the viewport
 * and blend look-ups that the menu fonts share. Draw picks the material, takes the image's state
 * by way of the display stack, wraps the texture coordinates and stretches the rectangle to the
 * canvas. The scroller's two methods belong together: OnPreDraw narrows the viewport and saves the
 * text's top and bottom, and OnPostDraw sets the viewport to the canvas size and puts those edges
 * back.
 */
#include "menu/interaction/MNU_ImageOstral.h"

#include <cmath>
#include <cstring>

#include "engine/XnEngine.h"
#include "engine/XnGame.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnViewport.h"
#include "materials/XnCanvas.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "menu/interaction/MNU_EngineOstral.h"
#include "menu/framework/MNU_DisplayStack.h"
#include "menu/framework/MNU_Text.h"
#include "render/util/FCanvasUtil.h"

namespace
{
// Images whose height is drawn unstretched (exact material names).
const char* const TextureNotStrench[] = {"border_entry_1", "border_entry_2", "Selector_leftmenu", "Selector"};

UFinalBlend* GMenuImageBlend = nullptr;

bool KeepsItsHeight(const std::string& name)
{
    for (const char* kept : TextureNotStrench)
        if (name == kept)
            return true;
    return false;
}

FColor MenuColor(DWORD c)
{
    return FColor((BYTE)c, (BYTE)(c >> 8), (BYTE)(c >> 16), (BYTE)(c >> 24));
}

// Coordinates below 0 wrap into the first repeat; a negative tiling starts
// from the far side.
void WrapStart(FLOAT& start, FLOAT span)
{
    // Only whole repeats are removed: -1.25 becomes -0.25, and -0.25 stays as it is.
    if (start < 0.0f)
        start -= (FLOAT)(INT)std::ceil(start);
    // A span of -1 moves a start of 0 to 1, so the texture runs backwards from 1 to 0.
    if (span < 0.0f)
        start -= (FLOAT)(INT)std::ceil(span);
}
} // namespace

UViewport* MNU_OstralViewport()
{
    if (!g_pEngine)
        return nullptr;
    return FirstViewportOf(g_pEngine->DedicatedClient ? g_pEngine->DedicatedClient : g_pEngine->Client);
}

UFinalBlend* MNU_OstralBlend(UFinalBlend*& Slot)
{
    if (!Slot)
    {
        // Made on first use and then reused, so Slot has to be lasting storage such as a
        // file-level pointer. The material and blending remain as last written, which is why
        // callers set both before drawing.
        Slot = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
        KeepUntilCollected((UObject**)&Slot);
        Slot->bRunTime = 1;
    }
    return Slot;
}

BYTE MNU_CImageOstral::BlendingMode(BYTE blendOp)
{
    // The two numberings differ, so a material's blend op cannot be copied straight into
    // FrameBufferBlending: 1 becomes 4, while 2 stays 2. Values without a case, such as 3, give 0.
    switch (blendOp)
    {
    case 1: return 4;
    case 2: return 2;
    case 4: return 8;
    case 5: return 1;
    default: return 0;
    }
}

void MNU_CImageOstral::Draw()
{
    UViewport* viewport = MNU_OstralViewport();
    if (!viewport || !viewport->RI)
        return;
    // A material on the display stack replaces the image's own. The cast needs materials made by
    // MNU_CWidgetFactoryOstral.
    MNU_CMaterialOstral* material =
        static_cast<MNU_CMaterialOstral*>(MNU_CDisplayStack::m_pMaterial ? MNU_CDisplayStack::m_pMaterial : m_pMaterial);
    if (!material || !material->m_pTexture)
        return;
    MNU_CImageState st;
    MNU_CDisplayStack::GetOffsetState(&st, m_pState);

    UFinalBlend* blend = MNU_OstralBlend(GMenuImageBlend);
    blend->Material = material->m_pTexture;
    blend->FrameBufferBlending = BlendingMode(material->m_nBlendOp);

    FLOAT u0 = st.m_fOffsetU + material->GetRegionOffsetX();
    FLOAT v0 = st.m_fOffsetV + material->GetRegionOffsetY();
    const FLOAT du = st.m_fTilingU * material->GetRegionTilingX();
    const FLOAT dv = st.m_fTilingV * material->GetRegionTilingY();
    WrapStart(u0, du);
    WrapStart(v0, dv);

    const FLOAT angle = 3.1415925f * st.m_fRotation / 180.0f;
    const UCanvas* canvas = viewport->Canvas;
    const FLOAT sx = canvas ? canvas->StretchX : 1.0f, sy = canvas ? canvas->StretchY : 1.0f;
    const MNU_CRect& r = st.m_xRect;
    FLOAT x1, x2, y1, y2;
    // Tested before rotation, so a listed name decides alone. At a vertical stretch of 2, a
    // rectangle from 20 to 40 is drawn from 40 to 60 here, but from 40 to 80 in the last branch.
    if (KeepsItsHeight(material->m_strName))
    {
        x1 = r.LEFT * sx, x2 = r.RIGHT * sx;
        y1 = r.TOP * sy, y2 = y1 + (FLOAT)(r.BOTTOM - r.TOP);
    }
    else if (st.m_fRotation > 0.0f)
    {
        // The quad's own turn applies the stretch.
        x1 = r.LEFT, x2 = r.RIGHT, y1 = r.TOP, y2 = r.BOTTOM;
    }
    else
    {
        x1 = r.LEFT * sx, x2 = r.RIGHT * sx;
        y1 = r.TOP * sy, y2 = r.BOTTOM * sy;
    }
    FCanvasUtil util(viewport, viewport->RI, 1, 0);
    // Corners run clockwise from the top left, which fixes the order of the colours: 0 top left, 1
    // top right, 2 bottom right, 3 bottom left.
    util.DrawQuad(x1, y1, u0, v0, MenuColor(st.m_anColors[0]), x2, y1, u0 + du, v0, MenuColor(st.m_anColors[1]), x2, y2,
                  u0 + du, v0 + dv, MenuColor(st.m_anColors[2]), x1, y2, u0, v0 + dv, MenuColor(st.m_anColors[3]), 0.0f,
                  blend, angle);
}

bool MNU_CTextScrollerDrawHandlerOstral::OnPreDraw(const MNU_CElement& element)
{
    MNU_CElement* text = m_xScroller.m_pElement;
    UViewport* viewport = MNU_OstralViewport();
    if (!text || !text->m_pWidget || text->m_pWidget->GetType() != MNU_CWidget::TEXT || !viewport)
        return false;
    MNU_CRect& r = static_cast<MNU_CRectState*>(text->m_pWidget->m_pState)->m_xRect;
    const UCanvas* canvas = viewport->Canvas;
    const FLOAT sx = canvas ? canvas->StretchX : 1.0f, sy = canvas ? canvas->StretchY : 1.0f;
    if (viewport->RI)
        viewport->RI->SetViewport((INT)(r.LEFT * sx), (INT)(r.TOP * sy), (INT)((r.RIGHT - r.LEFT) * sx),
                                  (INT)((r.BOTTOM - r.TOP) * sy));
    // With top 100, bottom 300 and a stretch of 1.5, the render viewport starts at 150 and is 300
    // high, while SizeY gets the unstretched 200.
    viewport->SizeY = r.BOTTOM - r.TOP;
    // Saved before the base class's OnPreDraw runs, because r refers to the live state and
    // OnPostDraw restores these values into it.
    m_nSavedTop = r.TOP;
    m_nSavedBottom = r.BOTTOM;
    return MNU_CTextScrollerDrawHandler::OnPreDraw(element);
}

bool MNU_CTextScrollerDrawHandlerOstral::OnPostDraw(const MNU_CElement&)
{
    MNU_CElement* text = m_xScroller.m_pElement;
    UViewport* viewport = MNU_OstralViewport();
    if (!text || !text->m_pWidget || text->m_pWidget->GetType() != MNU_CWidget::TEXT || !viewport)
        return false;
    // The full size is taken from the canvas because OnPreDraw has overwritten the viewport's
    // SizeY.
    const INT width = viewport->Canvas ? viewport->Canvas->SizeX : 0;
    const INT height = viewport->Canvas ? viewport->Canvas->SizeY : 0;
    if (viewport->RI)
        viewport->RI->SetViewport(0, 0, width, height);
    viewport->SizeY = height;
    MNU_CRect& r = static_cast<MNU_CRectState*>(text->m_pWidget->m_pState)->m_xRect;
    r.TOP = m_nSavedTop;
    r.BOTTOM = m_nSavedBottom;
    return false;
}
