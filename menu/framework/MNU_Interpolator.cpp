/*
 * Samples each blend curve once, at x = i / n, into tables that GetSample reads by the elapsed
 * share of the duration.
 */
#include "menu/framework/MNU_Interpolator.h"

#include <cmath>


MNU_CInterpolator::~MNU_CInterpolator()
{
    if (m_nSamples > 0)
        for (FLOAT* table : m_apfTables)
            delete[] table;
}

void MNU_CInterpolator::Init(long n)
{
    m_nSamples = n;
    if (n <= 0)
        return;
    // The slot of None stays null, which delete[] accepts.
    for (INT c = Linear; c < CurveCount; c++)
        m_apfTables[c] = new FLOAT[n];
    // Sample values in double, rounded to float; roots and sines in float.
    const DOUBLE step = 1.0 / (DOUBLE)n;
    const DOUBLE sinStep = (DOUBLE)(FLOAT)(3.14159265358979323846 / 2.0) / (DOUBLE)n;
    for (long i = 0; i < n; i++)
    {
        const DOUBLE x = (DOUBLE)i * step;
        m_apfTables[Linear][i] = (FLOAT)x;
        m_apfTables[Square][i] = (FLOAT)(x * x);
        m_apfTables[Root][i] = sqrtf((FLOAT)x);
        m_apfTables[Sin][i] = sinf((FLOAT)((DOUBLE)i * sinStep));
        // At x = 0.5, d is -0.5 and the sample sqrt(0.75), about 0.866.
        const DOUBLE d = x - 1.0;
        m_apfTables[Circle][i] = sqrtf((FLOAT)(1.0 - d * d));
    }
    // Reads Circle backwards, so that table must be complete first.
    for (long i = 0; i < n; i++)
        m_apfTables[CircleDecel][i] = 1.0f - m_apfTables[Circle][n - 1 - i];
}
