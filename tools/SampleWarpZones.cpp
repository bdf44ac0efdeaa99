// Warp zones: the engine's warp zone script (its frame, the tags that pair
// two zones and "Generate", which links a zone to its other side), and the
// entry map's pair of warp zones at the room's two ends.
#include <algorithm>

#include "core/XnPackage.h"
#include "script/XnStack.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/BspBuilder.h"
#include "tools/PackageFiles.h"
#include "tools/SampleDisc.h"
#include "tools/ScriptClassWriter.h"
#include "world/XnEngineClasses.h"
#include "world/XnLevel.h"

namespace
{
using T = FScriptType;
using P = FScriptParm;

template <class C>
C* WarpField(UStruct* Owner, const char* Name)
{
    C* Field = FindField<C>(Owner, Name);
    if (!Field)
        appErrorf("Write the core's and the actor's script before the warp zone's: no %s", Name);
    return Field;
}

// The alcoves: 320 wide along Y from Y 640, 320 high from the floor, 64
// deep, framed by posts 64 wide and a lintel 64 high.
constexpr FLOAT WarpFloor = -512.0f, WarpY0 = 640.0f, WarpY1 = 960.0f, WarpTop = -192.0f, WarpDepth = 64.0f;
constexpr FLOAT WarpFrame = 64.0f;
// The west zone is a sheet on the wall: its view starts behind the portal,
// and anything between that eye and the portal would be drawn over the east
// side's view.
constexpr FLOAT WarpSheet = 2.0f;
} // namespace

void WriteWarpZoneScript()
{
    UStruct* const Vector = FindObject<UStruct>(UObject::StaticClass(), "Vector");
    if (!Vector)
        appErrorf("Write the core's script before the warp zone's");
    FScriptClassWriter W(XN_NATIVE_SCRIPT(AWarpZoneInfo));
    UStruct* const Coords = W.NewStruct("Coords");
    {
        FScriptStructWriter SW(Coords, (INT)sizeof(FCoords));
        SW.Prop("Origin", STRUCT_OFFSET(FCoords, Origin), T::Struct(Vector));
        SW.Prop("XAxis", STRUCT_OFFSET(FCoords, XAxis), T::Struct(Vector));
        SW.Prop("YAxis", STRUCT_OFFSET(FCoords, YAxis), T::Struct(Vector));
        SW.Prop("ZAxis", STRUCT_OFFSET(FCoords, ZAxis), T::Struct(Vector));
        SW.Finish();
    }
    XN_SCRIPT_MEMBER(W, AWarpZoneInfo, WarpCoords, T::Struct(Coords));
    XN_SCRIPT_MEMBER(W, AWarpZoneInfo, WarpTag, T::Name());
    XN_SCRIPT_MEMBER(W, AWarpZoneInfo, OtherSideName, T::Str());
    // Linked as play goes, never stored.
    XN_SCRIPT_MEMBER(W, AWarpZoneInfo, OtherSide, T::Object(AWarpZoneInfo::StaticClass()), 1, PF_Transient);
    XN_SCRIPT_MEMBER(W, AWarpZoneInfo, OtherSideLevel, T::Object(ULevel::StaticClass()), 1, PF_Transient);
    XN_SCRIPT_MEMBER(W, AWarpZoneInfo, iWarpZone, T::Int());
    UFunction* const Generate =
        W.Function("Generate", {{"Other", T::Object(AWarpZoneInfo::StaticClass()), P::Local}});
    // Kept in the level's actor list, where "Generate" looks for the other
    // side.
    W.Defaults<AActor>().bKeepInActorList = 1;
    W.Finish();

    // event Generate()
    // {
    //     OtherSideLevel = XLevel;
    //     foreach AllActors(class'WarpZoneInfo', Other, Tag)
    //         if (Other != self)
    //             OtherSide = Other;
    // }
    // (The two ends of a pair share their tag; script cannot turn a name
    // into text to compare it with OtherSideName.)
    UClass* const Actor = AActor::StaticClass();
    UFunction* const AllActors = WarpField<UFunction>(Actor, "AllActors");
    UFunction* const NotEqual = WarpField<UFunction>(UObject::StaticClass(), "NotEqual_ObjectObject");
    UProperty* const XLevel = WarpField<UProperty>(Actor, "XLevel");
    UProperty* const Tag = WarpField<UProperty>(Actor, "Tag");
    UProperty* const Other = WarpField<UProperty>(Generate, "Other");
    UClass* const Warp = AWarpZoneInfo::StaticClass();
    UProperty* const Side = WarpField<UProperty>(Warp, "OtherSide");
    UProperty* const Level = WarpField<UProperty>(Warp, "OtherSideLevel");
    FScriptAssembler Body;
    Body.Let().Instance(Level).Instance(XLevel);
    Body.Token(EX_Iterator).Native(AllActors->NativeIndex).Token(EX_ObjectConst).Object(Warp).Local(Other);
    Body.Instance(Tag).EndParms();
    const INT LoopEnd = Body.Hole();
    Body.Token(EX_JumpIfNot);
    const INT NotOther = Body.Hole();
    Body.Native(NotEqual->NativeIndex).Local(Other).Token(EX_Self).EndParms();
    Body.Let().Instance(Side).Local(Other);
    Body.Patch(NotOther, Body.Here());
    Body.Token(EX_IteratorNext);
    Body.Patch(LoopEnd, Body.Here());
    Body.Token(EX_IteratorPop);
    Body.Return().Nothing();
    Body.WriteTo(Generate);
}

void AddSampleWarpZones(FMapWriter& Map, FBspBuilder& Room, UObject* Wall, const FBuilderZone& Far, BYTE EastZone,
                        BYTE WestZone)
{
    const FVector Min = Room.Room.Min, Max = Room.Room.Max;
    // The far zone fills its box but for the east alcove.
    const FLOAT FarX = Far.Box.Min.X, AlcoveX = Max.X - WarpDepth;
    for (const FBox& Part : {FBox(FVector(FarX, Min.Y, Min.Z), FVector(AlcoveX, Max.Y, Max.Z)),
                             FBox(FVector(AlcoveX, Min.Y, Min.Z), FVector(Max.X, WarpY0, Max.Z)),
                             FBox(FVector(AlcoveX, WarpY1, Min.Z), FVector(Max.X, Max.Y, Max.Z)),
                             FBox(FVector(AlcoveX, WarpY0, WarpTop), FVector(Max.X, WarpY1, Max.Z))})
        Room.Zones.push_back({Part, Far.Zone, Part.Min.X == FarX ? Far.ZoneActor : nullptr});

    UClass* const Class = AWarpZoneInfo::StaticClass();
    const FBuilderSurface Portal{nullptr, PF_Portal | PF_Invisible};
    // East at the far zone's wall, facing -X; west at the room's west wall,
    // facing +X. The same axes at both ends: what lies beyond one portal is
    // what lies before the other, carried the room's length along X.
    for (const UBOOL bEast : {1, 0})
    {
        const FLOAT Back = bEast ? Max.X : Min.X, Front = bEast ? AlcoveX : Min.X + WarpSheet;
        const FLOAT X0 = std::min(Back, Front), X1 = std::max(Back, Front);
        const BYTE Zone = bEast ? EastZone : WestZone;
        const FBox Alcove(FVector(X0, WarpY0, WarpFloor), FVector(X1, WarpY1, WarpTop));
        for (const FBox& Part : {FBox(FVector(X0, WarpY0 - WarpFrame, WarpFloor), FVector(X1, WarpY0, WarpTop + WarpFrame)),
                                 FBox(FVector(X0, WarpY1, WarpFloor), FVector(X1, WarpY1 + WarpFrame, WarpTop + WarpFrame)),
                                 FBox(FVector(X0, WarpY0, WarpTop), FVector(X1, WarpY1, WarpTop + WarpFrame))})
        {
            FBuilderBox Solid(Part);
            for (FBuilderSurface& Face : Solid.Faces)
                Face.Material = Wall;
            Room.Solids.push_back(Solid);
        }
        AWarpZoneInfo* Info = (AWarpZoneInfo*)Map.Add(Class, bEast ? "SampleWarpEast" : "SampleWarpWest");
        Info->Location = (Alcove.Min + Alcove.Max) * 0.5f;
        Info->WarpTag = FName(bEast ? "WarpEast" : "WarpWest");
        Info->Tag = FName("SampleWarpPair");
        Info->OtherSideName = bEast ? "WarpWest" : "WarpEast";
        Info->iWarpZone = Zone;
        // The room's dim grey ambient light.
        Info->AmbientSaturation = 255;
        Info->AmbientBrightness = 64;
        Info->WarpCoords = FCoords(FVector(Front, (WarpY0 + WarpY1) * 0.5f, WarpFloor), FVector(1, 0, 0),
                                   FVector(0, 1, 0), FVector(0, 0, 1));
        Room.Zones.push_back({Alcove, Zone, Info});
        Room.Portals.push_back({FBox(FVector(Front, WarpY0, WarpFloor), FVector(Front, WarpY1, WarpTop)), Portal});
    }
}
