// The script signatures of the game's natives.
#include "tools/GameScript.h"

namespace GameScript
{
// The script signatures of the built natives that take arguments or give a
// result (the check of loaded code holds calls to them); the others are
// declared bare.
std::vector<FScriptParm> GameNativeParms(INT Number)
{
    // Both struct types are looked up on entry, whichever number is asked for, so CoreStruct must
    // be able to find Vector and Rotator even when the answer is the empty list.
    const FScriptType Vector = T::Struct(CoreStruct("Vector"));
    const FScriptType Rotator = T::Struct(CoreStruct("Rotator"));
    // A result is an ordinary list entry with the name ReturnValue and the Return flag. Each case
    // that has one puts it last, after the arguments.
    auto Returns = [](FScriptType Type) { return FScriptParm{"ReturnValue", Type, P::Return}; };
    // The number alone picks the signature; the class that owns the native plays no part. The
    // cases are grouped by owner or by shape, not sorted, so search for a number before adding
    // one: a second label with it does not compile.
    switch (Number)
    {
    case 1224:
        return {{"Name", T::Str()}, {"bByNumber", T::Bool()}, Returns(T::Object(APlayerController::StaticClass()))};
    // The HUD's.
    case 1605:
    // Stacked labels such as 1605 and 3532 share one list. To change the signature of one of them,
    // give it a return of its own first, or the other changes too.
    case 3532:
        return {{"Canvas", T::Object(UCanvas::StaticClass())}};
    case 1977:
        return {{"Amount", T::Float()}};
    // The command rose: the canvas, the tile, active and inactive colours.
    case 3522:
        // Color is looked up here and not at the top because no other case uses it. The three
        // colours share one type, so only their order tells them apart in a call.
        return {{"Canvas", T::Object(UCanvas::StaticClass())},
                {"TileColour", T::Struct(CoreStruct("Color"))},
                {"ActiveColour", T::Struct(CoreStruct("Color"))},
                {"InactiveColour", T::Struct(CoreStruct("Color"))}};
    case 3529:
        return {Returns(T::Int())};
    case 3550:
        return {{"Canvas", T::Object(UCanvas::StaticClass())},
                {"Font", T::Object(UFont::StaticClass())},
                {"Text", T::Str()},
                {"MaxWidth", T::Int()},
                Returns(T::Str())};
    case 1841:
    case 1842:
        return {Returns(Rotator)};
    // The game infos'.
    case 1251:
        return {{"Index", T::Int()}};
    case 1504:
        // The string comes back through the argument, not as a result, so script has to pass a
        // variable here.
        return {{"Name", T::Str(), P::Out}};
    case 2010:
        return {{"PC", T::Object(APlayerController::StaticClass())},
                {"P", T::Object(UPlayer::StaticClass())},
                Returns(T::Int())};
    case 3551:
    case 3501:
        return {{"bEnable", T::Bool()}};
    // The sound replication info's.
    case 2727:
        return {{"Sound", T::Byte()}};
    // The doors'.
    case 1511:
        return {{"Pawn", T::Object(AKvPawn::StaticClass())}, Returns(T::Bool())};
    case 2017:
        return {{"bClosed", T::Bool(), P::Optional}};
    case 2018:
    case 2019:
        return {{"Charge", T::Object(AKvAbstractBullet::StaticClass())}};
    // The file manager's.
    case 1001:
        return {{"Path", T::Str()}, {"Extension", T::Str()}, Returns(T::Int())};
    case 1002:
        return {{"Index", T::Int()}, {"Name", T::Str(), P::Out}};
    case 1008:
    case 1011:
        // An out argument is passed by reference, so the native can read the path it is given as
        // well as write to it; the bool is a separate result.
        return {{"Path", T::Str(), P::Out}, Returns(T::Bool())};
    case 1860:
        return {Returns(Vector)};
    case 2214:
        return {{"Look", Rotator}, {"bAim", T::Bool()}, {"bInstant", T::Bool()}};
    case 2215:
        return {{"Direction", Rotator}, {"bAim", T::Bool()}, {"bInstant", T::Bool()}};
    case 2216:
        return {{"Target", Vector}, {"bAim", T::Bool()}, {"bInstant", T::Bool()}};
    case 2217:
        // Target is an actor here and a point in 2216 above; the name is the same, but calls to
        // the two are not interchangeable.
        return {{"Target", T::Object(AActor::StaticClass())}, {"bAim", T::Bool()}};
    case 2218:
        return {{"bInstant", T::Bool()}};
    case 1845:
    case 1832:
        return {{"Point", Vector}, Returns(T::Bool())};
    // The deployment zones'.
    case 1831:
        return {Returns(Vector)};
    case 1833:
        return {{"Point", Vector}, Returns(Vector)};
    case 1834:
    case 1835:
        return {Returns(T::Bool())};
    case 1836:
        return {{"Hostage", T::Object(AKvHostage::StaticClass())}};
    case 1844:
        return {{"BoneName", T::Name()}, {"bLeftFoot", T::Bool()}};
    case 1837:
        return {{"Point", Vector}};
    case 1838:
        return {{"Point", Vector}, Returns(T::Object(AKvHostage::StaticClass()))};
    // The terrorist manager's and the hostage controller's.
    case 1825:
        return {{"Actor", T::Object(AActor::StaticClass())}};
    case 1826:
        return {{"Pawn", T::Object(APawn::StaticClass())}, Returns(T::Object(AKvDeploymentZone::StaticClass()))};
    case 1890:
        return {{"bRecord", T::Bool()}};
    case 3500:
        return {{"NewLocation", Vector}};
    case 1975:
        return {{"Ratio", T::Float()}};
    case 1976:
        return {{"Strength", T::Float()}, {"Time", T::Float()}};
    case 2802:
        // Seven arguments and a result. DamageType is a byte, the form in which script holds
        // enumerated values.
        return {{"KillValue", T::Int()},
                {"StunValue", T::Int()},
                {"InstigatedBy", T::Object(APawn::StaticClass())},
                {"HitLocation", Vector},
                {"Momentum", Vector},
                {"DamageType", T::Byte()},
                {"PreviousHits", T::Int()},
                Returns(T::Int())};
    case 1862:
        return {{"fAimCone", T::Float()}};
    // The weapons catalogue's.
    case 1807:
        return {Returns(T::Object(UKvWeaponsManager::StaticClass()))};
    case 1870:
    case 1871:
        // bPrevious is an Int in spite of its b; so are bArmored in 2003, bMode in 2219 and
        // bDigital in 4002. Script keeps int and bool as different types, so go by the type given
        // here and not by the prefix.
        return {{"Current", T::Str()}, {"bPrevious", T::Int()}, Returns(T::Str())};
    case 1872:
        // This struct comes from a global and not from a lookup by name. It is read when the case
        // runs, so it must be set before the class that owns 1872 is declared.
        return {{"ClassName", T::Str()}, {"Ignored", T::Int()}, Returns(T::Struct(GWeaponClassStruct))};
    case 3540:
        return {{"Path", T::Str()}, Returns(T::Str())};
    case 2004:
    case 2600:
        // Unused still takes a place in the argument list; without it a call that passes two
        // values would no longer fit.
        return {{"bOn", T::Bool()}, {"Unused", T::Int()}};
    case 2605:
        return {{"bOn", T::Bool()}, {"Mask", T::Object(UTexture::StaticClass())}};
    case 2002:
        return {{"KillValue", T::Int()}, {"BodyPart", T::Int()}, Returns(T::Int())};
    case 2003:
        return {{"StunValue", T::Int()}, {"BodyPart", T::Int()}, {"bArmored", T::Int()}, Returns(T::Byte())};
    case 2006:
        return {{"KillValue", T::Int()}, {"BodyPart", T::Int()}, {"Direction", Vector}, Returns(T::Int())};
    case 2226:
        return {{"Attacker", T::Object(APawn::StaticClass())}, {"BodyPart", T::Int()}, Returns(T::Int())};
    case 3543:
        return {Returns(T::Byte())};
    // The AI controllers'.
    case 1810:
    case 1822:
    case 1829:
        return {Returns(T::Bool())};
    case 1812:
        // ePace is optional but comes first, with two required arguments behind it. A call that
        // leaves it out still has to keep its place empty, so that Label and bContinue are not
        // shifted.
        return {{"ePace", T::Byte(), P::Optional}, {"Label", T::Name()}, {"bContinue", T::Bool()}};
    case 1813:
        return {{"Blocker", T::Object(AActor::StaticClass())}, Returns(T::Bool())};
    case 1814:
        return {{"Dest", Vector},
                {"ePace", T::Byte(), P::Optional},
                {"Goal", T::Object(AActor::StaticClass()), P::Optional}};
    case 1815:
        return {{"Dest", Vector}, {"Unused", T::Int(), P::Optional}, Returns(T::Bool())};
    case 2201:
        return {{"Position", Vector}, {"Facing", Rotator}};
    // Doors, hearing, grenades; action spots.
    case 1509:
        return {{"DoorNode", T::Object(AActor::StaticClass())}, Returns(T::Bool())};
    case 1510:
        return {{"DoorNode", T::Object(AActor::StaticClass())}};
    case 1816:
        return {{"Target", T::Object(AActor::StaticClass())}, {"TargetLocation", Vector}, {"Speed", T::Float()},
                Returns(Rotator)};
    case 1817:
        return {{"Target", T::Object(AActor::StaticClass())}, {"TargetLocation", Vector}, {"MaxDistance", T::Float()},
                Returns(T::Object(AKvActionSpot::StaticClass()))};
    case 1811:
        return {{"ThreatLocation", Vector}, {"MaxDistance", T::Float()},
                Returns(T::Object(AKvActionSpot::StaticClass()))};
    case 1818:
        return {{"MaxLevel", T::Int()},
                {"MaxDistance", T::Float()},
                {"bFromLocation", T::Bool()},
                {"Location", Vector, P::Optional},
                Returns(T::Object(AKvActionSpot::StaticClass()))};
    case 1880:
        return {Returns(T::Bool())};
    case 2209:
        return {{"Target", T::Object(AActor::StaticClass())}, {"Spot", Vector, P::Out}};
    case 2220:
        return {{"Goal", T::Object(AActor::StaticClass())}, {"From", Vector}, Returns(T::Bool())};
    case 1820:
        return {Returns(T::Object(ANavigationPoint::StaticClass()))};
    case 1821:
    case 1823:
        return {{"Location", Vector}, {"Pace", T::Byte()}};
    case 1824:
        return {{"Target", T::Object(APawn::StaticClass())}, Returns(Vector)};
    case 1827:
        return {{"Start", Vector}, {"Target", T::Object(APawn::StaticClass())}, Returns(T::Bool())};
    // The team member's controller's and the team's.
    case 2202:
    case 2203:
    case 2204:
        return {Returns(Vector)};
    case 2205:
        return {{"bInRoom", T::Bool()}, Returns(Vector)};
    case 2207:
        return {{"Orientation", T::Byte(), P::Optional}};
    case 2219:
        return {{"bMode", T::Int()}};
    case 2221:
        return {Returns(T::Object(ANavigationPoint::StaticClass()))};
    case 2222:
        // The same two arguments as 1827 but in the other order: 1827 takes Start first, 2222
        // takes Target first. Merging the two cases would swap them for one native.
        return {{"Target", T::Object(APawn::StaticClass())}, {"Start", Vector}, Returns(T::Bool())};
    case 2231:
        return {{"Blocker", T::Object(AActor::StaticClass())}, Returns(T::Bool())};
    case 1863:
        return {{"NoiseMaker", T::Object(AActor::StaticClass())}};
    case 4000:
        return {{"A", T::Float()}, {"B", T::Float()}};
    case 4001:
        return {{"A", T::Float()}, {"B", T::Float()}, {"C", T::Float()}, {"D", T::Int()}};
    case 4002:
        return {{"bDigital", T::Int()}};
    case 4003:
        return {{"DeltaTime", T::Float()}, {"NewAccel", Vector}, {"DeltaRot", Rotator}};
    case 4080:
        return {{"DeltaTime", T::Float()}, {"MaxPitch", T::Float()}};
    // The voice lines and the talk natives of the player controller.
    case 2730:
        return {{"Line", T::Object(USound::StaticClass())}, {"Slot", T::Byte()},   {"Priority", T::Byte()},
                {"Audience", T::Byte()},                    {"bWait", T::Bool()},  {"Delay", T::Float()}};
    case 2726:
        // Six arguments like 2730, but shifted: Source is put in front and there is no Audience,
        // so Line is second here and first there.
        return {{"Source", T::Object(AKvSoundReplicationInfo::StaticClass())},
                {"Line", T::Object(USound::StaticClass())},
                {"Slot", T::Byte()},
                {"Priority", T::Byte()},
                {"bWaitToFinish", T::Bool()},
                {"Delay", T::Float()}};
    case 3537:
        return {{"Line", T::Object(USound::StaticClass())}};
    case 3507:
        return {Returns(T::Int())};
    case 3508:
        return {{"Index", T::Int()}, Returns(T::Str())};
    case 3509:
        return {{"Receiver", T::Object(UObject::StaticClass())}, {"Event", T::Name()}};
    case 3510:
        return {{"Vocabulary", T::Str()}, Returns(T::Bool())};
    case 3511:
        return {Returns(T::Str())};
    case 3526:
    case 3527:
    case 3544:
        return {Returns(T::Bool())};
    case 3542:
        return {{"A", T::Str(), P::Out}, {"B", T::Int(), P::Out}, {"C", T::Int(), P::Out}, Returns(T::Int())};
    // The hit bones and the rag doll.
    case 1846:
        return {{"HitDirection", Rotator}, {"HitBone", T::Int()}};
    case 2801:
        return {{"Center", Vector}};
    case 2800:
        // The quoted Vector is the argument's name and the bare one the type from the top of the
        // function. Both vectors are outputs, and there is no result.
        return {{"Bone", T::Int()}, {"Vector", Vector, P::Out}, {"Normal", Vector, P::Out}};
    // The voice chat's: each answers True.
    case 2300:
    case 2301:
    case 2313:
        return {Returns(T::Bool())};
    case 2302:
    case 2304:
    case 2307:
    case 2308:
    case 2311:
        return {{"Chatter", T::Byte()}, Returns(T::Bool())};
    case 2303:
        return {{"Chatter", T::Byte()}, {"Name", T::Str()}, {"Address", T::Str()}, Returns(T::Bool())};
    case 2305:
    case 2306:
    case 2314:
        return {{"Chatter", T::Byte()}, {"Value", T::Int()}, Returns(T::Bool())};
    case 2309:
        return {{"Name", T::Str()}, Returns(T::Bool())};
    case 2310:
        return {{"Chatter", T::Byte()}, {"A", T::Int()}, {"B", T::Int()}, Returns(T::Bool())};
    case 2312:
        return {{"A", T::Int()}, {"B", T::Int()}, Returns(T::Bool())};
    default:
        // An unlisted number gives an empty list, the same answer as for a native with no
        // arguments and no result. A new native that takes or gives anything needs a case above,
        // or it is declared bare.
        return {};
    }
}
} // namespace GameScript

// Adds to the class being written those natives of the table that belong to it. The whole table is
// walked on each call, and a class without entries gets no functions.
void DeclareGameNatives(FScriptClassWriter& Writer)
{
    using namespace GameScript;
    // The number is used twice: it picks the signature, and it goes with FUNC_Native as the
    // function's own native number, by which script code calls it. The two must stay the same, or
    // a call would be read with another native's arguments.
    for (const FGameNative& Native : GGameNatives)
        if (IsNativeName(Writer.Class(), Native.Class))
            Writer.Function(Native.Name, GameNativeParms(Native.Number), nullptr, FUNC_Native, Native.Number);
}
