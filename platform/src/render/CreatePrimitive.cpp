/*
 * Builds a ready-made object for a primitive type: a named game object with mesh, renderer and a
 * collider chosen to suit. The mesh of each type and the one default material are made on first
 * use, then kept and shared by the primitives created later.
 */
#include <map>

#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace tl {
namespace {

const char* PrimitiveName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Sphere: return "Sphere";
    case PrimitiveType::Capsule: return "Capsule";
    case PrimitiveType::Cylinder: return "Cylinder";
    case PrimitiveType::Cube: return "Cube";
    case PrimitiveType::Plane: return "Plane";
    case PrimitiveType::Quad: return "Quad";
  }
  return "Primitive";
}

// Primitive meshes are built once and shared; MeshFilter::mesh() copies before changes.
std::shared_ptr<Mesh> SharedPrimitive(PrimitiveType type) {
  static std::map<PrimitiveType, std::shared_ptr<Mesh>> cache;
  // The lookup inserts an empty pointer for a new type. If building the mesh throws, the entry
  // stays empty and the next call tries again.
  auto& m = cache[type];
  if (!m) m = Mesh::Primitive(type);
  return m;
}

std::shared_ptr<Material> DefaultMaterial() {
  // One material serves all primitives, so a change to it shows on each one still using it.
  static std::shared_ptr<Material> m = Material::Create("Default-Material", Shader::Find("Standard"));
  return m;
}

}  // namespace

Ref<GameObject> GameObject::CreatePrimitive(PrimitiveType type) {
  std::shared_ptr<Mesh> mesh = SharedPrimitive(type);  // validates the type first
  Ref<GameObject> go = Create(PrimitiveName(type));
  go->AddComponent<MeshFilter>()->sharedMesh = mesh;
  go->AddComponent<MeshRenderer>()->sharedMaterials = {DefaultMaterial()};
  switch (type) {
    case PrimitiveType::Sphere:
      go->AddComponent<SphereCollider>();
      break;
    case PrimitiveType::Capsule:
    // Cylinders share the capsule's collider, left at its default size.
    case PrimitiveType::Cylinder:
      go->AddComponent<CapsuleCollider>();
      break;
    case PrimitiveType::Cube:
      go->AddComponent<BoxCollider>();
      break;
    case PrimitiveType::Plane:
      // The plane lies flat in x and z, so its box has no height; the quad below stands in x and y
      // and has no depth.
      go->AddComponent<BoxCollider>()->size = {10.0f, 0.0f, 10.0f};
      break;
    case PrimitiveType::Quad:
      go->AddComponent<BoxCollider>()->size = {1.0f, 1.0f, 0.0f};
      break;
  }
  return go;
}

}  // namespace tl
