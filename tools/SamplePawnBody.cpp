// "KvPawnMesh": the sample pawns' body, a skeleton of 22 bones with a box
// for each limb, and "KvPawnAnim", the sequences the pawns play, posed by
// hand as an animator would key them.
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/XnPackage.h"
#include "materials/XnTexture.h"
#include "mesh/XnMeshAnimation.h"
#include "mesh/XnSkeletalMesh.h"
#include "tools/PackageFiles.h"
#include "tools/SampleDisc.h"

namespace
{
// The skeleton, every bone's reference rotation the identity: its position
// relative to its parent. Mesh space: X forward, Y to the left, Z up; the
// origin the middle of the pawn's collision cylinder (48 high), the soles
// at Z -48.
struct FBodyBone
{
    const char* Name;
    INT Parent;
    FVector Offset;
};
enum EBodyBone
{
    BB_Pelvis,
    BB_Spine,
    BB_Spine1,
    BB_Spine2,
    BB_Neck,
    BB_Head,
    BB_Eye,
    BB_Jaw,
    BB_RClavicle,
    BB_RUpperArm,
    BB_RForearm,
    BB_RHand,
    BB_LClavicle,
    BB_LUpperArm,
    BB_LForearm,
    BB_LHand,
    BB_RThigh,
    BB_RCalf,
    BB_RFoot,
    BB_LThigh,
    BB_LCalf,
    BB_LFoot,
    BB_Count
};
const FBodyBone BodyBones[BB_Count] = {
    {"Kv_Pelvis", 0, FVector(0, 0, 0)},
    {"Kv_Spine", BB_Pelvis, FVector(0, 0, 2)},
    {"Kv_Spine1", BB_Spine, FVector(0, 0, 10)},
    {"Kv_Spine2", BB_Spine1, FVector(0, 0, 10)},
    {"Kv_Neck", BB_Spine2, FVector(0, 0, 11)},
    {"Kv_Head", BB_Neck, FVector(0, 0, 4)},
    // The eye bone, between the eyes.
    {"Kv_PonyTail1", BB_Head, FVector(4, 0, 4)},
    {"Kv_Jaw", BB_Head, FVector(3, 0, -1)},
    {"Kv_R_Clavicle", BB_Spine2, FVector(0, -3, 8)},
    {"Kv_R_UpperArm", BB_RClavicle, FVector(0, -8, 0)},
    {"Kv_R_Forearm", BB_RUpperArm, FVector(0, 0, -15)},
    {"Kv_R_Hand", BB_RForearm, FVector(0, 0, -13)},
    {"Kv_L_Clavicle", BB_Spine2, FVector(0, 3, 8)},
    {"Kv_L_UpperArm", BB_LClavicle, FVector(0, 8, 0)},
    {"Kv_L_Forearm", BB_LUpperArm, FVector(0, 0, -15)},
    {"Kv_L_Hand", BB_LForearm, FVector(0, 0, -13)},
    {"Kv_R_Thigh", BB_Pelvis, FVector(0, -5.5f, -3)},
    {"Kv_R_Calf", BB_RThigh, FVector(0, 0, -22)},
    {"Kv_R_Foot", BB_RCalf, FVector(0, 0, -20)},
    {"Kv_L_Thigh", BB_Pelvis, FVector(0, 5.5f, -3)},
    {"Kv_L_Calf", BB_LThigh, FVector(0, 0, -22)},
    {"Kv_L_Foot", BB_LCalf, FVector(0, 0, -20)},
};

// The skin's four colour columns: clothing, skin, boots and gear, the vest.
enum EBodyColour
{
    BC_Cloth,
    BC_Skin,
    BC_Dark,
    BC_Vest
};

// A limb: a box rigid to its bone, from a bottom rectangle (its middle
// Low, half sizes LowHalf along X and Y) up to a top one.
struct FBodyPart
{
    INT Bone;
    FVector Low, High;
    FLOAT LowX, LowY, HighX, HighY;
    EBodyColour Colour;
};

std::vector<FBodyPart> BodyParts()
{
    std::vector<FBodyPart> Parts = {
        {BB_Pelvis, FVector(0, 0, -7), FVector(0, 0, 2), 5, 8, 5, 8, BC_Cloth},
        {BB_Spine, FVector(0, 0, 2), FVector(0, 0, 12), 5, 7.5f, 5.5f, 8.5f, BC_Cloth},
        {BB_Spine1, FVector(0, 0, 12), FVector(0.5f, 0, 23), 6, 9, 6.5f, 10, BC_Vest},
        {BB_Spine2, FVector(0.5f, 0, 23), FVector(0, 0, 32), 6.5f, 10, 5.5f, 11, BC_Vest},
        {BB_Neck, FVector(0, 0, 32), FVector(0, 0, 37), 2.5f, 2.5f, 2.5f, 2.5f, BC_Skin},
        {BB_Head, FVector(0.5f, 0, 36), FVector(0.5f, 0, 44), 4.5f, 4, 4.5f, 4, BC_Skin},
        {BB_Head, FVector(0, 0, 43), FVector(-0.5f, 0, 48), 5.5f, 5, 4.5f, 4, BC_Dark},
        {BB_Jaw, FVector(2.5f, 0, 34.5f), FVector(2.5f, 0, 37), 2, 3, 2.5f, 3.5f, BC_Skin},
        {BB_RUpperArm, FVector(0, -11.5f, 16), FVector(0, -11, 31), 2.5f, 2.5f, 3, 3.5f, BC_Cloth},
        {BB_RForearm, FVector(0, -11.5f, 3), FVector(0, -11.5f, 16), 2, 2, 2.5f, 2.5f, BC_Cloth},
        {BB_RHand, FVector(0.5f, -11.5f, -3), FVector(0, -11.5f, 3), 1.5f, 1.2f, 2, 1.8f, BC_Dark},
        {BB_LUpperArm, FVector(0, 11.5f, 16), FVector(0, 11, 31), 2.5f, 2.5f, 3, 3.5f, BC_Cloth},
        {BB_LForearm, FVector(0, 11.5f, 3), FVector(0, 11.5f, 16), 2, 2, 2.5f, 2.5f, BC_Cloth},
        {BB_LHand, FVector(0.5f, 11.5f, -3), FVector(0, 11.5f, 3), 1.5f, 1.2f, 2, 1.8f, BC_Dark},
        {BB_RThigh, FVector(0, -5.5f, -25), FVector(0, -5.5f, -3), 3, 3, 4, 4.5f, BC_Cloth},
        {BB_RCalf, FVector(0, -5.5f, -44), FVector(0, -5.5f, -25), 2.5f, 2.5f, 3, 3, BC_Cloth},
        {BB_LThigh, FVector(0, 5.5f, -25), FVector(0, 5.5f, -3), 3, 3, 4, 4.5f, BC_Cloth},
        {BB_LCalf, FVector(0, 5.5f, -44), FVector(0, 5.5f, -25), 2.5f, 2.5f, 3, 3, BC_Cloth},
        // The boots reach forward of the ankles.
        {BB_RFoot, FVector(3, -5.5f, -48), FVector(1.5f, -5.5f, -43), 6, 2.8f, 4, 2.5f, BC_Dark},
        {BB_LFoot, FVector(3, 5.5f, -48), FVector(1.5f, 5.5f, -43), 6, 2.8f, 4, 2.5f, BC_Dark},
    };
    return Parts;
}

// The skin "KvPawnSkin": 4 x 4 texels, one column per colour.
UTexture* BuildBodySkin(UObject* Outer)
{
    UTexture* Skin = (UTexture*)UObject::StaticConstructObject(UTexture::StaticClass(), Outer, FName("KvPawnSkin"),
                                                               OF_Public | OF_Standalone);
    Skin->Format = TEXF_RGBA8;
    Skin->Init(4, 4);
    // Red, green, blue per column: a grey-brown cloth, skin, near black,
    // a dark grey-green vest.
    const BYTE Colours[4][3] = {{118, 104, 86}, {196, 150, 118}, {34, 32, 30}, {70, 78, 60}};
    BYTE* Texels = (BYTE*)Skin->Mips(0).DataArray.GetData();
    for (INT i = 0; i < 16; i++)
    {
        const BYTE* C = Colours[i % 4];
        StoreTexel(Texels + 4 * i, FColor(C[0], C[1], C[2], 255));
    }
    return Skin;
}

// The raw mesh: eight points a box, each point rigid to its part's bone,
// one wedge a point (the part's colour column), twelve triangles a box
// facing out.
void AddBodyParts(USkeletalMesh* Mesh)
{
    for (const FBodyPart& Part : BodyParts())
    {
        const INT First = Mesh->RawPoints.Num();
        for (INT c = 0; c < 8; c++)
        {
            const UBOOL bTop = (c & 4) != 0;
            const FVector& Middle = bTop ? Part.High : Part.Low;
            const FLOAT HX = bTop ? Part.HighX : Part.LowX, HY = bTop ? Part.HighY : Part.LowY;
            const FVector P = Middle + FVector(c & 1 ? HX : -HX, c & 2 ? HY : -HY, 0);
            Mesh->RawPoints.AddItem(P);
            const FMeshWedge Wedge = {(_WORD)(First + c), ((FLOAT)Part.Colour + 0.5f) / 4.0f, 0.5f};
            Mesh->RawWedges.AddItem(Wedge);
            Mesh->RawInfluences.AddItem(FVertInfluence{1.0f, (_WORD)(First + c), (_WORD)Part.Bone});
        }
        const FVector Centre = (Part.Low + Part.High) * 0.5f;
        // The six sides by their corners, each turned so that its normal
        // (as the normals are computed: (P0 - P1) x (P2 - P0)) points out.
        const INT Sides[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const INT* S : Sides)
        {
            FVector SideMiddle(0, 0, 0);
            for (INT k = 0; k < 4; k++)
                SideMiddle += Mesh->RawPoints(First + S[k]) * 0.25f;
            for (INT t = 0; t < 2; t++)
            {
                _WORD W[3] = {(_WORD)(First + S[0]), (_WORD)(First + S[t + 1]), (_WORD)(First + S[t + 2])};
                const FVector &P0 = Mesh->RawPoints(W[0]), &P1 = Mesh->RawPoints(W[1]), &P2 = Mesh->RawPoints(W[2]);
                if ((((P0 - P1) ^ (P2 - P0)) | (SideMiddle - Centre)) < 0.0f)
                    std::swap(W[1], W[2]);
                *new (Mesh->RawFaces) VTriangle() = {{W[0], W[1], W[2]}, 0, 0, 1};
            }
        }
    }
}

// A bone's turn in degrees: about X (roll: a hanging right limb swings out
// with a negative roll), Y (pitch: a positive pitch swings a hanging limb
// forward and tips an upright one back) and Z (yaw, to the left).
struct FBodyTurn
{
    FLOAT Roll = 0, Pitch = 0, Yaw = 0;
};
struct FBodyPose
{
    FBodyTurn Turns[BB_Count];
    // The pelvis's place (its reference offset when not moved).
    FVector Pelvis = FVector(0, 0, 0);
};

// The rotation of a turn, compressed: yaw, then pitch, then roll.
FQuatComp BodyQuat(const FBodyTurn& Turn)
{
    const double R = Turn.Roll * 3.14159265358979 / 360.0, P = -Turn.Pitch * 3.14159265358979 / 360.0,
                 Y = Turn.Yaw * 3.14159265358979 / 360.0;
    const double cr = std::cos(R), sr = std::sin(R), cp = std::cos(P), sp = std::sin(P), cy = std::cos(Y),
                 sy = std::sin(Y);
    // q = qz(yaw) * qy(pitch) * qx(roll)
    double X = sr * cp * cy - cr * sp * sy;
    double Yc = cr * sp * cy + sr * cp * sy;
    double Z = cr * cp * sy - sr * sp * cy;
    double W = cr * cp * cy + sr * sp * sy;
    if (W < 0)
        X = -X, Yc = -Yc, Z = -Z, W = -W;
    auto C = [](double V) { return (SWORD)std::lround(V * 32767.0); };
    return {C(X), C(Yc), C(Z), C(W)};
}

// The upper body's ways of holding the rifle.
enum EBodyArms
{
    ARMS_Down,    // hanging by the sides, no gun
    ARMS_Aim,     // the rifle at the shoulder, aimed ahead
    ARMS_Low,     // the rifle held low across the body
    ARMS_Shoulder // the rifle's muzzle up by the shoulder
};

void PoseArms(FBodyPose& P, EBodyArms Arms, FLOAT Raise = 0)
{
    FBodyTurn* T = P.Turns;
    switch (Arms)
    {
    case ARMS_Down:
        T[BB_RUpperArm].Roll = -6, T[BB_LUpperArm].Roll = 6;
        T[BB_RForearm].Pitch = T[BB_LForearm].Pitch = 12;
        break;
    case ARMS_Aim:
        T[BB_RUpperArm] = {-20, 35 + Raise, -10};
        T[BB_RForearm].Pitch = 75;
        T[BB_LUpperArm] = {-10, 60 + Raise, -35};
        T[BB_LForearm] = {0, 40, -20};
        break;
    case ARMS_Low:
        T[BB_RUpperArm] = {-10, 10 + Raise, 0};
        T[BB_RForearm] = {0, 80, 30};
        T[BB_LUpperArm] = {0, 30 + Raise, -20};
        T[BB_LForearm] = {0, 60, -40};
        break;
    case ARMS_Shoulder:
        T[BB_RUpperArm] = {-10, 15, 0};
        T[BB_RForearm].Pitch = 120;
        T[BB_LUpperArm] = {10, 35, -30};
        T[BB_LForearm].Pitch = 70;
        break;
    }
}

constexpr FLOAT BodyTurnCycle = 6.2831853f;

// Legs at phase A of a stride (one turn a cycle): Swing degrees each way at
// the hips, Knee degrees at the knee of the leg behind; Side swings the
// legs sideways instead.
void PoseLegs(FBodyPose& P, FLOAT A, FLOAT Swing, FLOAT Knee, FLOAT Side = 0)
{
    const FLOAT S = std::sin(A);
    FBodyTurn* T = P.Turns;
    T[BB_LThigh].Pitch = Swing * S, T[BB_RThigh].Pitch = -Swing * S;
    T[BB_LThigh].Roll = Side * S, T[BB_RThigh].Roll = Side * S;
    // The knee bends as its leg swings through behind.
    T[BB_LCalf].Pitch = -(Knee * std::max(0.0f, -std::cos(A - 0.8f)) + 4);
    T[BB_RCalf].Pitch = -(Knee * std::max(0.0f, std::cos(A - 0.8f)) + 4);
    T[BB_LFoot].Pitch = -0.4f * T[BB_LCalf].Pitch - 0.3f * T[BB_LThigh].Pitch;
    T[BB_RFoot].Pitch = -0.4f * T[BB_RCalf].Pitch - 0.3f * T[BB_RThigh].Pitch;
    // The hips sway with the steps.
    T[BB_Spine].Yaw = -4 * S;
    P.Pelvis.Z = -std::fabs(std::cos(A)) * Knee * 0.03f;
}

// Crouched: the pelvis low, thighs forward, knees bent double.
void PoseCrouch(FBodyPose& P, FLOAT A = 0, FLOAT Swing = 0)
{
    FBodyTurn* T = P.Turns;
    const FLOAT S = std::sin(A) * Swing;
    T[BB_LThigh].Pitch = 75 + S, T[BB_RThigh].Pitch = 55 - S;
    T[BB_LCalf].Pitch = -120 - S * 0.5f, T[BB_RCalf].Pitch = -85 + S * 0.5f;
    T[BB_LFoot].Pitch = 45, T[BB_RFoot].Pitch = 30;
    T[BB_Spine].Pitch = -20;
    T[BB_Neck].Pitch = 12;
    P.Pelvis = FVector(-4, 0, -19);
}

// A sequence: its keys (poses at evenly spaced times, the loop closing on
// the first), frames and rate, whether it loops and steps with its feet.
struct FBodySequence
{
    const char* Name;
    INT Keys;
    INT FrameCount, FrameRate;
    UBOOL bLoop, bSteps;
    std::function<void(FBodyPose&, FLOAT)> Pose; // the pose at a fraction of the sequence
};

std::vector<FBodySequence> BodySequences()
{
    const FLOAT Cycle = BodyTurnCycle;
    auto Walk = [Cycle](FLOAT Swing, FLOAT Knee, FLOAT Dir, FLOAT Side, FLOAT Lean, EBodyArms Arms) {
        return [=](FBodyPose& P, FLOAT F) {
            const FLOAT A = Dir * Cycle * F + Cycle * 0.25f;
            PoseLegs(P, Side != 0 ? Cycle * F + Cycle * 0.25f : A, Swing, Knee, Side);
            PoseArms(P, Arms);
            P.Turns[BB_Spine].Pitch = -Lean;
        };
    };
    auto Turn = [Cycle](FLOAT Way) {
        return [=](FBodyPose& P, FLOAT F) {
            PoseLegs(P, Cycle * F, 10, 18, 0);
            PoseArms(P, ARMS_Low);
            P.Turns[BB_Spine1].Yaw = Way * 6 * std::sin(Cycle * F);
        };
    };
    auto Hold = [](EBodyArms Arms, FLOAT Raise = 0, FLOAT Breath = 0) {
        return [=](FBodyPose& P, FLOAT F) {
            PoseArms(P, Arms, Raise);
            P.Turns[BB_Spine1].Pitch = Breath * std::sin(BodyTurnCycle * F);
        };
    };
    auto Crouched = [](EBodyArms Arms) {
        return [=](FBodyPose& P, FLOAT F) {
            PoseCrouch(P);
            PoseArms(P, Arms);
            P.Turns[BB_Spine1].Pitch = 2 * std::sin(BodyTurnCycle * F);
        };
    };
    auto CrouchWalk = [Cycle](FLOAT Dir) {
        return [=](FBodyPose& P, FLOAT F) {
            PoseCrouch(P, Dir * Cycle * F, 18);
            PoseArms(P, ARMS_Aim);
        };
    };
    // The recoil of a shot: the shoulders kicked back, then settling.
    auto Fire = [](FBodyPose& P, FLOAT F) {
        PoseArms(P, ARMS_Aim, 6 * std::max(0.0f, 1 - 3 * F));
        P.Turns[BB_Spine2].Pitch = 5 * std::max(0.0f, 1 - 3 * F);
    };
    // The reload: the left hand down to the belt for a magazine and back.
    auto Reload = [](FBodyPose& P, FLOAT F) {
        PoseArms(P, ARMS_Low);
        const FLOAT Out = std::sin(3.14159265f * F);
        P.Turns[BB_LUpperArm] = {10 * Out, 30 - 40 * Out, -20 + 20 * Out};
        P.Turns[BB_LForearm] = {0, 60 - 30 * Out, -40 + 40 * Out};
        P.Turns[BB_Head].Pitch = -15 * Out;
    };
    // Changing weapons: the right hand down to the hip and up again.
    auto Change = [](FBodyPose& P, FLOAT F) {
        PoseArms(P, ARMS_Low);
        const FLOAT Out = std::sin(3.14159265f * F);
        P.Turns[BB_RUpperArm] = {-10 - 10 * Out, 10 - 30 * Out, 0};
        P.Turns[BB_RForearm] = {0, 80 - 60 * Out, 30 - 30 * Out};
        P.Turns[BB_Spine1].Yaw = -10 * Out;
    };
    // Struck down: the knees give, the body falls back and lies on the
    // floor, face up.
    auto Death = [](FBodyPose& P, FLOAT F) {
        const FLOAT Fall = std::min(1.0f, F * 1.25f);
        const FLOAT Fold = std::sin(3.14159265f * std::min(1.0f, F * 1.6f));
        PoseArms(P, ARMS_Down);
        P.Turns[BB_Pelvis].Pitch = 90 * Fall * Fall;
        P.Pelvis = FVector(-6 * Fall, 0, -41 * Fall);
        P.Turns[BB_LThigh].Pitch = P.Turns[BB_RThigh].Pitch = 40 * Fold + 10 * Fall;
        P.Turns[BB_LCalf].Pitch = P.Turns[BB_RCalf].Pitch = -60 * Fold;
        P.Turns[BB_LUpperArm].Roll = 30 * Fall, P.Turns[BB_RUpperArm].Roll = -30 * Fall;
        P.Turns[BB_LUpperArm].Pitch = P.Turns[BB_RUpperArm].Pitch = 50 * Fall;
        P.Turns[BB_Head].Pitch = 20 * Fold - 10 * Fall;
    };
    std::vector<FBodySequence> S = {
        {"StandWalkForward", 8, 10, 10, 1, 1, Walk(25, 40, 1, 0, 3, ARMS_Low)},
        {"StandWalkBack", 8, 10, 10, 1, 1, Walk(20, 35, -1, 0, -2, ARMS_Low)},
        {"StandWalkLeft", 8, 10, 10, 1, 1, Walk(5, 20, 1, 14, 0, ARMS_Low)},
        {"StandWalkRight", 8, 10, 10, 1, 1, Walk(5, 20, 1, -14, 0, ARMS_Low)},
        {"StandRunForward", 8, 10, 10, 1, 1, Walk(40, 70, 1, 0, 12, ARMS_Low)},
        {"StandRunBack", 8, 10, 10, 1, 1, Walk(30, 55, -1, 0, -4, ARMS_Low)},
        {"StandRunLeft", 8, 10, 10, 1, 1, Walk(8, 30, 1, 22, 4, ARMS_Low)},
        {"StandRunRight", 8, 10, 10, 1, 1, Walk(8, 30, 1, -22, 4, ARMS_Low)},
        {"StandRunHandGun", 8, 10, 10, 1, 1, Walk(40, 70, 1, 0, 12, ARMS_Aim)},
        {"StandRunSubGunForward", 8, 10, 10, 1, 1, Walk(40, 70, 1, 0, 12, ARMS_Aim)},
        {"RelaxWalkForward", 8, 10, 10, 1, 1, Walk(22, 35, 1, 0, 2, ARMS_Down)},
        {"StandTurnLeft", 6, 10, 10, 1, 0, Turn(1)},
        {"StandTurnRight", 6, 10, 10, 1, 0, Turn(-1)},
        {"RelaxTurnLeft", 6, 10, 10, 1, 0, Turn(1)},
        {"RelaxTurnRight", 6, 10, 10, 1, 0, Turn(-1)},
        {"CrouchWalkForward", 8, 10, 8, 1, 1, CrouchWalk(1)},
        {"CrouchWalkBack", 8, 10, 8, 1, 1, CrouchWalk(-1)},
        {"CrouchWalkLeft", 8, 10, 8, 1, 1, CrouchWalk(1)},
        {"CrouchWalkRight", 8, 10, 8, 1, 1, CrouchWalk(-1)},
        {"CrouchRunForward", 8, 10, 10, 1, 1, CrouchWalk(1)},
        {"CrouchTurnLeft", 4, 10, 10, 1, 0, Crouched(ARMS_Aim)},
        {"CrouchTurnRight", 4, 10, 10, 1, 0, Crouched(ARMS_Aim)},
        {"StandWaitBreathe", 4, 10, 10, 1, 0, Hold(ARMS_Low, 0, 1.5f)},
        {"RelaxWaitBreathe", 4, 10, 10, 1, 0, Hold(ARMS_Down, 0, 1.5f)},
        {"CrouchWaitBreathe01", 4, 10, 10, 1, 0, Crouched(ARMS_Low)},
        {"Relax__nt", 2, 10, 10, 1, 0, Hold(ARMS_Down)},
        {"StandNoGun__nt", 2, 10, 10, 1, 0, Hold(ARMS_Down)},
        {"StandSubGunLow__nt", 2, 10, 10, 1, 0, Hold(ARMS_Aim, -15)},
        {"StandSubGunMid__nt", 2, 10, 10, 1, 0, Hold(ARMS_Aim)},
        {"StandSubGunHigh__nt", 2, 10, 10, 1, 0, Hold(ARMS_Aim, 15)},
        {"RelaxSubGun__nt", 2, 10, 10, 1, 0, Hold(ARMS_Low)},
        {"RelaxSubGunShoulder__nt", 2, 10, 10, 1, 0, Hold(ARMS_Shoulder)},
        {"StandFireSubGun", 4, 10, 10, 1, 0, Fire},
        {"StandFireShotGun", 4, 10, 10, 1, 0, Fire},
        {"CrouchFireSubGun", 4, 10, 10, 1, 0, Fire},
        {"StandReloadSubGun", 8, 20, 10, 0, 0, Reload},
        {"CrouchReloadSubGun", 8, 20, 10, 0, 0, Reload},
        {"StandSubGun__b", 8, 15, 10, 0, 0, Change},
        {"StandSubGunFront__b", 8, 15, 10, 0, 0, Change},
        {"StandHandGun__b", 8, 15, 10, 0, 0, Change},
        {"StandGrenade__b", 8, 15, 10, 0, 0, Change},
        {"StandDeathBack", 9, 16, 10, 0, 0, Death},
    };
    return S;
}

UMeshAnimation* BuildBodyAnimation(UObject* Outer)
{
    UMeshAnimation* Anim = (UMeshAnimation*)UObject::StaticConstructObject(
        UMeshAnimation::StaticClass(), Outer, FName("KvPawnAnim"), OF_Public | OF_Standalone);
    for (const FBodyBone& Bone : BodyBones)
    {
        FNamedBone& Named = *new (Anim->AnimBones) FNamedBone{NAME_None, 0};
        appAssignName(Named.Name, Bone.Name);
    }
    for (const FBodySequence& Sequence : BodySequences())
    {
        // A loop's keys share its length (the last eases back to the
        // first); a single action ends on its last key.
        MotionChunk& Chunk = *new (Anim->MotionChunks) MotionChunk();
        Chunk.TrackTime = (FLOAT)(Sequence.bLoop ? Sequence.Keys : Sequence.Keys - 1);
        std::vector<FBodyPose> Poses(Sequence.Keys);
        for (INT k = 0; k < Sequence.Keys; k++)
            Sequence.Pose(Poses[k], Sequence.bLoop ? (FLOAT)k / Sequence.Keys : (FLOAT)k / (Sequence.Keys - 1));
        for (INT b = 0; b < BB_Count; b++)
        {
            AnalogTrack& Track = *new (Chunk.Tracks) AnalogTrack();
            for (INT k = 0; k < Sequence.Keys; k++)
            {
                *new (Track.KeyQuats) FQuatComp() = BodyQuat(Poses[k].Turns[b]);
                *new (Track.KeyTimes) BYTE = (BYTE)k;
                if (b == BB_Pelvis || k == 0)
                {
                    const FVector At = b == BB_Pelvis ? Poses[k].Pelvis : BodyBones[b].Offset;
                    *new (Track.KeyPositions) FVectorComp() = {(SWORD)std::lround(At.X * 100.0f),
                                                               (SWORD)std::lround(At.Y * 100.0f),
                                                               (SWORD)std::lround(At.Z * 100.0f)};
                }
            }
        }
        FMeshAnimSeq& Seq = *new (Anim->Sequences) FMeshAnimSeq();
        appAssignName(Seq.Name, Sequence.Name);
        if (Sequence.bLoop)
            Seq.GroupNames.AddItem(FName("Loop"));
        Seq.FrameCount = (_WORD)Sequence.FrameCount;
        Seq.FrameRate = (BYTE)Sequence.FrameRate;
        // Walking and running put a foot down twice a loop, as each thigh
        // reaches its furthest forward: the pawn's script functions
        // "LeftFootStep" and "RightFootStep" (the pawns that have them
        // leave prints and step sounds).
        if (Sequence.bSteps)
        {
            *new (Seq.Notifies) FMeshAnimNotify() = {0.25f, FName("LeftFootStep"), nullptr};
            *new (Seq.Notifies) FMeshAnimNotify() = {0.75f, FName("RightFootStep"), nullptr};
        }
    }
    return Anim;
}
} // namespace

USkeletalMesh* BuildSamplePawnMesh(UObject* Outer)
{
    USkeletalMesh* Mesh = (USkeletalMesh*)UObject::StaticConstructObject(USkeletalMesh::StaticClass(), Outer,
                                                                         FName("KvPawnMesh"), OF_Public | OF_Standalone);
    Mesh->LodVersion = LOD_VERSION_CURRENT;
    Mesh->LocalScale = FVector(1, 1, 1);
    const FLOAT Settings[6] = {1.0f, 0.5f, 0, 0, 0, 1.0f};
    for (INT i = 0; i < 6; i++)
    {
        FLOAT Setting = Settings[i];
        appMemcpy(&Mesh->LodSettings[i], &Setting, 4);
    }
    Mesh->LodSettings[2] = 4u;
    *new (Mesh->LodMeshMaterials) FMeshMaterial() = {0, 0};
    Mesh->Materials.AddItem(BuildBodySkin(Outer));
    for (INT b = 0; b < BB_Count; b++)
    {
        FMeshBone& Bone = *new (Mesh->RefBones) FMeshBone();
        appAssignName(Bone.Name, BodyBones[b].Name);
        Bone.Parent = BodyBones[b].Parent;
        Bone.Position = BodyBones[b].Offset;
        Bone.Length = BodyBones[b].Offset.Size();
        if (b)
            Mesh->RefBones(BodyBones[b].Parent).ChildCount++;
    }
    AddBodyParts(Mesh);
    TArray<FVector> Points;
    for (INT p = 0; p < Mesh->RawPoints.Num(); p++)
        Points.AddItem(Mesh->RawPoints(p));
    Mesh->BoundingBox = FBox(&Points(0), Points.Num());
    Mesh->BoundingSphere = FSphere(&Points(0), Points.Num());
    // One model of every triangle, four influences at most (each point has
    // one): stored, so loading makes none.
    Mesh->GenerateLodModel(0, 1.0f, 1.0f, 4, 0);
    Mesh->DefaultAnimation = BuildBodyAnimation(Outer);
    return Mesh;
}
