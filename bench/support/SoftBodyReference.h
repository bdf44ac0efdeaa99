// Pieces of the soft-body benchmarks' plain reference steps: the wind's
// gradient noise and the coordinate clamp.
#pragma once

#include <vector>

// Perlin's reference gradient noise in two dimensions.
inline float RefNoise(const std::vector<int>& p, const std::vector<float>& g, float x, float y)
{
    const float tx = x + 4096.0f, ty = y + 4096.0f;
    const int ix = (int)tx, iy = (int)ty;
    const int bx0 = ix & 255, bx1 = (bx0 + 1) & 255, by0 = iy & 255, by1 = (by0 + 1) & 255;
    const float rx0 = tx - (float)ix, rx1 = rx0 - 1.0f, ry0 = ty - (float)iy, ry1 = ry0 - 1.0f;
    const int i = p[bx0] & 255, j = p[bx1] & 255;
    const int b00 = p[i + by0], b10 = p[j + by0], b01 = p[i + by1], b11 = p[j + by1];
    const float sx = rx0 * rx0 * (3.0f - 2.0f * rx0), sy = ry0 * ry0 * (3.0f - 2.0f * ry0);
    float u = rx0 * g[2 * b00] + ry0 * g[2 * b00 + 1], v = rx1 * g[2 * b10] + ry0 * g[2 * b10 + 1];
    const float a = u + sx * (v - u);
    u = rx0 * g[2 * b01] + ry1 * g[2 * b01 + 1];
    v = rx1 * g[2 * b11] + ry1 * g[2 * b11 + 1];
    const float b = u + sx * (v - u);
    return a + sy * (b - a);
}

inline float RefClamp(float V)
{
    return V < -2000.0f ? -2000.0f : V > 2000.0f ? 2000.0f : V;
}
