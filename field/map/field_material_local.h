#pragma once

// The vertex work of the field material preparation
// (field/map/field_material_mesh.cpp).

#include <cstdint>
#include <vector>

#include "base/math/d3dx_math.h"
#include "platform/win32_types.h"

class D3DMesh;
struct D3DSubsetRecord;

namespace tavrin::field {

// Adds to the mesh's vertices what the material flags need. With pixel
// shaders: a diffuse colour, a second texture coordinate set for the second
// layer, and for normal maps a normal, a tangent and a binormal, each when
// missing; when the layout grew the mesh is cloned with it (normals
// computed when it had none, the tangent frame built for normal maps; a new
// colour white). Without pixel shaders: a diffuse colour (and the vertex
// format bit 0x100 for the second layer) by vertex format. A skinned
// container changes its source mesh and its skin information and remakes
// its drawn mesh.
void GrowVertexLayout(D3DMesh& mesh, std::uint32_t flags, bool shaders);
// The colour of every vertex of the mesh, when it has colours.
void SaveVertexColors(D3DMesh& mesh, std::vector<D3DCOLOR>& colors);
// Texture coordinate set 1 of the record's vertices := set 0 scaled by
// `scale` (u, v), when the mesh has both sets.
void ScaleSecondTexcoords(D3DMesh& mesh, const D3DSubsetRecord& record, const float scale[2]);
// `normal` := the normal of the record's vertices with the greatest y, when
// it is greater than `normal`'s.
void SteepestNormal(D3DMesh& mesh, const D3DSubsetRecord& record, D3DXVECTOR3& normal);

}  // namespace tavrin::field
