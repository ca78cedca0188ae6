// The carriers at a board's inputs until the signal scene describes them: one carrier at
// 1000 MHz on the L-band input and two at 70 and 140 MHz on the intermediate-frequency input.
// The scene work replaces this unit.
#ifndef RIVAK_SRC_DEFAULT_SCENE_H
#define RIVAK_SRC_DEFAULT_SCENE_H

#include <vector>

namespace rivak {

enum class Input : unsigned char { Intermediate, LBand };

struct SceneCarrier {
    double hz;
    Input input;
};

std::vector<SceneCarrier> default_scene();

}  // namespace rivak

#endif
