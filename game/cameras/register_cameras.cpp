#include "engine/core/registry.h"
#include "game/cameras/camera_clippnig.h"
#include "game/cameras/chase_camera_binding.h"

void RegisterCameraTypes() {
  engine::Registry::Add<ChaseCameraBinding>("ChaseCameraBinding");
  engine::Registry::Add<CameraClippnig>("CameraClippnig");
}
