#pragma once

namespace cb {

class Registry;

// MeshRenderer and Camera for the content loader.
void registerCoreTypes(Registry& reg);

}  // namespace cb
