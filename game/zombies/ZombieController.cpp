#include "game/zombies/ZombieController.h"
