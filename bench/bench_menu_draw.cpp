// The menus' drawing through the engine: 40 images and 20 ten-character
// pixmap texts drawn by the menu binding into a recording interface that
// copies every packet out as the device does, against a plain loop making
// the same 2D drawer quads from corners computed beforehand (one drawer per
// image and per text, as the menus use). The packets of both are compared.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnPackage.h"
#include "engine/XnEngine.h"
#include "materials/XnCanvas.h"
#include "materials/XnMaterial.h"
#include "materials/XnTexture.h"
#include "menu/interaction/FNT_PixmapFontOstral.h"
#include "menu/interaction/MNU_EngineOstral.h"
#include "menu/interaction/MNU_ImageOstral.h"
#include "render/util/FCanvasUtil.h"
#include "tests/fixtures/LevelFixture.h"
#include "tests/fixtures/NullClient.h"
#include "world/XnEngineClasses.h"

namespace
{
// Draws one menu scene in two ways and compares the bytes that reach the render interface. Scene
// builds everything once: a bare engine with a 640 by 480 viewport, the widgets and font, and the
// finished quads for the reference. EngineDraw goes through the widgets, PlainDraw feeds the
// stored quads to FCanvasUtil, and both first clear and then fill the same FSinkInterface. Since
// the comparison is by position, both must draw images first and texts second, in the same
// sequence. BM_MenuDraw makes the comparison after its timed loop.
constexpr INT Images = 40;
constexpr INT Texts = 20;
constexpr INT TextLength = 10;

struct alignas(16) FQ
{
    QWORD Lo, Hi;
};

class FSinkInterface : public FRenderInterface
{
public:
    std::vector<FQ> Out;
    // Clearing the vector keeps its capacity, so once it is large enough the draws no longer pay
    // for allocation.
    FSinkInterface() { Out.reserve(16 * 1024); }
    INT SetDynamicStream(EVertexShader, FVertexStream* InStream) override
    {
        Stream = InStream;
        return 0;
    }
    // Length counts 16-byte units, the size of one FQ. The data is fetched only here, through the
    // pointer kept by SetDynamicStream, so a stream must be set first and still be alive at the
    // draw.
    void DrawPrimitiveOrtho(EPrimitiveType, INT, INT Length, INT, INT, INT, INT) override
    {
        void* Data;
        Stream->GetRawStreamData(&Data, 0);
        const size_t At = Out.size();
        Out.resize(At + Length);
        std::memcpy(&Out[At], Data, (size_t)Length * 16);
    }

private:
    FVertexStream* Stream = nullptr;
};

// One quad as the drawer takes it.
struct FQuad
{
    FLOAT X[4], Y[4], U[4], V[4];
    FColor C[4];
};

struct FMenuScene
{
    FSinkInterface RI;
    UViewport* Viewport = nullptr;
    std::vector<MNU_CMaterialOstral*> Materials;
    std::vector<MNU_CImageOstral*> ImageWidgets;
    FNT_CPixmapFontOstral* Font = nullptr;
    char Text[Texts][TextLength + 1];
    // The reference's corners and its own blend.
    std::vector<FQuad> ImageQuads;
    std::vector<std::vector<FQuad>> TextQuads;
    UFinalBlend* Blend = nullptr;
};

// Takes the lowest byte first: 0xFF808080 becomes (0x80, 0x80, 0x80, 0xFF).
FColor Unpack(DWORD C) { return FColor((BYTE)C, (BYTE)(C >> 8), (BYTE)(C >> 16), (BYTE)(C >> 24)); }

FMenuScene& Scene()
{
    // Made on the first call and never freed, so both benchmarks work on the same objects. Each
    // calls Scene before its timed loop, which keeps the set-up out of the measurement.
    static FMenuScene* S = nullptr;
    if (S)
        return *S;
    // Names, classes and the object system have to be up before the first StaticConstructObject
    // below.
    FName::StaticInit();
    RegisterEngineClasses();
    UObject::StaticInit();
    S = new FMenuScene;
    UNullEngine* Engine = (UNullEngine*)UObject::StaticConstructObject(UNullEngine::StaticClass());
    UNullClient* Client = (UNullClient*)UObject::StaticConstructObject(UNullClient::StaticClass());
    UNullViewport* Viewport = NewBareObject<UNullViewport>("MenuBenchViewport");
    for (UObject* Object : {(UObject*)Engine, (UObject*)Client})
        Object->AddToRoot();
    Viewport->SizeX = 640;
    Viewport->SizeY = 480;
    Viewport->RI = &S->RI;
    UCanvas* Canvas = (UCanvas*)UObject::StaticConstructObject(UCanvas::StaticClass());
    Canvas->AddToRoot();
    Canvas->Viewport = Viewport;
    Canvas->Update();
    Viewport->Canvas = Canvas;
    Client->Viewports.AddItem(Viewport);
    Engine->Client = Client;
    // EngineDraw passes no viewport or interface. This global leads through Client and its
    // Viewports to the viewport whose RI is the recording sink.
    g_pEngine = Engine;
    S->Viewport = Viewport;
    S->Blend = (UFinalBlend*)UObject::StaticConstructObject(UFinalBlend::StaticClass());
    S->Blend->AddToRoot();

    // Images over four textures, each its own rectangle, colours and offset.
    for (INT t = 0; t < 4; t++)
    {
        UTexture* Texture = (UTexture*)UObject::StaticConstructObject(UTexture::StaticClass());
        Texture->AddToRoot();
        Texture->USize = 64 << (t % 2);
        Texture->VSize = 64;
        MNU_CMaterialOstral* Material = new MNU_CMaterialOstral;
        Material->SetUTexture(Texture);
        Material->m_nBlendOp = (BYTE)t;
        S->Materials.push_back(Material);
    }
    for (INT i = 0; i < Images; i++)
    {
        MNU_CImageOstral* Image = new MNU_CImageOstral;
        Image->m_pMaterial = S->Materials[i % 4];
        MNU_CImageState& St = *static_cast<MNU_CImageState*>(Image->m_pState);
        // Left stays below 500 and top below 400, and the largest right edge is 572 (image 38: 494
        // + 40 + 38), so the images lie within the 640 by 480 view.
        St.m_xRect = MNU_CRect{(SWORD)(i * 13 % 500), (SWORD)(i * 13 % 500 + 40 + i), (SWORD)(i * 29 % 400),
                               (SWORD)(i * 29 % 400 + 30)};
        St.m_fOffsetU = 0.125f * (FLOAT)(i % 4);
        St.m_fOffsetV = 0.0625f * (FLOAT)(i % 3);
        // The shifts are 0, 8, 16 and 0. Sums above 255 spill into the next byte: image 39 at
        // corner 3 has 315, giving 0xFF00013B. At corner 2 the spill lands in the top byte, which
        // is already 0xFF.
        for (INT c = 0; c < 4; c++)
            St.m_anColors[c] = 0xFF000000u | (DWORD)(i * 5 + c * 40) << (8 * c % 24);
        S->ImageWidgets.push_back(Image);
        const FLOAT U0 = St.m_fOffsetU, V0 = St.m_fOffsetV;
        const MNU_CRect& R = St.m_xRect;
        // Corners run top left, top right, bottom right, bottom left, and the colours follow the
        // same order. The texture coordinates span exactly 1.0, as no tiling is set on the widgets
        // here.
        FQuad Q{{(FLOAT)R.LEFT, (FLOAT)R.RIGHT, (FLOAT)R.RIGHT, (FLOAT)R.LEFT},
                {(FLOAT)R.TOP, (FLOAT)R.TOP, (FLOAT)R.BOTTOM, (FLOAT)R.BOTTOM},
                {U0, U0 + 1.0f, U0 + 1.0f, U0},
                {V0, V0, V0 + 1.0f, V0 + 1.0f},
                {Unpack(St.m_anColors[0]), Unpack(St.m_anColors[1]), Unpack(St.m_anColors[2]),
                 Unpack(St.m_anColors[3])}};
        S->ImageQuads.push_back(Q);
    }

    // A pixmap font of varied glyphs, and its texts.
    FNT_CPixmapFontOstral* Font = new FNT_CPixmapFontOstral;
    Font->SetName("BenchMenuFont");
    Font->m_nTextureWidth = Font->m_nTextureHeight = 128;
    Font->m_pPixels = new BYTE[128 * 128 * 2]();
    for (INT g = 0; g < FNT_CGlyphFont::GlyphCount; g++)
    {
        FNT_CGlyphFont::Glyph& G = Font->m_axGlyphs[g];
        // The sizes vary with the index so that a wrong glyph or advance shows up in the packets.
        // Glyph 1 is 6 wide and 10 high, with offset 1, top 10 and advance 7.
        G.m_nWidth = (BYTE)(5 + g % 4);
        G.m_nHeight = (BYTE)(9 + g % 3);
        G.m_nXOffset = (SBYTE)(g % 2);
        G.m_nTop = (SBYTE)(9 + g % 3);
        G.m_nAdvance = (SBYTE)(G.m_nWidth + 1);
        G.m_fLeftU = (FLOAT)(g % 12) / 12.0f;
        G.m_fRightU = G.m_fLeftU + (FLOAT)G.m_nWidth / 128.0f;
        G.m_fTopV = (FLOAT)(g / 12) / 8.0f;
        G.m_fBottomV = G.m_fTopV + (FLOAT)G.m_nHeight / 128.0f;
    }
    // Comes after the size, pixels and glyphs are filled in; the texture is used straight
    // afterwards and by PlainDraw.
    Font->InitializeRenderer();
    Font->m_pTexture->AddToRoot();
    S->Font = Font;
    S->TextQuads.resize(Texts);
    for (INT t = 0; t < Texts; t++)
    {
        // Codes run from 33 to 122, so subtracting 32 below gives glyphs 1 to 90, and no character
        // can end the string early.
        for (INT c = 0; c < TextLength; c++)
            S->Text[t][c] = (char)(33 + (t * 11 + c * 7) % 90);
        S->Text[t][TextLength] = 0;
        // Start, line height and colour repeat the arguments EngineDraw gives to DrawString;
        // change them in both places.
        INT Pen = 20 + t * 3;
        const INT Y = 30 + t * 20;
        const FColor C = Unpack(0xFF808080u + (DWORD)t);
        for (INT c = 0; c < TextLength; c++)
        {
            const FNT_CGlyphFont::Glyph& G = Font->m_axGlyphs[S->Text[t][c] - 32];
            // Each glyph quad is half a pixel larger on every side, while its texture coordinates
            // stay as they are. For text 0 the first character is glyph 1 at pen 20: left 20.5,
            // right 27.5, and the next pen is 27.
            const FLOAT L = (FLOAT)Pen + ((FLOAT)G.m_nXOffset - 0.5f);
            const FLOAT R = (FLOAT)Pen + ((FLOAT)G.m_nXOffset + (FLOAT)G.m_nWidth + 0.5f);
            // Text Y counts up from the bottom of the 480-line view, while quads count down from
            // the top: 480 - (30 + 10.5) = 439.5.
            const FLOAT T = 480.0f - ((FLOAT)Y + ((FLOAT)G.m_nTop + 0.5f));
            const FLOAT H = (FLOAT)G.m_nHeight + 1.0f;
            S->TextQuads[t].push_back(FQuad{{L, R, R, L},
                                            {T, T, T + H, T + H},
                                            {G.m_fLeftU, G.m_fRightU, G.m_fRightU, G.m_fLeftU},
                                            {G.m_fTopV, G.m_fTopV, G.m_fBottomV, G.m_fBottomV},
                                            {C, C, C, C}});
            Pen += G.m_nAdvance;
        }
    }
    return *S;
}

void EngineDraw(FMenuScene& S)
{
    S.RI.Out.clear();
    for (MNU_CImageOstral* Image : S.ImageWidgets)
        Image->Draw();
    for (INT t = 0; t < Texts; t++)
        S.Font->DrawString(S.Text[t], 20 + t * 3, 30 + t * 20, 1.0f, 0xFF808080u + (DWORD)t, false, false, false,
                           TextLength);
}

void Plain(FCanvasUtil& Util, const FQuad& Q, UMaterial* Material)
{
    Util.DrawQuad(Q.X[0], Q.Y[0], Q.U[0], Q.V[0], Q.C[0], Q.X[1], Q.Y[1], Q.U[1], Q.V[1], Q.C[1], Q.X[2], Q.Y[2],
                  Q.U[2], Q.V[2], Q.C[2], Q.X[3], Q.Y[3], Q.U[3], Q.V[3], Q.C[3], 0.0f, Material, 0.0f);
}

void PlainDraw(FMenuScene& S)
{
    S.RI.Out.clear();
    for (INT i = 0; i < Images; i++)
    {
        // One blend object is pointed at each texture in turn. The drawer's scope ends before the
        // next pass changes the material.
        S.Blend->Material = S.Materials[i % 4]->m_pTexture;
        FCanvasUtil Util(S.Viewport, &S.RI, 1, 0);
        Plain(Util, S.ImageQuads[i], S.Blend);
    }
    S.Blend->Material = S.Font->m_pTexture;
    for (INT t = 0; t < Texts; t++)
    {
        FCanvasUtil Util(S.Viewport, &S.RI, 1, 0);
        for (const FQuad& Q : S.TextQuads[t])
            Plain(Util, Q, S.Blend);
    }
}

bool SamePackets(const std::vector<FQ>& A, const std::vector<FQ>& B)
{
    // The sizes must be compared first, since memcmp reads A.size() elements from both.
    return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(FQ)) == 0;
}

void BM_MenuDraw(benchmark::State& State)
{
    FMenuScene& S = Scene();
    for (auto _ : State)
    {
        EngineDraw(S);
        benchmark::DoNotOptimize(S.RI.Out.data());
    }
    // A copy is needed because PlainDraw clears and refills the same vector.
    const std::vector<FQ> Engine = S.RI.Out;
    PlainDraw(S);
    // Two empty recordings would compare equal, so a menu that draws nothing is caught separately.
    if (Engine.empty() || !SamePackets(Engine, S.RI.Out))
        State.SkipWithError("the menus' packets differ from the plain loop's");
    State.SetItemsProcessed(State.iterations() * (Images + Texts));
}

void BM_PlainMenuDraw(benchmark::State& State)
{
    FMenuScene& S = Scene();
    for (auto _ : State)
    {
        PlainDraw(S);
        benchmark::DoNotOptimize(S.RI.Out.data());
    }
    State.SetItemsProcessed(State.iterations() * (Images + Texts));
}

BENCHMARK(BM_MenuDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainMenuDraw)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv,
                         {{"40 menu images and 20 pixmap texts vs a plain quad loop", "BM_MenuDraw",
                           "BM_PlainMenuDraw", 2.0}});
}
