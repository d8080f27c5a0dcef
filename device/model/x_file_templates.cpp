// The standard templates of .x files (meshes, frames, materials, animation
// and skinning), as a text file of templates, and the GUIDs the loaders look
// for.

#include "device/model/x_file.h"

namespace {

// Holds the standard templates as one embedded text .x file and gives the same GUIDs as constants
// for comparing with an object's type. XStandardTemplates hands out the text, which has a normal
// file header and so can be read like a file from disk. The constants are parsed separately from
// their own strings, so nothing ties the two together: a GUID changed in the text must be changed
// in its constant too, or lookups by that constant stop matching.
constexpr char kStandardTemplates[] = R"(xof 0303txt 0032
template Header {
 <3D82AB43-62DA-11CF-AB39-0020AF71E433>
 WORD major;
 WORD minor;
 DWORD flags;
}
template Vector {
 <3D82AB5E-62DA-11CF-AB39-0020AF71E433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}
template Coords2d {
 <F6F23F44-7686-11CF-8F52-0040333594A3>
 FLOAT u;
 FLOAT v;
}
template Matrix4x4 {
 <F6F23F45-7686-11CF-8F52-0040333594A3>
 array FLOAT matrix[16];
}
template ColorRGBA {
 <35FF44E0-6C7C-11CF-8F52-0040333594A3>
 FLOAT red;
 FLOAT green;
 FLOAT blue;
 FLOAT alpha;
}
template ColorRGB {
 <D3E16E81-7835-11CF-8F52-0040333594A3>
 FLOAT red;
 FLOAT green;
 FLOAT blue;
}
template IndexedColor {
 <1630B820-7842-11CF-8F52-0040333594A3>
 DWORD index;
 ColorRGBA indexColor;
}
template Boolean {
 <4885AE61-78E8-11CF-8F52-0040333594A3>
 WORD truefalse;
}
template Boolean2d {
 <4885AE63-78E8-11CF-8F52-0040333594A3>
 Boolean u;
 Boolean v;
}
template MaterialWrap {
 <4885AE60-78E8-11CF-8F52-0040333594A3>
 Boolean u;
 Boolean v;
}
template TextureFilename {
 <A42790E1-7810-11CF-8F52-0040333594A3>
 STRING filename;
}
template Material {
 <3D82AB4D-62DA-11CF-AB39-0020AF71E433>
 ColorRGBA faceColor;
 FLOAT power;
 ColorRGB specularColor;
 ColorRGB emissiveColor;
 [...]
}
template MeshFace {
 <3D82AB5F-62DA-11CF-AB39-0020AF71E433>
 DWORD nFaceVertexIndices;
 array DWORD faceVertexIndices[nFaceVertexIndices];
}
template MeshFaceWraps {
 <4885AE62-78E8-11CF-8F52-0040333594A3>
 DWORD nFaceWrapValues;
 array Boolean2d faceWrapValues[nFaceWrapValues];
}
template MeshTextureCoords {
 <F6F23F40-7686-11CF-8F52-0040333594A3>
 DWORD nTextureCoords;
 array Coords2d textureCoords[nTextureCoords];
}
template MeshMaterialList {
 <F6F23F42-7686-11CF-8F52-0040333594A3>
 DWORD nMaterials;
 DWORD nFaceIndexes;
 array DWORD faceIndexes[nFaceIndexes];
 [Material <3D82AB4D-62DA-11CF-AB39-0020AF71E433>]
}
template MeshNormals {
 <F6F23F43-7686-11CF-8F52-0040333594A3>
 DWORD nNormals;
 array Vector normals[nNormals];
 DWORD nFaceNormals;
 array MeshFace faceNormals[nFaceNormals];
}
template MeshVertexColors {
 <1630B821-7842-11CF-8F52-0040333594A3>
 DWORD nVertexColors;
 array IndexedColor vertexColors[nVertexColors];
}
template Mesh {
 <3D82AB44-62DA-11CF-AB39-0020AF71E433>
 DWORD nVertices;
 array Vector vertices[nVertices];
 DWORD nFaces;
 array MeshFace faces[nFaces];
 [...]
}
template FrameTransformMatrix {
 <F6F23F41-7686-11CF-8F52-0040333594A3>
 Matrix4x4 frameMatrix;
}
template Frame {
 <3D82AB46-62DA-11CF-AB39-0020AF71E433>
 [...]
}
template FloatKeys {
 <10DD46A9-775B-11CF-8F52-0040333594A3>
 DWORD nValues;
 array FLOAT values[nValues];
}
template TimedFloatKeys {
 <F406B180-7B3B-11CF-8F52-0040333594A3>
 DWORD time;
 FloatKeys tfkeys;
}
template AnimationKey {
 <10DD46A8-775B-11CF-8F52-0040333594A3>
 DWORD keyType;
 DWORD nKeys;
 array TimedFloatKeys keys[nKeys];
}
template AnimationOptions {
 <E2BF56C0-840F-11CF-8F52-0040333594A3>
 DWORD openclosed;
 DWORD positionquality;
}
template Animation {
 <3D82AB4F-62DA-11CF-AB39-0020AF71E433>
 [...]
}
template AnimationSet {
 <3D82AB50-62DA-11CF-AB39-0020AF71E433>
 [Animation <3D82AB4F-62DA-11CF-AB39-0020AF71E433>]
}
template AnimTicksPerSecond {
 <9E415A43-7BA6-4A73-8743-B73D47E88476>
 DWORD AnimTicksPerSecond;
}
template XSkinMeshHeader {
 <3CF169CE-FF7C-44AB-93C0-F78F62D172E2>
 WORD nMaxSkinWeightsPerVertex;
 WORD nMaxSkinWeightsPerFace;
 WORD nBones;
}
template VertexDuplicationIndices {
 <B8D65549-D7C9-4995-89CF-53A9A8B031E3>
 DWORD nIndices;
 DWORD nOriginalVertices;
 array DWORD indices[nIndices];
}
template SkinWeights {
 <6F0D123B-BAD2-4167-A0D0-80224F25FABB>
 STRING transformNodeName;
 DWORD nWeights;
 array DWORD vertexIndices[nWeights];
 array FLOAT weights[nWeights];
 Matrix4x4 matrixOffset;
}
template FVFData {
 <B6E70A0E-8EF9-4E83-94AD-ECC8B0C04897>
 DWORD dwFVF;
 DWORD nDWords;
 array DWORD data[nDWords];
}
template VertexElement {
 <F752461C-1E23-48F6-B9F8-8350850F336F>
 DWORD Type;
 DWORD Method;
 DWORD Usage;
 DWORD UsageIndex;
}
template DeclData {
 <BF22E553-292C-4781-9FEA-62BD554BDD93>
 DWORD nElements;
 array VertexElement Elements[nElements];
 DWORD nDWords;
 array DWORD data[nDWords];
}
)";

// Starts from an all-zero GUID and lets ParseXGuid fill it, so a constant can be written as one
// expression.
XGuid Guid(const char* text) {
    XGuid g;
    ParseXGuid(text, &g);
    return g;
}

}  // namespace

std::string_view XStandardTemplates() {
    // The length is given explicitly and leaves out the literal's closing NUL, which would
    // otherwise count as a byte of the file body. The view points at static storage and needs no
    // owner.
    return {kStandardTemplates, sizeof(kStandardTemplates) - 1};
}

namespace xguid {
// The extern declarations in x_file.h give these const objects external linkage. They are filled
// at run time during static initialisation, so an initialiser in another source file must not rely
// on them being set.
const XGuid kAnimTicksPerSecond = Guid("9E415A43-7BA6-4A73-8743-B73D47E88476");
const XGuid kAnimation = Guid("3D82AB4F-62DA-11CF-AB39-0020AF71E433");
// One key with four values takes 32 bytes: keyType and nKeys (8), then time, nValues and four
// floats (24).
const XGuid kAnimationKey = Guid("10DD46A8-775B-11CF-8F52-0040333594A3");
const XGuid kAnimationOptions = Guid("E2BF56C0-840F-11CF-8F52-0040333594A3");
const XGuid kAnimationSet = Guid("3D82AB50-62DA-11CF-AB39-0020AF71E433");
const XGuid kFrame = Guid("3D82AB46-62DA-11CF-AB39-0020AF71E433");
const XGuid kFrameTransformMatrix = Guid("F6F23F41-7686-11CF-8F52-0040333594A3");
const XGuid kMaterial = Guid("3D82AB4D-62DA-11CF-AB39-0020AF71E433");
// The face count follows the vertices, so its offset varies: with 3 vertices it is 4 + 3 * 12 =
// 40.
const XGuid kMesh = Guid("3D82AB44-62DA-11CF-AB39-0020AF71E433");
const XGuid kMeshMaterialList = Guid("F6F23F42-7686-11CF-8F52-0040333594A3");
const XGuid kMeshNormals = Guid("F6F23F43-7686-11CF-8F52-0040333594A3");
const XGuid kMeshTextureCoords = Guid("F6F23F40-7686-11CF-8F52-0040333594A3");
const XGuid kMeshVertexColors = Guid("1630B821-7842-11CF-8F52-0040333594A3");
// The name comes first and has no fixed length, so the members must be read in sequence. With
// "Bone" (5 bytes with its NUL) and 2 weights, the count is at offset 5 and the matrix at 5 + 4 +
// 8 + 8 = 25, neither aligned to 4.
const XGuid kSkinWeights = Guid("6F0D123B-BAD2-4167-A0D0-80224F25FABB");
const XGuid kTextureFilename = Guid("A42790E1-7810-11CF-8F52-0040333594A3");
const XGuid kXSkinMeshHeader = Guid("3CF169CE-FF7C-44AB-93C0-F78F62D172E2");
}  // namespace xguid
