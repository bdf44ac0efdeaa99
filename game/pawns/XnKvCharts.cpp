/*
 * Defines the chart tables and two lookups that change no state and check their indices before
 * reading a table.
 */
#include "game/pawns/XnKvCharts.h"

#include "core/XnAnsi.h"

FStunRow KvCharts::m_stStunChart[3] = {{{0, 20, 35, 100}}, {{30, 60, 80, 100}}, {{30, 100, 0, 0}}};
FStunRow KvCharts::m_stKillChart[3] = {};
INT KvCharts::m_iHumanPenetrationTresholds[5][3] = {
    {600, 650, 675}, {650, 675, 700}, {450, 600, 650}, {400, 400, 400}, {350, 350, 350}};
FLOAT KvCharts::m_fHumanSidePenetrationFactors[5][2] = {
    {1.0f, 0.8f}, {1.0f, 1.25f}, {1.0f, 1.15f}, {1.0f, 1.0f}, {1.0f, 1.0f}};

const FStunRow m_stCorrectKillChart[3] = {{{0, 20, 35, 100}}, {{30, 60, 80, 100}}, {{30, 100, 0, 0}}};
KvCharts g_GlobalCharts;

const FStunRow* KvCharts::GetStunTable(INT BodyPart)
{
    // Five body parts share three rows: the head has its own, chest and abdomen use row 1, legs
    // and arms row 2.
    static constexpr INT RowOfPart[5] = {0, 1, 1, 2, 2};
    return BodyPart >= 0 && BodyPart < 5 ? &m_stStunChart[RowOfPart[BodyPart]] : nullptr;
}

INT KvCharts::BulletGoesThroughCharacter(INT Energy, INT BodyPart, INT Column, INT Side)
{
    if (BodyPart < 0 || BodyPart >= 5 || Column < 0 || Column >= 3 || Side < 0 || Side >= 2)
        return 0;
    // Energy 1000 into the chest in column 1 from the side: 675 * 1.25 = 843.75, which leaves
    // 156.25, cut to 156.
    const INT Left = appTrunc((FLOAT)Energy - (FLOAT)m_iHumanPenetrationTresholds[BodyPart][Column] *
                                                  m_fHumanSidePenetrationFactors[BodyPart][Side]);
    return Left > 5000 ? 5000 : Left;
}
