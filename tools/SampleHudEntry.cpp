// The HUD on the sample disc: the panels', the radar's and the button
// glyphs' pictures in the HUD atlas, and the map "HudSample" with its game:
// the player a team member with the sample rifle, leading a squad of three,
// the objective on the radar, and a HUD whose post-render draws the main
// pass.
#include <cmath>

#include "core/XnPackage.h"
#include "game/XnKvGameInfo.h"
#include "game/XnKvInterface.h"
#include "game/XnKvReplicationInfo.h"
#include "game/hud/XnKvHUD.h"
#include "game/pawns/XnKvAIController.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "game/pawns/XnKvWeapons.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"
#include "materials/XnTexture.h"
#include "tests/fixtures/ScriptAssembler.h"
#include "tools/HudPackages.h"
#include "tools/PackageFiles.h"
#include "tools/ScriptClassWriter.h"

namespace
{
using T = FScriptType;
using P = FScriptParm;

// Palette indices of the atlas's palette: the message box's cyan rim (63),
// and the panels' own colours at the top of the palette, which the older
// pictures leave unused (tinted by the HUD's colours, white takes theirs);
// green, violet and pink of the ramp (R i, G 255 - i, B 4 i).
constexpr INT Rim = 63, Inside = 249, White = 250, Empty = 252, Window = 253, Green = 20, Violet = 190, Pink = 230;

enum EShape
{
    Box,       // rim round the inside
    Solid,     // one colour
    Radar,     // the radar's frame round its window
    ArrowDown, // a triangle pointing down on the window's colour
    Diamond,
    Cross,
    ArrowUp,
    Dot,
    StandFigure,
    CrouchFigure,
    Button, // a ring round a disc of its colour
    Speaker,
};

struct FPanelPiece
{
    BYTE UKvHudTextures::*Field; // null: a button glyph
    const char* Name;
    INT X, Y, W, H;
    EShape Shape;
    INT Colour;
};

// The atlas's panel pieces; the ammunition bar's frame lies where the
// weapon panel's fixed texels take it.
const FPanelPiece Pieces[] = {
    {&UKvHudTextures::TalkIcon, "TalkIcon", 136, 0, 16, 16, Speaker, White},
    {&UKvHudTextures::HealthPanel, "HealthPanel", 0, 128, 150, 80, Box, 0},
    {&UKvHudTextures::HealthBar, "HealthBar", 160, 128, 32, 10, Box, 0},
    {&UKvHudTextures::HealthSegment, "HealthSegment", 200, 128, 6, 10, Solid, White},
    {&UKvHudTextures::HealthSegmentEmpty, "HealthSegmentEmpty", 208, 128, 6, 10, Solid, Empty},
    {&UKvHudTextures::StanceStand, "StanceStand", 216, 128, 20, 24, StandFigure, White},
    {&UKvHudTextures::StanceCrouch, "StanceCrouch", 240, 128, 20, 24, CrouchFigure, White},
    {&UKvHudTextures::SquadPanel, "SquadPanel", 0, 216, 220, 52, Box, 0},
    {&UKvHudTextures::RadarFrame, "RadarFrame", 0, 272, 340, 180, Radar, 0},
    {&UKvHudTextures::RadarArrow, "RadarArrow", 352, 256, 16, 16, ArrowDown, White},
    {&UKvHudTextures::RadarObjective, "RadarObjective", 368, 256, 16, 16, Diamond, White},
    {&UKvHudTextures::RadarDead, "RadarDead", 384, 256, 16, 16, Cross, White},
    {&UKvHudTextures::RadarAbove, "RadarAbove", 400, 256, 16, 16, ArrowUp, White},
    {&UKvHudTextures::RadarLevel, "RadarLevel", 416, 256, 16, 16, Dot, White},
    {&UKvHudTextures::RadarBelow, "RadarBelow", 432, 256, 16, 16, ArrowDown, White},
    {&UKvHudTextures::RadarRimCentre, "RadarRimCentre", 352, 280, 40, 8, Solid, Pink},
    {&UKvHudTextures::RadarRimSide, "RadarRimSide", 400, 280, 8, 40, Solid, Pink},
    {&UKvHudTextures::RadarRimCorner, "RadarRimCorner", 416, 280, 16, 16, Solid, Pink},
    {&UKvHudTextures::AmmoBarFrame, "AmmoBarFrame", 418, 337, 57, 11, Box, 0},
    {&UKvHudTextures::AmmoBarFill, "AmmoBarFill", 418, 352, 51, 7, Solid, White},
    {nullptr, "ReloadGlyph", 160, 0, 16, 16, Button, Violet},
    {nullptr, "HoldGlyph", 176, 0, 16, 16, Button, Green},
    {nullptr, "ZuluGlyph", 192, 0, 16, 16, Button, Pink},
};
// The keys the glyphs belong to (DefUser.ini binds "Reload" to Joy11,
// "ToggleTeamHold" to Joy12 and "GoCodeZulu" to Joy13).
constexpr INT GlyphKeys[] = {203, 204, 205};

INT PieceTexel(const FPanelPiece& Piece, INT U, INT V)
{
    const INT W = Piece.W, H = Piece.H;
    const FLOAT Cx = (W - 1) / 2.0f, Cy = (H - 1) / 2.0f;
    const FLOAT Dx = U - Cx, Dy = V - Cy;
    switch (Piece.Shape)
    {
    case Box: return U < 2 || V < 2 || U >= W - 2 || V >= H - 2 ? Rim : Inside;
    case Solid: return Piece.Colour;
    case Radar:
    {
        // The window (38, 7) to (302, 159) at the frame's own size, a cross
        // through its centre.
        if (U < 4 || V < 4 || U >= W - 4 || V >= H - 4)
            return Rim;
        if (U < 38 || U >= 302 || V < 7 || V >= 159)
            return Inside;
        return U == 170 || V == 83 ? Rim : Window;
    }
    case ArrowDown: return V >= 3 && V <= 12 && std::fabs(Dx) <= (12 - V) * 0.6f ? Piece.Colour : Window;
    case ArrowUp: return V >= 3 && V <= 12 && std::fabs(Dx) <= (V - 3) * 0.6f ? Piece.Colour : Window;
    case Diamond: return std::fabs(Dx) + std::fabs(Dy) <= 6.0f ? Piece.Colour : Window;
    case Cross: return (std::abs(U - V) <= 1 || std::abs(U + V - 15) <= 1) && U > 1 && U < 14 ? Piece.Colour : Window;
    case Dot: return std::fabs(Dx) <= 3.0f && std::fabs(Dy) <= 3.0f ? Piece.Colour : Window;
    case StandFigure:
    case CrouchFigure:
    {
        const INT Top = Piece.Shape == StandFigure ? 2 : 9;
        const INT HeadX = W / 2, HeadY = Top + 2;
        const bool Head = (U - HeadX) * (U - HeadX) + (V - HeadY) * (V - HeadY) <= 5;
        const bool Body = V >= Top + 5 && V <= 22 && U >= W / 2 - 2 && U <= W / 2 + 1;
        const bool Legs = Piece.Shape == CrouchFigure && V >= 18 && V <= 22 && U >= W / 2 - 5 && U <= W / 2 + 4;
        return Head || Body || Legs ? Piece.Colour : Inside;
    }
    case Button:
    {
        const FLOAT R = std::sqrt(Dx * Dx + Dy * Dy);
        return R > 7.5f ? Inside : R > 6.0f ? White : Piece.Colour;
    }
    case Speaker:
    {
        const bool Cone = U >= 3 && U <= 8 && std::fabs(Dy) <= (U - 1) * 0.7f;
        const bool Wave = U >= 11 && U <= 12 && std::fabs(Dy) <= 5.0f;
        return Cone || Wave ? Piece.Colour : Inside;
    }
    }
    return Inside;
}
} // namespace

FColor HudAtlasColour(INT Index)
{
    switch (Index)
    {
    case Inside: return FColor(24, 28, 36, 255);
    case White: return FColor(255, 255, 255, 255);
    case Empty: return FColor(70, 70, 70, 255);
    case Window: return FColor(20, 48, 32, 255);
    default: return FColor((BYTE)Index, (BYTE)(255 - Index), (BYTE)(Index * 4), 255);
    }
}

INT HudPanelTexel(INT X, INT Y)
{
    for (const FPanelPiece& Piece : Pieces)
        if (X >= Piece.X && X < Piece.X + Piece.W && Y >= Piece.Y && Y < Piece.Y + Piece.H)
            return PieceTexel(Piece, X - Piece.X, Y - Piece.Y);
    return -1;
}

void AddSampleHudPanels(UKvHudTextures& Hud)
{
    INT Glyph = 0;
    for (const FPanelPiece& Piece : Pieces)
    {
        const BYTE Index = (BYTE)Hud.Regions.Num();
        FSTextureInfo& Region = *new (Hud.Regions) FSTextureInfo();
        Region.Name = Piece.Name;
        Region.OriginX = (FLOAT)Piece.X;
        Region.OriginY = (FLOAT)Piece.Y;
        Region.Width = (FLOAT)Piece.W;
        Region.Height = (FLOAT)Piece.H;
        if (Piece.Field)
            Hud.*Piece.Field = Index;
        else
            Hud.KeyIcons[GlyphKeys[Glyph++] - KV_KEY_ICON_FIRST] = Index;
    }
}

/*-----------------------------------------------------------------------------
	The entry map's game.
-----------------------------------------------------------------------------*/

namespace
{
template <class C>
C* Find(UObject* Outer, const char* Name)
{
    C* Found = FindObject<C>(Outer, Name);
    if (!Found)
        appErrorf("Write the engine's, the weapons' and the sample mission's scripts before the HUD's sample: no %s",
                  Name);
    return Found;
}

// "SampleHud": the game's HUD whose post-render draws the main pass, with
// the radar's overlay and the objective marked.
UClass* WriteSampleHud(UPackage* Game)
{
    UTexture* Overlay = (UTexture*)UObject::StaticConstructObject(UTexture::StaticClass(), Game,
                                                                  FName("SampleRadarOverlay"), OF_Public | OF_Standalone);
    Overlay->Format = TEXF_RGBA8;
    Overlay->Init(64, 32);
    BYTE* Data = (BYTE*)Overlay->Mips(0).DataArray.GetData();
    for (INT i = 0; i < 64 * 32; i++)
    {
        // Cyan scan lines.
        const BYTE Line = (i / 64) % 4 == 0 ? 255 : 60;
        StoreTexel(Data + 4 * i, FColor(60, Line, Line, 255));
    }
    UClass* const RoseClass = WriteSampleCommandRose(Game);
    FScriptClassWriter W(Game, "SampleHud", AKvHUD::StaticClass());
    UProperty* const Rose = W.Prop("Rose", -1, T::Object(RoseClass));
    UFunction* PostRender = W.Function("PostRender", {{"Canvas", T::Object(UCanvas::StaticClass())}});
    AKvHUD& Defaults = W.Defaults<AKvHUD>();
    Defaults.m_RadarOverlayMaterial = Overlay;
    Defaults.m_eObjectiveMarkerState = 1;
    Defaults.m_bRefreshTeammates = 1;
    W.Finish();
    *(UObject**)((BYTE*)W.Class()->GetDefaultObject() + Rose->Offset) = FindObject<UObject>(Game, "SampleRose");
    // DrawNativeHUD(Canvas); then the command rose while it shows.
    FScriptAssembler Body;
    Body.Native(1605).Local(FindField<UProperty>(PostRender, "Canvas")).EndParms();
    SampleHudDrawsRose(Body, FindField<UProperty>(PostRender, "Canvas"), Rose);
    Body.Return().Nothing();
    Body.WriteTo(PostRender);
    return W.Class();
}

// "SampleHudPlayer": the sample player with his mini-map interaction and
// the command rose.
UClass* WriteSampleHudPlayer(UPackage* Game, UClass* PlayerClass)
{
    UKvInteractionMiniMap* MiniMap = (UKvInteractionMiniMap*)UObject::StaticConstructObject(
        UKvInteractionMiniMap::StaticClass(), Game, FName("SampleMiniMap"), OF_Public | OF_Standalone);
    (void)MiniMap;
    FScriptClassWriter W(Game, "SampleHudPlayer", PlayerClass);
    SampleHudPlayerRose(W, FindObject<UClass>(Game, "SampleCommandRose"));
    W.Defaults<AKvPlayerController>().m_MiniMap = MiniMap;
    W.Finish();
    SampleHudPlayerRoseBodies(W.Class());
    return W.Class();
}
} // namespace

// "SampleHudGame": the HUD sample's game. Its Login:
//     PC = SampleHudPlayer(Spawn(class'SampleHudPlayer'));
//     P = KvTalvern(Spawn(class'SampleTalvern',,, vect(-300, 0, -400)));
//     P.CharacterName = "Tarn Olvesk";
//     P.EngineWeapon = Spawn(class'KvSampleRifle', P); P.EngineWeapon.Instigator = P;
//     H = SampleHud(Spawn(class'SampleHud', PC));
//     PC.PlayerHUD = H; H.PlayerOwner = PC; H.m_pPlayerController = PC;
//     foreach AllActors(class'KvGameReplicationInfo', Rep) H.m_pGameRepInfo = Rep;
//     foreach AllActors(class'KvTalvernTeam', Team) { Team.m_Team[0] = P; PC.m_TeamManager = Team; }
//     PC.Possess(P); PC.m_pPawn = P;
//     (the two members, below)
//     return PC;
void WriteSampleHudGame(UPackage* Game)
{
    UObject* const Weapons = AKvWeapons::StaticClass()->GetOuter();
    UClass* const MissionPlayer = Find<UClass>(Game, "SamplePlayerController");
    UClass* const PawnClass = Find<UClass>(Game, "SampleTalvern");
    UClass* const Rifle = Find<UClass>(Weapons, "KvSampleRifle");
    UClass* const HudClass = WriteSampleHud(Game);
    UClass* const PlayerClass = WriteSampleHudPlayer(Game, MissionPlayer);
    // The rifle as the weapon panel shows it.
    AKvWeapons* RifleDefaults = (AKvWeapons*)Rifle->GetDefaultObject();
    RifleDefaults->m_iClipCapacity = 30;
    RifleDefaults->m_szWeaponName = "Sample Rifle";

    FScriptClassWriter W(Game, "SampleHudGame", AKvGameInfo::StaticClass());
    UFunction* Login = W.Function("Login", {{"Portal", T::Str()},
                                            {"Options", T::Str()},
                                            {"Error", T::Str(), P::Out},
                                            {"ReturnValue", T::Object(APlayerController::StaticClass()), P::Return},
                                            {"PC", T::Object(PlayerClass), P::Local},
                                            {"P", T::Object(AKvTalvern::StaticClass()), P::Local},
                                            {"H", T::Object(HudClass), P::Local},
                                            {"Rep", T::Object(AKvGameReplicationInfo::StaticClass()), P::Local},
                                            {"Team", T::Object(AKvTalvernTeam::StaticClass()), P::Local},
                                            {"M", T::Object(AKvTalvern::StaticClass()), P::Local},
                                            {"C", T::Object(AKvTalvernAI::StaticClass()), P::Local}});
    W.Finish();
    UClass* const Actor = AActor::StaticClass();
    UFunction* const Spawn = Find<UFunction>(Actor, "Spawn");
    UFunction* const AllActors = Find<UFunction>(Actor, "AllActors");
    UFunction* const Possess = Find<UFunction>(MissionPlayer, "Possess");
    UProperty* const Weapon = Find<UProperty>(APawn::StaticClass(), "EngineWeapon");
    UProperty* const Name = Find<UProperty>(APawn::StaticClass(), "CharacterName");
    UProperty* const Instigator = Find<UProperty>(Actor, "Instigator");
    UProperty* const PlayerHUD = Find<UProperty>(APlayerController::StaticClass(), "PlayerHUD");
    UProperty* const Owner = Find<UProperty>(AHUD::StaticClass(), "PlayerOwner");
    UProperty* const HudController = Find<UProperty>(AKvHUD::StaticClass(), "m_pPlayerController");
    UProperty* const HudRep = Find<UProperty>(AKvHUD::StaticClass(), "m_pGameRepInfo");
    UProperty* const Members = Find<UProperty>(AKvTalvernTeam::StaticClass(), "m_Team");
    UProperty* const TeamManager = Find<UProperty>(AKvPlayerController::StaticClass(), "m_TeamManager");
    UProperty* const GamePawn = Find<UProperty>(AKvPlayerController::StaticClass(), "m_pPawn");
    auto Local = [&](const char* Local) { return Find<UProperty>(Login, Local); };
    UProperty *const PC = Local("PC"), *const Pawn = Local("P"),
                     *const H = Local("H"), *const Rep = Local("Rep"), *const Team = Local("Team"),
                     *const Member = Local("M"), *const AI = Local("C");
    UProperty* const MemberId = Find<UProperty>(AKvTalvern::StaticClass(), "m_iMemberId");
    UProperty* const Health = Find<UProperty>(APawn::StaticClass(), "HealthState");
    UProperty* const Controller = Find<UProperty>(APawn::StaticClass(), "Controller");
    UProperty* const ControlledPawn = Find<UProperty>(AController::StaticClass(), "Pawn");

    FScriptAssembler Body;
    auto SpawnOf = [&](UClass* Class, auto Rest) {
        Body.Native(Spawn->NativeIndex).Token(EX_ObjectConst).Object(Class);
        Rest();
        Body.EndParms();
    };
    auto Nothings = [&](INT N) {
        for (INT i = 0; i < N; i++)
            Body.Nothing();
    };
    // Local.Member = ... (the value follows).
    auto LetMember = [&](UProperty* Outer, UProperty* Inner, BYTE Size) {
        Body.Let().Token(EX_Context).Local(Outer);
        Body.ContextMember(Size, [&] { Body.Instance(Inner); });
    };

    Body.Let().Local(PC).Token(EX_DynamicCast).Object(PlayerClass);
    SpawnOf(PlayerClass, [&] { Nothings(5); });
    Body.Let().Local(Pawn).Token(EX_DynamicCast).Object(AKvTalvern::StaticClass());
    SpawnOf(PawnClass, [&] {
        Nothings(2);
        Body.Token(EX_VectorConst).Float(-300.0f).Float(0.0f).Float(-400.0f);
        Nothings(2);
    });
    LetMember(Pawn, Name, (BYTE)sizeof(FString));
    Body.Token(EX_StringConst).Str("Tarn Olvesk");
    LetMember(Pawn, Weapon, 8);
    SpawnOf(Rifle, [&] {
        Body.Local(Pawn);
        Nothings(4);
    });
    Body.Let().Token(EX_Context).Token(EX_Context).Local(Pawn);
    Body.ContextMember(8, [&] { Body.Instance(Weapon); });
    Body.ContextMember(8, [&] { Body.Instance(Instigator); });
    Body.Local(Pawn);
    Body.Let().Local(H).Token(EX_DynamicCast).Object(HudClass);
    SpawnOf(HudClass, [&] {
        Body.Local(PC);
        Nothings(4);
    });
    LetMember(PC, PlayerHUD, 8);
    Body.Local(H);
    LetMember(H, Owner, 8);
    Body.Local(PC);
    LetMember(H, HudController, 8);
    Body.Local(PC);
    // foreach AllActors(Class, Var) { Each(); }
    auto ForEach = [&](UClass* Class, UProperty* Var, auto Each) {
        Body.Token(EX_Iterator).Native(AllActors->NativeIndex).Token(EX_ObjectConst).Object(Class).Local(Var);
        Body.Nothing().EndParms();
        const INT End = Body.Hole();
        Each();
        Body.Token(EX_IteratorNext);
        Body.Patch(End, Body.Here());
        Body.Token(EX_IteratorPop);
    };
    ForEach(AKvGameReplicationInfo::StaticClass(), Rep, [&] {
        LetMember(H, HudRep, 8);
        Body.Local(Rep);
    });
    // Team.m_Team[Index] = Who;
    auto SetMember = [&](INT Index, UProperty* Who) {
        Body.Let().Token(EX_Context).Local(Team);
        Body.ContextMember(8, [&] { Body.Token(EX_ArrayElement).IntConst(Index).Instance(Members); });
        Body.Local(Who);
    };
    ForEach(AKvTalvernTeam::StaticClass(), Team, [&] {
        SetMember(0, Pawn);
        LetMember(PC, TeamManager, 8);
        Body.Local(Team);
    });
    // The two members behind the player's start, one of them wounded, each
    // with its controller:
    //     M = KvTalvern(Spawn(class'SampleTalvern',,, Where)); M.CharacterName = Name;
    //     M.m_iMemberId = Id; M.HealthState = Health;
    //     C = KvTalvernAI(Spawn(class'KvTalvernAI',,, Where)); C.Pawn = M; M.Controller = C;
    //     PC.m_TeamManager.m_Team[Index] = M;
    const struct
    {
        const char* Name;
        FVector Where;
        INT Id;
        BYTE Health;
    } Squad[] = {{"Jory Kessa", FVector(-600, -200, -400), 1, 0}, {"Anselm Quorry", FVector(-650, 250, -400), 2, 2}};
    for (INT i = 0; i < 2; i++)
    {
        const FVector Where = Squad[i].Where;
        auto At = [&] {
            Nothings(2);
            Body.Token(EX_VectorConst).Float(Where.X).Float(Where.Y).Float(Where.Z);
            Nothings(2);
        };
        Body.Let().Local(Member).Token(EX_DynamicCast).Object(AKvTalvern::StaticClass());
        SpawnOf(PawnClass, At);
        LetMember(Member, Name, (BYTE)sizeof(FString));
        Body.Token(EX_StringConst).Str(Squad[i].Name);
        LetMember(Member, MemberId, 4);
        Body.IntConst(Squad[i].Id);
        LetMember(Member, Health, 1);
        Body.Token(EX_ByteConst).Byte(Squad[i].Health);
        Body.Let().Local(AI).Token(EX_DynamicCast).Object(AKvTalvernAI::StaticClass());
        SpawnOf(AKvTalvernAI::StaticClass(), At);
        LetMember(AI, ControlledPawn, 8);
        Body.Local(Member);
        LetMember(Member, Controller, 8);
        Body.Local(AI);
        // (the loop's variable is None once it ends: the team through PC)
        Body.Let().Token(EX_Context).Token(EX_Context).Local(PC);
        Body.ContextMember(8, [&] { Body.Instance(TeamManager); });
        Body.ContextMember(8, [&] { Body.Token(EX_ArrayElement).IntConst(1 + i).Instance(Members); });
        Body.Local(Member);
    }
    Body.Token(EX_Context).Local(PC);
    Body.ContextMember(0, [&] { Body.Token(EX_FinalFunction).Object(Possess).Local(Pawn).EndParms(); });
    LetMember(PC, GamePawn, 8);
    Body.Local(Pawn);
    Body.Return().Local(PC);
    Body.Return().Nothing(); // the closing return the compiler adds
    Body.WriteTo(Login);
}

/*-----------------------------------------------------------------------------
	The HUD sample's map: a lit room, the radar area over it, the
	objective, the squad's team.
-----------------------------------------------------------------------------*/

void WriteSampleHudMap()
{
    FMapWriter Map("HudSample", nullptr, 1);
    Map.Info->DefaultGameClass = "KvGame.SampleHudGame";
    // The radar maps the whole room.
    Map.Info->m_vRadarMin = FVector(-2048, -2048, -512);
    Map.Info->m_vRadarMax = FVector(2048, 2048, 1024);
    AKvGameReplicationInfo* Rep =
        (AKvGameReplicationInfo*)Map.Add(AKvGameReplicationInfo::StaticClass(), "SampleHudReplication");
    Rep->m_vObjectiveLocation = FVector(900, 700, 0);
    // The team of three the game fills (the player and two members); they
    // wait for the Zulu go code.
    AKvTalvernTeam* Team = (AKvTalvernTeam*)Map.Add(AKvTalvernTeam::StaticClass(), "SampleHudTeam");
    Team->m_iMemberCount = 3;
    Team->m_eTeamAction = 1;
    Team->m_eGoCode = 3;
    Map.Save();
}
