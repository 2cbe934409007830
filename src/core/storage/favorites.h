#pragma once
// The favourites records moved to core/models; this name stays for old includes.
#include "core/models/favorites.h"
