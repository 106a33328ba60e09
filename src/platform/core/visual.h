#pragma once
// Both halves of what this header held: the meshes and their materials, and the cameras. Kept
// for the physics world's sources, which are being split; new code includes what it uses.
#include "platform/core/camera.h"
#include "platform/core/mesh_renderer.h"
