// The blend curves between keyframes, each precomputed once into a table.
#pragma once

#include "console/BaseTypes.h"
#include "core/XnAnsi.h"
#include "menu/framework/MNU_Singleton.h"

class MNU_CInterpolator
{
public:
    enum TCurve : INT
    {
        None = 0,
        Linear = 1,
        Square = 2,
        Root = 3,
        Sin = 4,
        Circle = 5,
        CircleDecel = 6,
        CurveCount = 7
    };
    struct TInterpolationInstruction
    {
        FLOAT duration; // seconds from the start keyframe to the end one
        FLOAT elapsed;  // seconds since the start keyframe
        INT curve;
    };

    SQWORD m_nSamples = 0;
    FLOAT* m_apfTables[CurveCount] = {};

    MNU_CInterpolator() { Init(300); }
    ~MNU_CInterpolator();
    MNU_CInterpolator(const MNU_CInterpolator&) = delete;
    MNU_CInterpolator& operator=(const MNU_CInterpolator&) = delete;

    // Makes and fills the tables of curves 1 to 6 with n samples each.
    void Init(long n);
    // from blended towards to along the instruction's curve.
    FLOAT GetInterpolatedValue(FLOAT from, FLOAT to, const TInterpolationInstruction* in) const;
    // The table sample of the instruction's ratio; null for Linear (blended
    // directly) and for curves without a table.
    const FLOAT* GetSample(const TInterpolationInstruction* in) const;
};

// Inline: every animated field of every element goes through them each frame.
inline const FLOAT* MNU_CInterpolator::GetSample(const TInterpolationInstruction* in) const
{
    if (in->curve <= Linear || in->curve >= CurveCount || !m_apfTables[in->curve])
        return nullptr;
    const FLOAT ratio = in->elapsed / in->duration;
    // Rounding can make the ratio reach 1: the index stays on the table.
    SQWORD index = appTrunc((FLOAT)m_nSamples * ratio);
    if (index >= m_nSamples)
        index = m_nSamples - 1;
    if (index < 0)
        index = 0;
    return &m_apfTables[in->curve][index];
}

inline FLOAT MNU_CInterpolator::GetInterpolatedValue(FLOAT from, FLOAT to, const TInterpolationInstruction* in) const
{
    if (in->curve == Linear)
        return (to - from) * in->elapsed / in->duration + from;
    // A curve without a table (None, or a number outside the table) holds
    // the start value.
    const FLOAT* sample = GetSample(in);
    return sample ? (to - from) * *sample + from : from;
}
