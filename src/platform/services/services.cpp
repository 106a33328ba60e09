#include "platform/services/services.h"

namespace cb {

void registerServiceTypes(Registry&) {}

}  // namespace cb
