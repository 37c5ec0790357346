/*
 * Adds the camera component types to the engine's registry, each under a string equal to its class
 * name.
 */
#include "engine/core/registry.h"
#include "game/cameras/camera_clipping.h"
#include "game/cameras/chase_camera_binding.h"
#include "game/cameras/free_camera_switch.h"
#include "game/cameras/zoom_camera.h"

void RegisterCameraTypes() {
  engine::Registry::Add<ChaseCameraBinding>("ChaseCameraBinding");
  // The string follows the class's spelling exactly.
  engine::Registry::Add<CameraClippnig>("CameraClippnig");
  engine::Registry::Add<ZoomCamera>("ZoomCamera");
  engine::Registry::Add<ZoomCameraBinding>("ZoomCameraBinding");
  engine::Registry::Add<FreeCameraSwitch>("FreeCameraSwitch");
}
