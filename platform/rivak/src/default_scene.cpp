/*
 * Builds the three carriers a board's inputs start with, each frequency given in hertz.
 */
#include "default_scene.h"

namespace rivak {

std::vector<SceneCarrier> default_scene() {
    return {{1000e6, Input::LBand}, {70e6, Input::Intermediate}, {140e6, Input::Intermediate}};
}

}  // namespace rivak
