#pragma once
// The design-time work of the formation and command subcommands, for the tool and its tests.
#include <string>

#include "apps/author/author_host.h"

// Lays out `amount` zombies with the formation helper of the group on `root` (a helper is added
// for the run when the template has none), runs frames until it is done and saves the positions
// into the group. False with `error` when `root` carries no group or the layout never ends.
bool runFormation(AuthorHost& author, engine::SceneObject& root, int amount, std::string& error);

// Runs the design-time command `operation` ("CreateItem" or "Type.CreateItem") on the object at
// `path` under `root` ("." is the root itself; "Gates/SingleGate[1]" the second of that name),
// then runs frames while routines or formation helpers are still at work. False with `error`
// naming the path, or the operations the object offers.
bool runDesignCommand(AuthorHost& author, engine::SceneObject& root, const std::string& path,
                      const std::string& operation, std::string& error);
