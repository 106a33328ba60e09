#pragma once
// What this header held, now in two: the meshes and their materials, and the cameras. Kept only
// so that work begun before the split still builds; include what you use instead.
#include "platform/core/camera.h"
#include "platform/core/mesh_renderer.h"
