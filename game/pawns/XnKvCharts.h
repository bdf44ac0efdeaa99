// The combat charts: the stun grades by body part, the kill charts, the
// energy a bullet loses in a body (by body part and armour) and the factor
// of a hit from the side. Constant data reached through one instance,
// g_GlobalCharts; the live kill chart is filled by the terrorist manager's
// script at mission start and read by nothing here.
#pragma once

#include "console/BaseTypes.h"

// The body parts a hit can strike (the pawn's script decides which).
enum EBodyPart : BYTE
{
    BP_Head = 0,
    BP_Chest = 1,
    BP_Abdomen = 2,
    BP_Legs = 3,
    BP_Arms = 4,
};

// Stun grades.
enum EStunResult : BYTE
{
    STUN_None = 0,
    STUN_Light = 1,
    STUN_Medium = 2,
    STUN_Heavy = 3,
};

// Four rising thresholds of a stun roll (the fourth is never read).
struct FStunRow
{
    INT Thresholds[4];
};

class KvCharts
{
public:
    static FStunRow m_stStunChart[3];
    static FStunRow m_stKillChart[3];
    // By body part: the energy a body takes out of a bullet without armour,
    // with it, and a third column no code selects.
    static INT m_iHumanPenetrationTresholds[5][3];
    // By body part: the factor of a hit from the front or back, and from
    // the side.
    static FLOAT m_fHumanSidePenetrationFactors[5][2];

    // The stun row of a body part; null for a value outside 0..4.
    static const FStunRow* GetStunTable(INT BodyPart);
    // The energy left after a body: Energy less the part's threshold in
    // Column times its factor on Side, truncated, at most 5000 (it may be
    // negative). A part, column or side outside the tables stops the bullet.
    static INT BulletGoesThroughCharacter(INT Energy, INT BodyPart, INT Column, INT Side);
};

// The correct kill chart the terrorist manager copies into the live one.
extern const FStunRow m_stCorrectKillChart[3];
extern KvCharts g_GlobalCharts;
