// What static meshes ask of the render device. Least forms until the device
// builds VU1 packets: each call is recorded as a stand-in call, and the
// blocks hold a summary of what they were built from.
#pragma once

class UStaticMesh;
class UStaticMeshInstance;

// Converts a freshly loaded mesh: every strip section with primitives gets a
// block (tagged "StaticMesh PS2Data": its first index and primitive count as
// 32-bit words); then the copies the device keeps are dropped from main
// memory: the source triangles, the wireframe and section indices, the UV
// coordinates; the vertex stream's revision becomes the vertex count. An
// OnlyForRender mesh also drops its vertices, collision data and second
// colours. A mesh rebuilt at run time (bRunTime) keeps its indices, UVs and
// vertices.
void PreCachePS2StaticMesh(UStaticMesh* Mesh, int bRunTime = 0);

// Builds the instance's colour packets into a new PS2LightingData block (the
// old one freed): the vertex count, then each lit colour, multiplied by the
// mesh's own colour when UseVertexColor is set (32-bit words).
void PreCachePS2StaticMeshLighting(UStaticMesh* Mesh, UStaticMeshInstance* Instance);
