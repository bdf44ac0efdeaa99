// The radar: a framed window at the lower right in which the viewed team
// member sits at the centre and the map turns with the camera (heading up),
// with the team, recently reported enemies, the objective and the edge
// markers of the hits taken; and its slide and zoom on the mini-map's
// request.
#include "game/hud/XnKvHUD.h"

#include <algorithm>
#include <cmath>

#include "engine/XnGameplaySettings.h"
#include "engine/XnGlobalTempObjects.h"
#include "engine/XnViewport.h"
#include "game/XnKvInterface.h"
#include "game/XnKvReplicationInfo.h"
#include "engine/UKvGameOptions.h"
#include "game/pawns/XnKvPawn.h"
#include "game/pawns/XnKvPlayerController.h"
#include "materials/UKvTexturesManager.h"
#include "materials/XnCanvas.h"
#include "materials/XnMaterial.h"
#include "render/scene/FSceneNode.h"
#include "render/util/FCanvasUtil.h"
#include "world/XnLevel.h"

// Moves the radar frame, gathers what it shows and draws it. UpdateRadarZoom turns elapsed time
// and the mini-map's flags into m_fRadarX, m_fRadarY and m_fRadarZoom, from which DrawRadar
// derives the window's place and size. DrawRadar then has CollectRadarIcons fill a bounded array
// with world positions and colours, and turns each position into the window round the camera.
// CollectRadarIcons uses Level, GHudTextures and m_pGameRepInfo untested, relying on the checks
// DrawRadar makes first. Drawing goes from back to front: frame, blinking overlay, icons, hit
// markers.
UFinalBlend* MakeHudBlend(UFinalBlend*& Slot, BYTE FrameBufferBlending, UMaterial* Material);

namespace
{
// The icons' size on screen (not stretched).
constexpr FLOAT fIconSize = 8.0f;
// Must stay half of fIconSize: it centres the icons and keeps them whole inside the window's edge.
constexpr FLOAT fIconHalfSize = 4.0f;
// The map window at zoom 2 and its place in the frame.
constexpr FLOAT WindowW = 264.0f;
// DrawRadar scales these four by half the zoom, so at zoom 1 the window is 132 by 76, set 19 and
// 3.5 into the frame.
constexpr FLOAT WindowH = 152.0f;
constexpr FLOAT WindowLeft = 38.0f;
constexpr FLOAT WindowTop = 7.0f;
// The frame's rest and raised positions at zoom 1.
constexpr FLOAT RestX = 436.0f;
constexpr FLOAT RestY = 360.0f;
// Smaller Y is higher: the frame rises 101 units from rest before it may zoom.
constexpr FLOAT RaisedY = 259.0f;
constexpr FLOAT Pi = 3.1415927f;

// The blinking overlay's blend: made on first use and after each
// collection.
UFinalBlend* MaskBlend = nullptr;

// A facing on the floor from a yaw, from the engine's sine table.
FVector Facing(INT Yaw)
{
    return FVector(GMath.CosLookup(Yaw), GMath.SinLookup(Yaw), 0.0f);
}

// acos of a cosine that rounding may have pushed past +-1.
FLOAT SafeAcos(FLOAT Cosine)
{
    // Unclamped, a cosine slightly above 1 would give NaN, and so would the heading made from it.
    return std::acos(std::clamp(Cosine, -1.0f, 1.0f));
}

// An enemy report's fade: its alpha (0: not shown).
INT ReportAlpha(FLOAT Age, FLOAT Fade)
{
    // Written as a negation so that NaN is refused along with zero and negative times. Without
    // gameplay settings the fade is 0, and no report is shown.
    if (!(Fade > 0.0f))
        return 0;
    Age = std::min(Age, Fade);
    // With a fade of 4 seconds, age 0 gives 255, age 2 gives 127 and age 4 gives -1, which becomes
    // 0. Scaling by 256 makes a fully aged report end at 0.
    return std::max(0, (INT)(255.0f - Age * 256.0f / Fade));
}

// The edge markers: the direction bit, its piece (0 centre, 1 side, 2
// corner), where it goes in the window and how it is flipped.
struct FEdgeMarker
{
    BYTE Bit;
    INT Piece;
    // Each flag does two jobs: it mirrors the piece and also sends it to the right (U) or bottom
    // (V) edge.
    BYTE bFlipU, bFlipV;
};
// The bits run from the bottom centre through bottom right, right, top right, top, top left and
// left to bottom left.
constexpr FEdgeMarker EdgeMarkers[] = {
    {0x01, 0, 0, 1}, {0x02, 2, 1, 1}, {0x04, 1, 1, 0}, {0x08, 2, 1, 0},
    {0x10, 0, 0, 0}, {0x20, 2, 0, 0}, {0x40, 1, 0, 0}, {0x80, 2, 0, 1},
};
} // namespace

// On request the frame holds at rest, slides up to RaisedY and then zooms to 2. When the request
// ends it holds at full zoom, shrinks to 1 and slides back down. Sliding and zooming never happen
// in the same call.
void AKvHUD::UpdateRadarZoom(FLOAT DeltaSeconds)
{
    UKvInteractionMiniMap* Map = m_pPlayerController ? m_pPlayerController->m_MiniMap : nullptr;
    if (!Map)
        return;
    const UKvHudTextures* Atlas = GHudTextures;
    // DrawRadar draws the frame at half its texture size at zoom 1, so these halves are its size
    // there. Without an atlas they are 0 and zooming leaves the position alone.
    const INT HalfW = Atlas ? Atlas->GetWidth(Atlas->RadarFrame) / 2 : 0;
    const INT HalfH = Atlas ? Atlas->GetHeight(Atlas->RadarFrame) / 2 : 0;
    // The frame grows up and to the left round its lower-right corner.
    auto Place = [&] {
        // With HalfW 160 and zoom 1.5, X is 436 - 80 = 356 and the frame is 240 wide, so its right
        // edge stays at 596, as at zoom 1.
        m_fRadarX = RestX - (m_fRadarZoom * HalfW - HalfW);
        m_fRadarY = RaisedY - (m_fRadarZoom * HalfH - HalfH);
    };
    // Holds first; answers whether the hold is still on.
    auto Hold = [&](UBOOL bStart) {
        // The clock restarts only when a hold begins. Once it has run past the duration, later
        // calls with bStart 0 answer false and the motion goes on.
        if (bStart && !Map->bHolding)
            m_fRadarHoldTime = 0.0f;
        m_fRadarHoldTime += DeltaSeconds;
        // Kept on the map object, where DrawRadar reads it to blink the overlay during a hold.
        Map->bHolding = m_fRadarHoldTime < m_fRadarHoldDuration;
        return Map->bHolding;
    };
    if (Map->bZoomRequested)
    {
        if (m_fRadarY > RaisedY)
        {
            // The exact comparison works because the slide down ends in a min that stores RestY
            // itself.
            if (!Hold(m_fRadarY == RestY))
                m_fRadarY = std::max(RaisedY, m_fRadarY - m_fRadarSlideSpeed * DeltaSeconds);
            return;
        }
        // The cap stores exactly 2.0, the value the hold on the way back compares with.
        m_fRadarZoom = std::min(2.0f, m_fRadarZoom + m_fRadarZoomSpeed * DeltaSeconds);
        Place();
        return;
    }
    // A request dropped before any zoom ends here, sliding back without a hold.
    if (m_fRadarZoom <= 1.0f)
    {
        if (m_fRadarY < RestY)
            m_fRadarY = std::min(RestY, m_fRadarY + m_fRadarSlideSpeed * DeltaSeconds);
        return;
    }
    if (Hold(m_fRadarZoom == 2.0f))
        return;
    m_fRadarZoom = std::max(1.0f, m_fRadarZoom - m_fRadarZoomSpeed * DeltaSeconds);
    Place();
}

// Fills Icons, which must have room for MaxRadarIcons, and returns the number written. A
// standalone game walks the controllers and reads the pawns; a networked one walks the actors for
// replication infos. The positions stay in world space.
INT AKvHUD::CollectRadarIcons(FHudRadarIcon* Icons, AKvTalvern* ViewPawn, const FVector& Camera)
{
    const UKvHudTextures* Atlas = GHudTextures;
    const UBOOL bStandalone = Level->NetMode == 0;
    // Enemies need an active radar and a game type that allows them; the type comes from the game
    // standalone and from the replicated info online.
    const UBOOL bEnemies =
        Level->bRadarActive && (bStandalone ? Level->Game && (Level->Game->GameType == 1 || Level->Game->GameType == 2)
                                            : m_pGameRepInfo->m_eGameType == 3);
    const FLOAT Fade = GGameplaySettings ? GGameplaySettings->m_fRadarFadeTime : 0.0f;
    const UBOOL bHighlight = m_bHighlightRadar && m_bHighlightBlinkOn;
    INT N = 0;
    auto Add = [&](const FHudRadarIcon& Icon) {
        // Icons beyond the array's end are dropped silently.
        if (N < MaxRadarIcons)
            Icons[N++] = Icon;
    };
    // An enemy's last report: its place and fading colour; false when it is
    // not shown (faded, or too far above or below the camera).
    auto Report = [&](const AKvPawnReplicationInfo* Info, FHudRadarIcon& Icon) {
        const INT Alpha = ReportAlpha(Level->TimeSeconds - Info->LastRadarUpdateTime, Fade);
        Icon.Kind = 1;
        Icon.Location = Info->RadarLocation;
        Icon.Color = FColor(255, 96, 96, (BYTE)Alpha);
        // The icon has been overwritten even when this is false, so callers must skip it then.
        return Alpha != 0 && std::fabs(Icon.Location.Z - Camera.Z) <= 200.0f;
    };

    if (bStandalone)
    {
        const FVector View = Facing(ViewPawn->Rotation.Yaw);
        // A quarter turn is 16384 yaw units. The sign of the dot product with this vector tells
        // left from right, which the arc cosine alone cannot.
        const FVector Left = Facing(ViewPawn->Rotation.Yaw - 16384);
        for (AController* C = Level->ControllerList; C; C = C->nextController)
        {
            APawn* P = C->Pawn;
            if (!P || P->bHidden || (P->PawnType != 1 && P->PawnType != 2))
                continue;
            // The viewed pawn keeps the heading Pi, which is also what a teammate facing the same
            // way gets.
            FHudRadarIcon Icon{P->Location, Pi, m_HudColor, -1, 0};
            if (P != ViewPawn)
            {
                const FVector F = Facing(P->Rotation.Yaw);
                FLOAT A = SafeAcos(F | View);
                if ((F | Left) > 0.0f)
                    A = -A;
                // A teammate turned a quarter to the left has A = -Pi/2 and so a heading of Pi/2.
                Icon.Heading = A + Pi;
            }
            if (P->PawnType == 2)
            {
                // Report replaces the location with the last reported one, so an enemy's icon
                // stays there between reports instead of following the pawn.
                if (!bEnemies || !P->IsAlive() || !C->PawnReplicationInfo || !Report(C->PawnReplicationInfo, Icon))
                    continue;
            }
            // Halves the alpha alone. A talking teammate is halved again below, so 200 becomes 100
            // and then 50.
            if (bHighlight)
                Icon.Color.A >>= 1;
            if (!P->IsAlive())
                Icon.Region = Atlas->RadarDead;
            else
            {
                AKvTalvern* Member = P->PawnType == 1 ? Cast<AKvTalvern>(P) : nullptr;
                if (Member && m_bTalkBlinkOn)
                    for (INT i = 0; i < 3; i++)
                        if (m_abTeammateTalking[i] == 1 && m_aiTeammateId[i] == Member->m_iMemberId)
                        {
                            Icon.Color.A = (BYTE)(Icon.Color.A * 0.5f);
                            break;
                        }
                Icon.Region = Atlas->RadarArrow;
            }
            Add(Icon);
        }
    }
    else
    {
        for (INT i = 0; i < XLevel->Actors.Num(); i++)
        {
            AActor* Actor = XLevel->Actors(i);
            FHudRadarIcon Icon{FVector(0, 0, 0), 0.0f, m_HudColor, -1, 0};
            UBOOL bDead = 0;
            FLOAT Z = 0.0f;
            if (AKvTeamMemberReplicationInfo* Member = Cast<AKvTeamMemberReplicationInfo>(Actor))
            {
                if (!ViewPawn->IsFriend(Member->m_iTeamID))
                    continue;
                const UBOOL bOwn = Member->Instigator == ViewPawn;
                // The viewed member takes the camera's position, which puts his icon exactly at
                // the centre, and the camera's Z, which makes his height difference 0.
                Icon.Location = bOwn ? FVector(Camera.X, Camera.Y, 0.0f) : Member->m_vLocation;
                Z = bOwn ? Camera.Z : Icon.Location.Z;
                // States from 4 upward count as dead.
                bDead = Member->m_eHealthState >= 4;
                if (m_bTalkBlinkOn)
                    for (INT k = 0; k < m_aChatters.Num(); k++)
                        if (m_aChatters(k).Name == Member->m_szName)
                        {
                            Icon.Color.A = (BYTE)(Icon.Color.A * 0.5f);
                            break;
                        }
            }
            else if (AKvPawnReplicationInfo* Enemy = Cast<AKvPawnReplicationInfo>(Actor))
            {
                if (!bEnemies || !Report(Enemy, Icon))
                    continue;
                Z = Icon.Location.Z;
            }
            else
                continue;
            if (bHighlight)
                Icon.Color.A >>= 1;
            const FLOAT D = Z - Camera.Z;
            // Death outranks height. The above and below pieces can only fall to team members,
            // since Report has already refused enemies more than 200 units away in height.
            Icon.Region = bDead      ? Atlas->RadarDead
                          : D > 200.0f  ? Atlas->RadarAbove
                          : D < -200.0f ? Atlas->RadarBelow
                                        : Atlas->RadarLevel;
            Add(Icon);
        }
    }

    if (m_eObjectiveMarkerState != 0)
    {
        FHudRadarIcon Icon{m_pGameRepInfo->m_vObjectiveLocation, 0.0f, FColor(131, 147, 202, m_HudColor.A),
                           Atlas->RadarObjective, 0};
        // The blink sets fixed alphas of 128, or 64 during a highlight, instead of halving the
        // current one.
        if (m_bObjectiveBlinkOn)
            Icon.Color.A = bHighlight ? 64 : 128;
        // Added last, so it is drawn over the other icons, and is also the one left out if the
        // array is full.
        Add(Icon);
    }
    return N;
}

// All the checks come before the full-screen push; a return added after it would have to pop the
// mode as well.
void AKvHUD::DrawRadar(FCameraSceneNode* SceneNode, UViewport* Viewport)
{
    if (m_bHideHUD || !m_pPlayerController || !m_pGameRepInfo || !PlayerOwner || !Level)
        return;
    AKvTalvern* ViewPawn = Cast<AKvTalvern>(PlayerOwner->GetViewTarget());
    if (!ViewPawn || ViewPawn->PawnType != 1)
        return;
    UKvInteractionMiniMap* Map = m_pPlayerController->m_MiniMap;
    const UKvHudTextures* Atlas = GHudTextures;
    if (!Map || !GGameOptions || !GGameOptions->GetFlag(GOFLAG_HudRadar) || !m_RadarOverlayMaterial || !Atlas ||
        !m_pHudBlend)
        return;
    if (!SceneNode || !Viewport || !Viewport->Canvas)
        return;
    UCanvas* Canvas = Viewport->Canvas;
    FCanvasUtil Util(Viewport, Viewport->RI, 0, 1);

    const UBOOL bSplit = Level->Game && Level->Game->bSplitScreen;
    FLOAT Cut = 0.0f;
    if (bSplit)
    {
        // The radar is laid out on the whole screen, not on one player's half, so the clip and
        // stretch are set anew from the full canvas size.
        Canvas->PushFullScreenMode();
        Canvas->SetClip(0, 0, (INT)KV_HUD_DESIGN_WIDTH, (INT)KV_HUD_DESIGN_HEIGHT);
        m_fStretchX = (FLOAT)Canvas->SizeX / KV_HUD_DESIGN_WIDTH;
        m_fStretchY = (FLOAT)Canvas->SizeY / KV_HUD_DESIGN_HEIGHT;
        Canvas->SetStretch(m_fStretchX, m_fStretchY);
        // Split screen overrides the slide: Y is fixed for each player, and 30 units are cut from
        // the frame's height.
        m_fRadarY = m_pPlayerController->m_iPlayerIndex == 0 ? 150.0f : 390.0f;
        Cut = 30.0f;
    }

    const FLOAT Sx = m_fStretchX, Sy = m_fStretchY, Z = m_fRadarZoom / 2.0f;
    // At rest with zoom 1 and no stretch the window starts at (455, 363.5) and its centre is (521,
    // 401.5).
    const FLOAT Ox = Sx * (m_fRadarX + WindowLeft * Z), Oy = Sy * (m_fRadarY + WindowTop * Z);
    const FLOAT Cx = Ox + Sx * (WindowW / 2.0f) * Z, Cy = Oy + Sy * Z * (WindowH - Cut) / 2.0f;
    m_vRadarMapCentre = (Level->m_vRadarMax + Level->m_vRadarMin) * 0.5f;
    m_vRadarMapExtent = (Level->m_vRadarMax - Level->m_vRadarMin) * 0.5f;
    const FVector Extent = m_vRadarMapExtent;
    // A radar area flat on an axis maps nothing: the frame without icons.
    const UBOOL bFlat = !(Extent.X > 0.0f) || !(Extent.Y > 0.0f);
    FLOAT Ax = 1.0f, Ay = 1.0f;
    if (!bFlat)
    {
        // Brings both axes to one scale. For half extents of 4000 and 2000, Ay is 2, and both
        // divisors used for the icons come to 8000.
        if (Extent.X > Extent.Y)
            Ay = Extent.X / Extent.Y;
        else
            Ax = Extent.Y / Extent.X;
    }
    // Undoing the camera's yaw turns the world offsets so that the view direction points up.
    const FMatrix Turn = FRotationMatrix(FRotator(0, SceneNode->ViewRotation.Yaw, 0)).Inverse();

    const INT Frame = Atlas->RadarFrame;
    const FLOAT FrameW = (FLOAT)Atlas->GetWidth(Frame), FrameH = (FLOAT)Atlas->GetHeight(Frame);
    Atlas->DrawTile(&Util, m_pHudBlend, Frame, m_HudColor, m_fRadarX * Sx, m_fRadarY * Sy, FrameW * Z * Sx,
                    (FrameH - Cut) * Z * Sy, (FLOAT)Atlas->GetOriginX(Frame), (FLOAT)Atlas->GetOriginY(Frame), FrameW,
                    FrameH, 0.0f);

    if ((m_bHighlightRadar && m_bHighlightBlinkOn) || (m_bRadarHoldBlinkOn && Map->bHolding))
    {
        if (!MaskBlend)
        {
            // Created only when the slot is empty; the material is assigned at each draw because
            // the blend outlives the call.
            MakeHudBlend(MaskBlend, 2, nullptr);
            MaskBlend->bAlphaTest = 0;
            MaskBlend->bTwoSided = 1;
        }
        MaskBlend->Material = m_RadarOverlayMaterial;
        FColor Overlay = m_HudColor;
        Overlay.A = 64;
        Util.DrawTile(Ox, Oy, Ox + WindowW * Z * Sx, Oy + WindowH * Z * Sy, 0.0f, 0.0f, 256.0f, 128.0f, 1.0f, MaskBlend,
                      Overlay);
    }

    const FVector Camera = SceneNode->ViewOrigin;
    FHudRadarIcon Icons[MaxRadarIcons];
    const INT Count = bFlat ? 0 : CollectRadarIcons(Icons, ViewPawn, Camera);
    // Half an icon is taken off, so a clamped icon still lies wholly inside: at zoom 1 without
    // stretch the limits are 62 and 34.
    const FLOAT LimitX = (WindowW / 2.0f) * Z * Sx - fIconHalfSize;
    const FLOAT LimitY = (WindowH / 2.0f) * Z * Sy - fIconHalfSize;
    for (INT i = 0; i < Count; i++)
    {
        FHudRadarIcon& Icon = Icons[i];
        // World Y runs across the window and world X up it, hence the minus, as screen Y grows
        // downward.
        const FVector D((Icon.Location.Y - Camera.Y) / (2.0f * Extent.Y * Ay),
                        -(Icon.Location.X - Camera.X) / (2.0f * Extent.X * Ax), 0.0f);
        const FVector P = Turn.TransformNormal(D);
        // The zoom is left out on purpose of scale: a larger window shows more ground, not larger
        // distances.
        FLOAT Px = P.X * WindowW * Sx, Py = P.Y * WindowH * Sy;
        // Tested before the clamp, which would otherwise hide that the icon was outside.
        const UBOOL bOutside = std::fabs(Px) > LimitX || std::fabs(Py) > LimitY;
        Px = std::clamp(Px, -LimitX, LimitX);
        Py = std::clamp(Py, -LimitY, LimitY);
        if (bOutside)
        {
            // Enemies beyond the window vanish, while team members stay pinned to its edge.
            if (Icon.Kind == 1)
                continue;
            if (Icon.Region == Atlas->RadarObjective)
            {
                // An arrow on the edge, pointing at it.
                const FLOAT Length = std::sqrt(Px * Px + Py * Py);
                // The guard avoids dividing by zero. An objective straight up has Uy = -1 and a
                // heading of Pi; one directly to the right gets -Pi/2.
                const FLOAT Uy = Length > 0.0f ? Py / Length : 0.0f;
                Icon.Region = Atlas->RadarArrow;
                Icon.Heading = SafeAcos(Uy);
                if (Px > 0.0f)
                    Icon.Heading = -Icon.Heading;
            }
        }
        Atlas->DrawTile(&Util, m_pHudBlend, Icon.Region, Icon.Color, Cx + Px - fIconHalfSize, Cy + Py - fIconHalfSize,
                        fIconSize, fIconSize, (FLOAT)Atlas->GetOriginX(Icon.Region),
                        (FLOAT)Atlas->GetOriginY(Icon.Region), (FLOAT)Atlas->GetWidth(Icon.Region),
                        (FLOAT)Atlas->GetHeight(Icon.Region), Icon.Heading);
    }
    // Sends the icons out before the hit markers that lie over them.
    Util.Flush();

    const AKvPawnReplicationInfo* Hits = ViewPawn->PawnReplicationInfo;
    if (m_bEdgeBlinkOn && Hits)
    {
        // Indexed by FEdgeMarker's Piece, so the order must match it: centre, side, corner.
        const INT Pieces[3] = {Atlas->RadarRimCentre, Atlas->RadarRimSide, Atlas->RadarRimCorner};
        for (const FEdgeMarker& Marker : EdgeMarkers)
        {
            // The bits are independent, so hits from several directions light several markers at
            // once.
            if (!(Hits->m_bHitDirections & Marker.Bit))
                continue;
            const INT Region = Pieces[Marker.Piece];
            const FLOAT W = (FLOAT)Atlas->GetWidth(Region), H = (FLOAT)Atlas->GetHeight(Region);
            // Centre pieces sit mid-edge, sides mid-height, corners in the
            // corners; the markers of the right and bottom edges are flipped.
            FLOAT OffX = 0.0f, OffY = 0.0f;
            if (Marker.Piece == 0)
                OffX = (WindowW - W) / 2.0f;
            else if (Marker.bFlipU)
                OffX = WindowW - W;
            if (Marker.Piece == 1)
                OffY = (WindowH - H) / 2.0f;
            else if (Marker.bFlipV)
                OffY = WindowH - H;
            FLOAT U = (FLOAT)Atlas->GetOriginX(Region), V = (FLOAT)Atlas->GetOriginY(Region), UL = W, VL = H;
            if (Marker.bFlipU)
            {
                // Mirrors by starting at the far edge and reading backwards: U 10 with UL 16
                // becomes U 26 with UL -16.
                U += UL;
                UL = -UL;
            }
            if (Marker.bFlipV)
            {
                V += VL;
                VL = -VL;
            }
            Atlas->DrawTile(&Util, m_pHudBlend, Region, m_HudColor, Ox + OffX * Z, Oy + OffY * Z, W * Z, H * Z, U, V,
                            UL, VL, 0.0f);
        }
    }
    Util.Flush();
    if (bSplit)
        Canvas->PopFullScreenMode();
}
