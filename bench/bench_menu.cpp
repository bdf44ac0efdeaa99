// A playing menu page of 50 images, each with 4 keyframes on the Square
// curve, ticked through the menu library, against a plain loop that finds
// each element's segment and blends the same fields of plain structs through
// the same curve table.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/BenchMain.h"
#include "core/XnAnsi.h"
#include "core/XnArchiveFields.h"
#include "menu/framework/MNU_Image.h"
#include "menu/framework/MNU_Page.h"

namespace
{
// Plays the same keyframe animation twice, through a menu page and through a plain loop over
// structs, and times one tick of each. Fields computes the key values for both sides, so they
// start from identical data; Store and Read carry them in and out of the menu's image state. Both
// sets advance by Step and go back to time 0 once past Loop. Before the menu is timed, Agree runs
// the two side by side and demands exact equality, so the plain loop has to follow the library's
// arithmetic and not just come close.
constexpr int Elements = 50;
constexpr int KeyCount = 4;
constexpr FLOAT Step = 0.013f;
// Frame 30 falls at 3.0 seconds. About 224 steps reach 2.912 before the wrap, so the last segment
// is blended but never completed.
constexpr FLOAT Loop = 2.9f; // wrap before the last keyframe (frame 30)

// The fields an image state blends.
struct FImageFields
{
    FLOAT Rotation;
    SWORD Rect[4];
    SWORD Center[2];
    FLOAT Tiling[2], Offset[2];
    DWORD Colors[4];
};

// Element 2 at key 1 gets rotation 12 and rectangle 46, 53, 60, 67. The colour factor is at most
// 49 + 3 + 3 + 1 = 56, and 4 * 56 = 224 still fits a byte, so no channel carries into the next.
FImageFields Fields(int e, int k)
{
    FImageFields f;
    f.Rotation = (FLOAT)(e + k * 10);
    for (int i = 0; i < 4; i++)
    {
        f.Rect[i] = (SWORD)(e * 3 + k * 40 + i * 7);
        f.Colors[i] = 0x01020304u * (DWORD)(e + k + i + 1);
    }
    f.Center[0] = (SWORD)k;
    f.Center[1] = (SWORD)(e - k);
    f.Tiling[0] = 1.0f + (FLOAT)k;
    f.Tiling[1] = 1.0f - (FLOAT)k;
    f.Offset[0] = 0.5f * (FLOAT)k;
    f.Offset[1] = (FLOAT)e;
    return f;
}

void Store(MNU_CImageState* s, const FImageFields& f)
{
    s->m_fRotation = f.Rotation;
    // The values are given in the order left, right, top, bottom, the order in which Read takes
    // them back by name.
    s->m_xRect = {f.Rect[0], f.Rect[1], f.Rect[2], f.Rect[3]};
    s->m_xRotationCenter = {f.Center[0], f.Center[1]};
    s->m_fTilingU = f.Tiling[0];
    s->m_fTilingV = f.Tiling[1];
    s->m_fOffsetU = f.Offset[0];
    s->m_fOffsetV = f.Offset[1];
    std::memcpy(s->m_anColors, f.Colors, sizeof f.Colors);
}

FImageFields Read(const MNU_CImageState* s)
{
    FImageFields f;
    f.Rotation = s->m_fRotation;
    f.Rect[0] = s->m_xRect.LEFT;
    f.Rect[1] = s->m_xRect.RIGHT;
    f.Rect[2] = s->m_xRect.TOP;
    f.Rect[3] = s->m_xRect.BOTTOM;
    f.Center[0] = s->m_xRotationCenter.x;
    f.Center[1] = s->m_xRotationCenter.y;
    f.Tiling[0] = s->m_fTilingU;
    f.Tiling[1] = s->m_fTilingV;
    f.Offset[0] = s->m_fOffsetU;
    f.Offset[1] = s->m_fOffsetV;
    std::memcpy(f.Colors, s->m_anColors, sizeof f.Colors);
    return f;
}

bool Same(const FImageFields& a, const FImageFields& b)
{
    return std::memcmp(&a.Rect, &b.Rect, sizeof a.Rect) == 0 && a.Rotation == b.Rotation &&
           std::memcmp(&a.Center, &b.Center, sizeof a.Center) == 0 && a.Tiling[0] == b.Tiling[0] &&
           a.Tiling[1] == b.Tiling[1] && a.Offset[0] == b.Offset[0] && a.Offset[1] == b.Offset[1] &&
           std::memcmp(&a.Colors, &b.Colors, sizeof a.Colors) == 0;
}

struct FPageSet
{
    MNU_CInterpolator Interpolator;
    MNU_CPage Page;
    FPageSet()
    {
        // The global pointer refers to a member of this object and the destructor clears it. Two
        // FPageSet objects must therefore not be alive together: the first to go would leave the
        // other without an interpolator.
        MNU_CSingleton<MNU_CInterpolator>::m_pSingleton = &Interpolator;
        for (int e = 0; e < Elements; e++)
        {
            MNU_CElement* element = new MNU_CElement(new MNU_CImage);
            for (int k = 0; k < KeyCount; k++)
            {
                MNU_CImageState* s = new MNU_CImageState;
                Store(s, Fields(e, k));
                MNU_CKeyframe* key = new MNU_CKeyframe(s);
                key->m_nFrame = k * 10;
                // The plain loop uses Square from key 0 onwards, so the two sides agree only if a
                // segment takes its curve from the key it ends at, not the one it starts from.
                key->m_nInterpolation = k ? MNU_CInterpolator::Square : MNU_CInterpolator::None;
                element->InsertKeyframe(key);
            }
            Page.m_lstElements.push_back(element);
        }
        Page.SetTime(0.0f, false);
        Page.m_bPlaying = 1;
    }
    ~FPageSet() { MNU_CSingleton<MNU_CInterpolator>::m_pSingleton = nullptr; }
    void Tick()
    {
        Page.Tick(Step);
        // The wrap comes after the blend, as in FPlainSet::Tick, so both sides also show the one
        // step that passes Loop.
        if (Page.m_fTime > Loop)
            Page.m_fTime = 0.0f;
    }
};

// The reference: plain structs, one scan per element, the same table.
struct FPlainElement
{
    FImageFields Keys[KeyCount];
    INT Frame[KeyCount];
    FImageFields Now;
};

struct FPlainSet
{
    MNU_CInterpolator Interpolator;
    std::vector<FPlainElement> Items;
    FLOAT Time = 0.0f;
    FPlainSet()
    {
        Items.resize(Elements);
        for (int e = 0; e < Elements; e++)
        {
            for (int k = 0; k < KeyCount; k++)
            {
                Items[e].Keys[k] = Fields(e, k);
                Items[e].Frame[k] = k * 10;
            }
            Items[e].Now = Items[e].Keys[0];
        }
    }
    FLOAT Blend(FLOAT a, FLOAT b, FLOAT ratio) const
    {
        // The ratio picks one of 300 table steps: 0.5 gives index 150. A ratio of 1.0 would give
        // 300, hence the limit to 299. Negative ratios are not handled; the segment scan rules
        // them out by starting at a key not later than the current time.
        SQWORD i = appTrunc(300.0f * ratio);
        if (i > 299)
            i = 299;
        return (b - a) * Interpolator.m_apfTables[MNU_CInterpolator::Square][i] + a;
    }
    void Tick()
    {
        Time += Step;
        const FLOAT t = Time;
        for (FPlainElement& e : Items)
        {
            // Finds the last key whose time has come. Frames are tenths of a second, so at t = 1.5
            // the scan stops at k = 1 (1.0 s), and the ratio towards key 2 (2.0 s) is 0.5.
            int k = 0;
            while (k + 1 < KeyCount && (FLOAT)(e.Frame[k + 1] * 100) / 1000.0f <= t)
                k++;
            // Past the last key there is no segment to blend, so its values are held.
            if (k + 1 >= KeyCount)
            {
                e.Now = e.Keys[k];
                continue;
            }
            const FLOAT start = (FLOAT)(e.Frame[k] * 100) / 1000.0f;
            const FLOAT ratio = (t - start) / ((FLOAT)(e.Frame[k + 1] * 100) / 1000.0f - start);
            const FImageFields& a = e.Keys[k];
            const FImageFields& b = e.Keys[k + 1];
            FImageFields& o = e.Now;
            o.Rotation = Blend(a.Rotation, b.Rotation, ratio);
            for (int i = 0; i < 4; i++)
                o.Rect[i] = appTruncWord(Blend(a.Rect[i], b.Rect[i], ratio));
            for (int i = 0; i < 2; i++)
            {
                o.Center[i] = appTruncWord(Blend(a.Center[i], b.Center[i], ratio));
                o.Tiling[i] = Blend(a.Tiling[i], b.Tiling[i], ratio);
                o.Offset[i] = Blend(a.Offset[i], b.Offset[i], ratio);
            }
            for (int i = 0; i < 4; i++)
            {
                DWORD c = 0;
                // Each 8-bit channel is blended and truncated by itself, then put back in place;
                // blending the whole DWORD would let channels run into each other.
                for (int s = 0; s < 32; s += 8)
                    c |= ((DWORD)appTrunc(Blend((FLOAT)((a.Colors[i] >> s) & 0xFF), (FLOAT)((b.Colors[i] >> s) & 0xFF), ratio)) & 0xFF) << s;
                o.Colors[i] = c;
            }
        }
        if (Time > Loop)
            Time = 0.0f;
    }
};

// Both sides agree after the same ticks.
bool Agree()
{
    FPageSet Menu;
    FPlainSet Plain;
    // 400 ticks cover one full loop, the wrap and most of a second loop, with a comparison after
    // each tick.
    for (int i = 0; i < 400; i++)
    {
        Menu.Tick();
        Plain.Tick();
        for (int e = 0; e < Elements; e++)
            if (!Same(Read(static_cast<MNU_CImageState*>(Menu.Page.m_lstElements[e]->m_pWidget->m_pState)), Plain.Items[e].Now))
                return false;
    }
    return true;
}

void BM_MenuTick(benchmark::State& State)
{
    // The check runs outside the timed loop, and a mismatch keeps that loop from running. Its sets
    // are destroyed on return, before the set below claims the interpolator pointer.
    if (!Agree())
        State.SkipWithError("menu and plain blends differ");
    FPageSet Set;
    for (auto _ : State)
    {
        Set.Tick();
        benchmark::ClobberMemory();
    }
}

void BM_PlainTick(benchmark::State& State)
{
    FPlainSet Set;
    for (auto _ : State)
    {
        Set.Tick();
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_MenuTick);
BENCHMARK(BM_PlainTick);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, {{"Menu page tick, 50 images x 4 Square keyframes, vs plain loop", "BM_MenuTick", "BM_PlainTick", 2.0}});
}
