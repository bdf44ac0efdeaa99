// Drawing static-mesh sections on VU1: FPSX2RenderInterface's
// RenderStaticMesh, UpdateVU1StaticMeshEnv and SetEnvMap fill the
// static-mesh environment block (ps2render/geometry/XnVU1StaticMeshEnv.h)
// and add it, then the section's patches (through the instance's colour
// chain when there is one), to the frame's chain.
//
// RenderStaticMesh builds a missing colour chain, then (unless
// HideStaticMesh) draws the section: lit unless self-illuminated, in heat
// vision, with NoDynamicLighting or in a projector pass; once, or twice with
// an environment map (EnvMapPass 0, 1; -1 outside). A section without PS2
// data draws nothing. Sections are clipped unless GStaticMeshNoClip is set.
#pragma once

#include "core/XnAnsi.h"

// Debug switches of the device's console commands: no static mesh is drawn;
// no dynamic light reaches them. SMMip: the mip setting of mesh textures.
extern INT HideStaticMesh, NoDynamicLighting, SMMip;

class FMatrix;
// The heat parameters' view direction (0x60): the camera's forward axis in
// the local space LocalToCamera starts from, unit (zero when too short).
void SetEnvHeatView(BYTE* Env, const FMatrix& LocalToCamera);
class AProjector;
// The projector's four frustum side planes (its planes 2, 4, 3 and 1),
// negated and carried into camera space (0x1E0-0x21F).
void SetEnvProjectorPlanes(BYTE* Env, const AProjector& Projector);
