// The BSP builder's light maps: every drawn face gets a light map of its own
// (a texel every LightMapScale units, the outer texels' centres on the face's
// edges), packed with the other light maps of its section onto the section's
// page, and baked as a run-time light map is built: its zone's ambient light
// at half strength, then each baked light through a shadow bitmap (a line
// check from each texel to the light), smoothed, lit by the light's effect
// with the light-map falloff and added. Each page is then reduced to 256
// colours (format 0, one byte a texel).
#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

#include "core/XnMem.h"
#include "materials/XnTexture.h"
#include "physics/XnModelLight.h"
#include "render/lighting/FDynamicLight.h"
#include "render/lighting/XnLightMap.h"
#include "tools/BspBuilder.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
// The largest light map a side, and the largest page.
constexpr INT LightMapLimit = 256;
constexpr INT PageLimit = 1024;
constexpr INT PageMinimum = 8;
// Light effect: shines along the light's rotation from everywhere.
constexpr BYTE LightDirectional = 20;

// The ambient texel of a zone: the zone actor's ambient light (the level
// info's without one) at half strength, as a run-time light map starts; a
// model outside any level shows its faces as they are (127: 1.0 once the
// device doubles it).
FColor AmbientTexel(UModel* Model, INT Zone)
{
    AActor* Actor = Zone >= 0 && Zone < UModel::MAX_ZONES ? Model->Zones[Zone].ZoneActor : nullptr;
    ULevel* Level = Cast<ULevel>(Model->GetOuter());
    if (!Actor && Level && Level->Actors.Num())
        Actor = Level->Actors(0);
    const AZoneInfo* Info = Cast<AZoneInfo>(Actor);
    if (!Info)
        return FColor(127, 127, 127, 127);
    const FPlane A = FGetHSV(Info->AmbientHue, Info->AmbientSaturation, Info->AmbientBrightness);
    const auto Half = [](FLOAT C) { return (BYTE)std::clamp(appTrunc(255.0f * C * 0.5f), 0, 255); };
    return FColor(Half(A.X), Half(A.Y), Half(A.Z), Half(A.W));
}

// The world position of texel (X, Y)'s centre.
FVector TexelCentre(const FLightMap& Map, INT X, INT Y)
{
    return Map.Pan + Map.UAxis * (X + 0.5f) + Map.VAxis * (Y + 0.5f);
}

// Where texel I's shadow is checked, in texels from the light map's corner:
// its centre, kept a unit (Step: the world size of a texel) inside the
// face's edges, where the outer texels' centres lie.
FLOAT Inside(INT I, INT Size, FLOAT Step)
{
    const FLOAT Low = 0.5f + 1.0f / Step, High = Size - 0.5f - 1.0f / Step;
    return Low > High ? Size * 0.5f : std::clamp(I + 0.5f, Low, High);
}

// Whether the light is baked: a static light that gives light now.
bool IsBaked(const AActor* Light, const FDynamicLight& Record)
{
    return Light && Light->LightType && !Light->bLightIsDynamic && !Light->bLightNotBaked &&
           (Record.Color.X > 0.0f || Record.Color.Y > 0.0f || Record.Color.Z > 0.0f);
}
} // namespace

void ReduceToPalette(const std::vector<FColor>& Texels, FColor* Palette, TArray<BYTE>& Indices)
{
    // The distinct colours (red, green, blue; alpha follows) with their counts.
    std::map<DWORD, INT> Counts;
    for (const FColor& C : Texels)
        Counts[(DWORD)C.R << 16 | (DWORD)C.G << 8 | C.B]++;
    std::vector<std::pair<DWORD, INT>> Colours(Counts.begin(), Counts.end());
    const auto Channel = [](DWORD Key, INT k) { return (INT)(Key >> (8 * k)) & 255; };

    // Median cut: the box with the widest channel is split at its median
    // texel along that channel, until there are 256 boxes or none splits.
    struct FRange
    {
        size_t Begin, End;
    };
    std::vector<FRange> Boxes{{0, Colours.size()}};
    while (Boxes.size() < 256)
    {
        INT Best = -1, BestChannel = 0, BestWidth = 0;
        for (size_t b = 0; b < Boxes.size(); b++)
            for (INT k = 0; k < 3 && Boxes[b].End - Boxes[b].Begin > 1; k++)
            {
                INT Low = 255, High = 0;
                for (size_t i = Boxes[b].Begin; i < Boxes[b].End; i++)
                    Low = std::min(Low, Channel(Colours[i].first, k)), High = std::max(High, Channel(Colours[i].first, k));
                if (High - Low > BestWidth)
                    Best = (INT)b, BestChannel = k, BestWidth = High - Low;
            }
        if (Best < 0)
            break;
        FRange& Box = Boxes[Best];
        std::sort(Colours.begin() + (ptrdiff_t)Box.Begin, Colours.begin() + (ptrdiff_t)Box.End,
                  [&](const auto& A, const auto& B) {
                      const INT CA = Channel(A.first, BestChannel), CB = Channel(B.first, BestChannel);
                      return CA != CB ? CA < CB : A.first < B.first;
                  });
        INT Total = 0;
        for (size_t i = Box.Begin; i < Box.End; i++)
            Total += Colours[i].second;
        size_t Split = Box.Begin + 1;
        for (INT Below = Colours[Box.Begin].second; Split + 1 < Box.End && 2 * Below < Total; Split++)
            Below += Colours[Split].second;
        Boxes.push_back(FRange{Split, Box.End});
        Boxes[Best].End = Split;
    }

    // Each entry is its box's mean, weighted by texels; alpha the mean of the
    // texels' alphas.
    std::map<DWORD, BYTE> EntryOf;
    for (size_t b = 0; b < Boxes.size(); b++)
    {
        double Sum[3] = {0, 0, 0}, Count = 0;
        for (size_t i = Boxes[b].Begin; i < Boxes[b].End; i++)
        {
            for (INT k = 0; k < 3; k++)
                Sum[k] += (double)Channel(Colours[i].first, k) * Colours[i].second;
            Count += Colours[i].second;
            EntryOf[Colours[i].first] = (BYTE)b;
        }
        const auto Mean = [&](INT k) { return (BYTE)std::lround(Count > 0 ? Sum[k] / Count : 0.0); };
        Palette[b] = FColor(Mean(2), Mean(1), Mean(0), 255);
    }
    double AlphaSum[256] = {}, AlphaCount[256] = {};
    Indices.Empty((INT)Texels.size());
    for (const FColor& C : Texels)
    {
        const BYTE Entry = EntryOf[(DWORD)C.R << 16 | (DWORD)C.G << 8 | C.B];
        Indices.AddItem(Entry);
        AlphaSum[Entry] += C.A;
        AlphaCount[Entry] += 1;
    }
    for (size_t b = 0; b < Boxes.size(); b++)
        Palette[b].A = (BYTE)std::lround(AlphaCount[b] > 0 ? AlphaSum[b] / AlphaCount[b] : 255.0);
}

void FBspBuilder::AddPermeatingLights()
{
    // The static lights whose reach meets each empty leaf's cell; a
    // directional light meets every cell.
    std::vector<AActor*> Static;
    for (AActor* Light : Lights)
        if (FDynamicLight Record(Light); IsBaked(Light, Record))
            Static.push_back(Light);
    for (INT i = 0; i < Model->Leaves.Num() && !Static.empty(); i++)
    {
        const FBox& Cell = LeafCells[i];
        const INT First = Model->Lights.Num();
        for (AActor* Light : Static)
        {
            const FLOAT Radius = Light->WorldLightRadius();
            FLOAT Gap = 0.0f;
            for (INT k = 0; k < 3; k++)
            {
                const FLOAT Out = std::max({Cell.Min[k] - Light->Location[k], Light->Location[k] - Cell.Max[k], 0.0f});
                Gap += Out * Out;
            }
            if (Light->LightEffect == LightDirectional || Gap < Radius * Radius)
                Model->Lights.AddItem(Light);
        }
        if (Model->Lights.Num() == First)
            continue;
        Model->Lights.AddItem(nullptr);
        Model->Leaves(i).iPermeating = First;
    }
}

void FBspBuilder::BakeLightMaps()
{
    ULevel* Level = Cast<ULevel>(Model->GetOuter());
    std::vector<std::vector<INT>> SectionMaps(Model->Sections.Num());

    // A light map for every drawn face.
    for (INT n = 0; n < Model->Nodes.Num(); n++)
    {
        FBspNode& Node = Model->Nodes(n);
        if (!Node.NumVertices)
            continue;
        const FBspSurf& Surf = Model->Surfs(Node.iSurf);
        if (Surf.PolyFlags & PF_Invisible)
            continue;
        const FVector Normal(Surf.Plane.X, Surf.Plane.Y, Surf.Plane.Z);
        const FVector TU = Model->Vectors(Surf.vTextureU), TV = Model->Vectors(Surf.vTextureV);
        FLOAT MinU = 1e30f, MaxU = -1e30f, MinV = 1e30f, MaxV = -1e30f;
        for (INT k = 0; k < Node.NumVertices; k++)
        {
            const FVector& P = Model->Points(Model->Verts(Node.iVertPool + k).pVertex);
            MinU = std::min(MinU, P | TU), MaxU = std::max(MaxU, P | TU);
            MinV = std::min(MinV, P | TV), MaxV = std::max(MaxV, P | TV);
        }
        const FLOAT Scale = Surf.LightMapScale > 0.0f ? Surf.LightMapScale : 32.0f;
        const auto Texels = [&](FLOAT Extent) {
            return std::clamp((INT)std::ceil(Extent / Scale) + 1, 2, LightMapLimit);
        };
        FLightMap& Map = *new (Model->LightMaps) FLightMap;
        Map.Level = Level;
        Map.SurfIndex = Node.iSurf;
        const FVector Centre = (TU * (MinU + MaxU) + TV * (MinV + MaxV)) * 0.5f + Normal * Surf.Plane.W;
        Map.ZoneIndex = ZoneAt(Centre + Normal);
        Map.SizeX = Texels(MaxU - MinU);
        Map.SizeY = Texels(MaxV - MinV);
        // Texel 0's centre on the face's low edge, the last one's on its high
        // edge.
        Map.UAxis = TU * (std::max(MaxU - MinU, 1.0f) / (FLOAT)(Map.SizeX - 1));
        Map.VAxis = TV * (std::max(MaxV - MinV, 1.0f) / (FLOAT)(Map.SizeY - 1));
        Map.Pan = TU * MinU + TV * MinV + Normal * Surf.Plane.W - (Map.UAxis + Map.VAxis) * 0.5f;
        Node.iLightMap = Model->LightMaps.Num() - 1;
        SectionMaps[Node.iSection].push_back(Node.iLightMap);
    }

    std::vector<FDynamicLight> Baked;
    for (AActor* Light : Lights)
        if (FDynamicLight Record(Light); IsBaked(Light, Record))
            Baked.push_back(Record);

    for (INT s = 0; s < Model->Sections.Num(); s++)
    {
        std::vector<INT>& Maps = SectionMaps[s];
        if (Maps.empty())
            continue;
        // Shelves of light maps, tallest first, on a page as narrow as keeps
        // it no taller than wide.
        std::vector<INT> Order = Maps;
        std::stable_sort(Order.begin(), Order.end(), [&](INT A, INT B) {
            const FLightMap &MA = Model->LightMaps(A), &MB = Model->LightMaps(B);
            return MA.SizeY != MB.SizeY ? MA.SizeY > MB.SizeY : MA.SizeX > MB.SizeX;
        });
        INT Width = PageMinimum;
        for (INT i : Order)
            Width = std::max(Width, (INT)std::bit_ceil((DWORD)Model->LightMaps(i).SizeX));
        INT Height;
        for (;;)
        {
            INT X = 0, Y = 0, Shelf = 0;
            for (INT i : Order)
            {
                FLightMap& Map = Model->LightMaps(i);
                if (X + Map.SizeX > Width)
                    X = 0, Y += Shelf, Shelf = 0;
                Map.OffsetX = X;
                Map.OffsetY = Y;
                X += Map.SizeX;
                Shelf = std::max(Shelf, Map.SizeY);
            }
            Height = std::max(PageMinimum, (INT)std::bit_ceil((DWORD)(Y + Shelf)));
            if (Height <= Width || Width >= PageLimit)
                break;
            Width *= 2;
        }
        if (Height > PageLimit)
            appErrorf("BSP builder: the light maps of section %i do not fit a page of %i x %i", s, PageLimit,
                      PageLimit);

        const INT iPage = Model->LightMapTextures.Num();
        FLightMapTexture& Page = *new (Model->LightMapTextures) FLightMapTexture;
        Page.Level = Level;
        Page.SizeX = Width;
        Page.SizeY = Height;
        FBspSection& Section = Model->Sections(s);
        Section.iLightMapTexture = iPage;
        std::vector<FColor> PageTexels((size_t)Width * Height, AmbientTexel(Model, Model->LightMaps(Maps[0]).ZoneIndex));
        for (INT i : Maps)
        {
            FLightMap& Map = Model->LightMaps(i);
            Map.TextureIndex = iPage;
            Page.LightMaps.AddItem(i);
            std::vector<FColor> Texels((size_t)Map.SizeX * Map.SizeY, AmbientTexel(Model, Map.ZoneIndex));
            const FBspSurf& Surf = Model->Surfs(Map.SurfIndex);
            const FVector Normal(Surf.Plane.X, Surf.Plane.Y, Surf.Plane.Z);
            for (FDynamicLight& Light : Baked)
            {
                const bool bDirectional = Light.Actor->LightEffect == LightDirectional;
                // The rectangle the light reaches and, in it, the texels that
                // see it: checked from just off the face, a unit inside its
                // edges.
                INT MinX = Map.SizeX, MinY = Map.SizeY, MaxX = -1, MaxY = -1;
                std::vector<BYTE> Sees((size_t)Map.SizeX * Map.SizeY, 0);
                for (INT y = 0; y < Map.SizeY; y++)
                    for (INT x = 0; x < Map.SizeX; x++)
                    {
                        const FVector Centre = TexelCentre(Map, x, y);
                        if (!(Light.SampleIntensity(Centre, Normal) > 0.0f))
                            continue;
                        MinX = std::min(MinX, x), MaxX = std::max(MaxX, x);
                        MinY = std::min(MinY, y), MaxY = std::max(MaxY, y);
                        const FVector From = Map.Pan + Map.UAxis * Inside(x, Map.SizeX, Map.UAxis.Size()) +
                                             Map.VAxis * Inside(y, Map.SizeY, Map.VAxis.Size()) + Normal;
                        const FVector To = bDirectional ? From - Light.Direction * (4.0f * BUILDER_WORLD) : Light.Position;
                        Sees[(size_t)y * Map.SizeX + x] = Model->FastLineCheck(To, From);
                    }
                if (MaxX < 0)
                    continue;
                // A directional light's bitmap covers the whole light map.
                if (bDirectional)
                    MinX = MinY = 0, MaxX = Map.SizeX - 1, MaxY = Map.SizeY - 1;
                FLightBitmap& Bitmap = *new (Map.Bitmaps) FLightBitmap;
                Bitmap.LightActor = Light.Actor;
                Bitmap.MinX = MinX, Bitmap.MinY = MinY, Bitmap.MaxX = MaxX, Bitmap.MaxY = MaxY;
                Bitmap.SizeX = MaxX - MinX + 1;
                Bitmap.SizeY = MaxY - MinY + 1;
                Bitmap.Stride = (Bitmap.SizeX + 7) / 8;
                Bitmap.Bits.AddZeroed(Bitmap.Stride * Bitmap.SizeY);
                for (INT y = MinY; y <= MaxY; y++)
                    for (INT x = MinX; x <= MaxX; x++)
                        if (Sees[(size_t)y * Map.SizeX + x])
                            Bitmap.Bits((y - MinY) * Bitmap.Stride + (x - MinX) / 8) |= (BYTE)(1 << ((x - MinX) % 8));
                FMemStackMark Mark(GSceneMem);
                const BYTE* Smooth = SmoothLightBitmap(&Bitmap, MinX, MinY, MaxX, MaxY);
                const BYTE* Lit = Illuminate(Smooth, Surf, &Map, &Bitmap, MinX, MinY, MaxX, MaxY, &Light);
                MergeLightMap(Lit, MinX, MinY, MaxX, MaxY, &Light, Texels.data(), Map.SizeX);
                Mark.Pop();
            }
            for (INT y = 0; y < Map.SizeY; y++)
                std::copy_n(&Texels[(size_t)y * Map.SizeX], Map.SizeX,
                            &PageTexels[(size_t)(Map.OffsetY + y) * Width + Map.OffsetX]);
        }

        FStaticLightMapTexture& Static = Page.StaticTexture;
        Static.Format = TEXF_P8;
        Static.Width = Width;
        Static.Height = Height;
        ReduceToPalette(PageTexels, Static.Palette, Static.Data[0]);

        // The faces' second coordinates: their place on the page.
        for (INT n = 0; n < Model->Nodes.Num(); n++)
        {
            const FBspNode& Node = Model->Nodes(n);
            if (Node.iSection != s || Node.iLightMap == INDEX_NONE || !Node.NumVertices)
                continue;
            const FLightMap& Map = Model->LightMaps(Node.iLightMap);
            for (INT k = 0; k < Node.NumVertices; k++)
            {
                FBspVertex& Vertex = Section.Vertices.Vertices(Node.iFirstVertex + k);
                const FVector D = Vertex.Position - Map.Pan;
                Vertex.U2 = (Map.OffsetX + (D | Map.UAxis) / Map.UAxis.SizeSquared()) / (FLOAT)Width;
                Vertex.V2 = (Map.OffsetY + (D | Map.VAxis) / Map.VAxis.SizeSquared()) / (FLOAT)Height;
            }
        }
    }
}
