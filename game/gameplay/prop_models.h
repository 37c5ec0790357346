#pragma once
// The scenery's meshes, built from a kind and a variant number: "prop:<kind>/<variant>".
// Kinds: pine, snowpine, leafy, bush, drybush, rock, cactus, crate. The same variant always gives the same
// mesh; the scene varies size, tint and rotation per instance on top.
#include <memory>
#include <string>

#include "engine/core/mesh.h"

/// Variants per kind; larger numbers wrap.
constexpr int kPropVariants = 6;

/// One prop mesh; null with `error` set for an unknown kind.
std::shared_ptr<engine::Mesh> BuildPropMesh(const std::string& kind, int variant, std::string& error);
/// The "prop:" mesh loader.
void RegisterPropMeshes();
