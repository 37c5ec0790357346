#include "engine/core/registry.h"
#include "game/cameras/chase_camera_binding.h"

void RegisterCameraTypes() { engine::Registry::Add<ChaseCameraBinding>("ChaseCameraBinding"); }
